/*
 * Three independent components that react to the hero's state. CloakResetter switches the cloth
 * off on enabling and back on after a countdown in Update, HideMe compares the seat flag with its
 * last known value on each Update, and OnLevelUpEffectEnabler listens to the level manager from
 * Awake until OnDestroy.
 */
#include "player/hero_appearance.h"

#include "platform/log.h"
#include "player/player_interactions_manager.h"
#include "ui/player_info_manager.h"

using Game::Character::Stats::LevelManager;

void CloakResetter::Fields(Engine::FieldVisitor& v) {
    v.Field("cloak", cloak);
    v.Field("Frames", Frames);
    v.Field("DebugLog", DebugLog);
}

void CloakResetter::Awake() {
    if (!cloak) cloak = GetComponent<Engine::Cloth>();
}

void CloakResetter::OnEnable() {
    Engine::Cloth* cloth = cloak.Get();
    if (!cloth) return;
    // A cloth enabled with its model would simulate from the pose it had when
    // the model went away; it restarts once the model has settled.
    cloth->SetEnabled(false);
    framesToWait = Frames;
    reseted = false;
}

// With Frames at 1, the first Update uses up the count and the second enables the cloth; with 0
// the first Update enables it.
void CloakResetter::Update() {
    if (reseted) return;
    if (framesToWait > 0) {
        --framesToWait;
        return;
    }
    if (Engine::Cloth* cloth = cloak.Get()) cloth->SetEnabled(true);
    reseted = true;
    if (DebugLog) Engine::Debug::Log("Cloak reseted");
}

void HideMe::Fields(Engine::FieldVisitor& v) { v.Field("Models", Models); }

void HideMe::Update() {
    if (Models.empty()) return;
    PlayerInteractionsManager* access = PlayerInteractionsManager::Instance();
    bool sits = access && access->sitInVehicle;
    // The models are touched only when the seat state changes, so between changes other code may
    // switch them without being overridden here.
    if (sits == isHiden) return;
    for (auto& model : Models)
        if (Engine::GameObject* m = model.Get()) m->SetActive(!sits);
    isHiden = sits;
}

void OnLevelUpEffectEnabler::Fields(Engine::FieldVisitor& v) { v.Field("Effect", Effect); }

void OnLevelUpEffectEnabler::Awake() {
    if (Engine::GameObject* effect = Effect.Get()) effect->SetActive(false);
    if (LevelManager* levels = LevelManager::InstanceOrFind()) {
        levels->OnLevelUpAction.Add(this, &OnLevelUpEffectEnabler::Activate);
        subscribed_ = true;
    }
}

void OnLevelUpEffectEnabler::OnDestroy() {
    // Only a subscription made in Awake is undone, and the lookup below takes just a registered
    // manager, which may already be gone by now.
    if (!subscribed_) return;
    if (LevelManager* levels = LevelManager::InstanceOrNull())
        levels->OnLevelUpAction.Remove(this, &OnLevelUpEffectEnabler::Activate);
}

void OnLevelUpEffectEnabler::Activate() {
    PlayerInteractionsManager* access = PlayerInteractionsManager::Instance();
    // Tests inVehicle, a different flag from the sitInVehicle that HideMe reads. A level gained in
    // a vehicle shows no effect later, as nothing is queued.
    if (access && access->inVehicle) return;
    if (Engine::GameObject* effect = Effect.Get()) effect->SetActive(true);
}

ENGINE_REGISTER(CloakResetter, {});
ENGINE_REGISTER(HideMe, {});
ENGINE_REGISTER(OnLevelUpEffectEnabler, { t.methods["Activate"] = ENGINE_METHOD(OnLevelUpEffectEnabler, Activate); });
