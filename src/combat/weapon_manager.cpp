/*
 * Presents a shot: a light and a flash object at the muzzle, an effect chosen by shot kind, and
 * bursts from shared tracer particles. StartShootSFX lights the flash and sets isFlashing and
 * flashTimeout, Update counts that time down, and StopShootSFX puts the flash out and clears the
 * tracer. The tracer has its own entry, StartTraceSfx, and is reached through its singleton, which
 * TraceSFX sets in Awake.
 */
#include "combat/weapon_manager.h"

#include "ai/smart_humanoid_weapon_controller.h"
#include "platform/animation.h"
#include "platform/rendering.h"
#include "player/hit_entity.h"
#include "ui/ui_game.h"

namespace Game::Weapons {

// ---------------------------------------------------------------- shot effects

void GunSFX::Emit(Engine::Vector3 pos, Engine::Vector3 direction) {
    transform().SetPosition(pos);
    // A zero direction gives no facing to compute, so the effect keeps the rotation of its last
    // shot.
    if (direction.Magnitude() > 0) transform().SetRotation(Engine::Quaternion::LookRotation(direction));
}

void TraceSFX::Awake() {
    // Emptied first, so that a repeated Awake does not list a particle system twice and double its
    // bursts.
    emmiters.clear();
    for (Engine::ParticleSystem* p : GetComponentsInChildren<Engine::ParticleSystem>(true)) emmiters.emplace_back(p);
    ForceInstance(this);
}

void TraceSFX::Emit(Engine::Vector3 pos, Engine::Vector3 direction) {
    transform().SetPosition(pos);
    if (direction.Magnitude() > 0) transform().SetRotation(Engine::Quaternion::LookRotation(direction));
    Engine::EmitParams burst;
    burst.position = pos;
    // The direction is used unscaled as the velocity, so its length sets the particles' speed.
    burst.velocity = direction;
    for (const auto& ref : emmiters) {
        Engine::ParticleSystem* p = ref.Get();
        if (!p) continue;
        // StopEmit may have left the system stopped, so it is started again before the two bursts,
        // which together give 2 x 5 = 10 particles per system.
        p->Play();
        p->Emit(burst, ParticlesPerBurst);
        p->Emit(burst, ParticlesPerBurst);
    }
}

void TraceSFX::StopEmit() {
    for (const auto& ref : emmiters)
        if (Engine::ParticleSystem* p = ref.Get())
            p->Stop(true, Engine::ParticleSystemStopBehavior::StopEmittingAndClear);
}

// ---------------------------------------------------------------- manager

void WeaponManager::Fields(Engine::FieldVisitor& v) {
    // flashTimeout and isFlashing are left out because they only describe a flash in progress.
    v.Field("m_infinityAmmo", m_infinityAmmo);
    v.Field("m_playerAnimator", m_playerAnimator);
    v.Field("EmptyGunShotSound", EmptyGunShotSound);
    v.Field("FlashLight", FlashLight);
    v.Field("MuzzleFlash", MuzzleFlash);
    v.Field("GunShotSfx", GunShotSfx);
    v.Field("LaserShotSfx", LaserShotSfx);
    v.Field("AlternativeLaserShotSfx", AlternativeLaserShotSfx);
    v.Field("DoFlash", DoFlash);
    v.Field("FlashDuration", FlashDuration);
    v.Field("chooseWeaponPanel", chooseWeaponPanel);
}

void WeaponManager::Awake() {
    ForceInstance(this);
    if (Engine::Light* light = FlashLight.Get()) light->intensity = 0;
}

void WeaponManager::Update() {
    if (!DoFlash || !isFlashing) return;
    // With the default 0.1 s and frames of 0.04 s the remainder goes 0.06, 0.02, -0.02, so the
    // third update ends the flash.
    flashTimeout -= Engine::Time::DeltaTime();
    if (flashTimeout < 0) StopShootSFX();
}

GunSFX* WeaponManager::GetShotSFX(ShotSFXType type) const {
    switch (type) {
    case ShotSFXType::Laser: return LaserShotSfx.Get();
    case ShotSFXType::AlternativeLaser: return AlternativeLaserShotSfx.Get();
    default: return GunShotSfx.Get();
    }
}

void WeaponManager::StartShootSFX(Engine::Transform* muzzle, ShotSFXType type) {
    Engine::Light* light = FlashLight.Get();
    // Without a muzzle the light stays under its present parent; the flash and its timer still
    // start, but no shot effect is emitted.
    if (light && muzzle) light->transform().SetParent(muzzle, false);
    if (Engine::Transform* flash = MuzzleFlash.Get()) {
        flash->SetLocalPosition({});
        flash->SetLocalEulerAngles({});
        // The flash is hidden when a shot's flash times out: each shot shows it again.
        flash->gameObject().SetActive(true);
    }
    if (light) {
        light->transform().SetLocalPosition({});
        light->intensity = 1;
    }
    isFlashing = true;
    // Each shot restarts the full time, so a second shot 0.06 s after the first keeps the flash
    // lit until 0.16 s.
    flashTimeout = FlashDuration;
    if (GunSFX* effect = GetShotSFX(type); effect && muzzle) effect->Emit(muzzle->Position(), muzzle->Forward());
}

void WeaponManager::StopShootSFX() {
    if (isFlashing) {
        if (Engine::Light* light = FlashLight.Get()) light->intensity = 0;
        if (Engine::Transform* flash = MuzzleFlash.Get()) flash->gameObject().SetActive(false);
        isFlashing = false;
    }
    // Outside the isFlashing test, so the tracer is cleared even when no flash is running.
    if (TraceSFX* tracer = TraceSFX::Instance()) tracer->StopEmit();
}

void WeaponManager::ResetShootSFX() {
    StopShootSFX();
    // StartShootSFX hangs the light under a muzzle; left there, it would be destroyed along with
    // that weapon's object.
    if (Engine::Light* light = FlashLight.Get()) light->transform().SetParent(&transform());
    for (const Engine::Ref<GunSFX>* effect : {&GunShotSfx, &LaserShotSfx, &AlternativeLaserShotSfx})
        if (GunSFX* e = effect->Get()) e->transform().SetParent(&transform());
}

void WeaponManager::StartTraceSfx(Engine::Transform* muzzle, Engine::GameObject*, Engine::Vector3 direction, float) {
    if (!muzzle) return;
    if (TraceSFX* tracer = TraceSFX::Instance()) tracer->Emit(muzzle->Position(), direction);
}

void WeaponManager::PlayShootAnimation() {
    // A reference to the shared flag, so clearing it below uses it up: one NPC shot skips the
    // player's trigger once, and the next call sets it again.
    bool& npcShot = Game::Enemy::NPCShootingAssistant::NPCAttack;
    if (npcShot) {
        npcShot = false;
        return;
    }
    if (Engine::Animator* animator = m_playerAnimator.Get()) animator->SetTrigger("Shoot");
}

void WeaponManager::CloseWeaponPanel() {
    if (Engine::GameObject* panel = chooseWeaponPanel.Get()) panel->SetActive(false);
    if (Game::UI::UIGame* hud = Game::UI::UIGame::Instance()) hud->Resume();
}

ENGINE_REGISTER(WeaponManager);
ENGINE_REGISTER(GunSFX);
ENGINE_REGISTER(TraceSFX);

}  // namespace Game::Weapons
