#include "combat/target_manager.h"

Engine::Vector3 TargetManager::TargetLocalOffset() const {
    const Engine::Transform* target = AutoAimTarget.Get();
    if (!target) return {};
    return target->Right() * autoAimOffset.x + target->Up() * autoAimOffset.y + target->Forward() * autoAimOffset.z;
}

ENGINE_REGISTER(TargetManager);
