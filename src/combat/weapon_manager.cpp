#include "combat/weapon_manager.h"

#include "platform/animation.h"
#include "ui/ui_game.h"

namespace Game::Weapons {

void WeaponManager::Fields(Engine::FieldVisitor& v) {
    v.Field("m_infinityAmmo", m_infinityAmmo);
    v.Field("m_playerAnimator", m_playerAnimator);
    v.Field("EmptyGunShotSound", EmptyGunShotSound);
    v.Field("MuzzleFlash", MuzzleFlash);
    v.Field("DoFlash", DoFlash);
    v.Field("FlashDuration", FlashDuration);
    v.Field("chooseWeaponPanel", chooseWeaponPanel);
}

void WeaponManager::Update() {
    if (!DoFlash || !isFlashing) return;
    flashTimeout -= Engine::Time::DeltaTime();
    if (flashTimeout < 0) StopShootSFX();
}

void WeaponManager::StartShootSFX(Engine::Transform* muzzle, ShotSFXType) {
    if (Engine::Transform* flash = MuzzleFlash.Get()) {
        if (muzzle) flash->SetParent(muzzle, false);
        flash->SetLocalPosition({});
        flash->SetLocalEulerAngles({});
        flash->gameObject().SetActive(true);
    }
    isFlashing = true;
    flashTimeout = FlashDuration;
    ++shotEffects;
}

void WeaponManager::StopShootSFX() {
    if (!isFlashing) return;
    if (Engine::Transform* flash = MuzzleFlash.Get()) flash->gameObject().SetActive(false);
    isFlashing = false;
}

void WeaponManager::ResetShootSFX() {
    StopShootSFX();
    if (Engine::Transform* flash = MuzzleFlash.Get()) flash->SetParent(&transform(), false);
}

void WeaponManager::StartTraceSfx(Engine::Transform*, Engine::GameObject*, Engine::Vector3 direction, float) {
    ++tracers;
    lastTracerDirection = direction;
}

void WeaponManager::PlayShootAnimation() {
    if (Engine::Animator* animator = m_playerAnimator.Get()) animator->SetTrigger("Shoot");
}

void WeaponManager::CloseWeaponPanel() {
    if (Engine::GameObject* panel = chooseWeaponPanel.Get()) panel->SetActive(false);
    if (Game::UI::UIGame* hud = Game::UI::UIGame::Instance()) hud->Resume();
}

ENGINE_REGISTER(WeaponManager);

}  // namespace Game::Weapons
