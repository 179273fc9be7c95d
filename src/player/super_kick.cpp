#include "player/super_kick.h"

#include "player/hit_entity.h"

void SuperKick::Fields(Engine::FieldVisitor& v) { v.Field("SuperKickButton", SuperKickButton); }

void SuperKick::Reset() {
    lastTarget.Reset();
    isAbleToKick = false;
    isInKickState = false;
    if (Engine::GameObject* button = SuperKickButton.Get()) button->SetActive(false);
}

ENGINE_REGISTER(SuperKick, {});
