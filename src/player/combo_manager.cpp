/*
 * Counts the player's kills into an overall combo and a same-weapon combo, and applies the buffs
 * that reward them. A kill event enters ComboCount, which updates both counters and the shared
 * kill time before announcing them; Update ends the combo when the window has passed. Effects take
 * the announced combo through StartEffect. The damage, defence and speed effects save the base
 * values in Start and compute from those on each stack, so Start has to come before the first
 * stack and repeated stacks do not compound.
 */
#include "player/combo_manager.h"

#include "ai/entity_manager.h"
#include "combat/melee_weapon.h"
#include "combat/weapon.h"
#include "combat/weapon_controller.h"
#include "core/game_manager.h"
#include "platform/log.h"
#include "platform/time.h"
#include "player/animation_controller.h"
#include "player/hit_entity.h"
#include "player/player.h"
#include "player/player_die_manager.h"
#include "player/player_interactions_manager.h"
#include "player/player_manager.h"
#include "ui/player_info_manager.h"
#include "vehicles/vehicle_status.h"
#include "world/quality_manager.h"

#include <algorithm>
#include <cmath>

using Game::Weapons::WeaponNameList;

namespace {

float Now() { return Engine::Time::TimeSinceStart(); }

// The player and his holder are read at each use: a switch of the hero
// replaces both, and the default hero stays behind inactive.
Player* CurrentPlayer() {
    PlayerManager* players = PlayerManager::Instance();
    return players ? players->Player() : nullptr;
}

Game::Weapons::WeaponController* CurrentWeaponController() {
    PlayerManager* players = PlayerManager::Instance();
    return players ? players->WeaponController() : nullptr;
}

bool PlayerInVehicle() {
    PlayerInteractionsManager* access = PlayerInteractionsManager::InstanceOrNull();
    return access && access->inVehicle;
}

// The player a buff belongs to: the one above it, else the current one.
Player* OwningPlayer(const Engine::Component& buff) {
    if (Player* above = buff.GetComponentInParent<Player>()) return above;
    return CurrentPlayer();
}

}  // namespace

// ---------------------------------------------------------------- the counter

void ComboManager::Fields(Engine::FieldVisitor& v) {
    v.Field("DebugLog", DebugLog);
    v.Field("MaxTimeBetweenKills", MaxTimeBetweenKills);
    v.Field("AutoСalculateMaxTime", AutoСalculateMaxTime);
    v.Field("AutoCalculateMult", AutoCalculateMult);
    v.Field("ComboPanel", ComboPanel);
    v.Field("ComboMeterText", ComboMeterText);
    v.Field("ComboMeterSlider", ComboMeterSlider);
    v.Field("ComboMeterUpdateCooldown", ComboMeterUpdateCooldown);
}

void ComboManager::Start() {
    if (DebugLog) Engine::Debug::Log("Combo manager started");
    EntityManager::Instance().PlayerKillEvent.Add(this, &ComboManager::ComboCount);
    if (PlayerDieManager* deaths = PlayerDieManager::Instance())
        deaths->PlayerDiedEvent.Add(this, &ComboManager::OnPlayerDied);
    // A manager destroyed before its Start has nothing to remove, and OnDestroy tells by this
    // flag.
    subscribed_ = true;
    if (AutoСalculateMaxTime) {
        int count = QualityManager::CountPedestrians();
        // The division is between integers: 40 pedestrians give 2, so 2 seconds at a multiplier of
        // 1. A count of 0, or one above 90, gives a window of 0.
        maxTimeBetweenKills = AutoCalculateMult * static_cast<float>(count == 0 ? 0 : 90 / count);
        MaxTimeBetweenKills = maxTimeBetweenKills;
    } else {
        maxTimeBetweenKills = MaxTimeBetweenKills;
    }
    // The meter is optional as a whole: with one of its three parts unset the counting still
    // works, but nothing is drawn.
    if (MeterPartsSet())
        ShowMeterParts(false);
    else
        Engine::Debug::Log("Some components of ComboManager was NOT be seted. It's may cause some problems.");
}

void ComboManager::OnDestroy() {
    // The registry outlives the scene: a later kill must not reach this manager.
    if (!subscribed_) return;
    EntityManager::Instance().PlayerKillEvent.Remove(this, &ComboManager::ComboCount);
    if (PlayerDieManager* deaths = PlayerDieManager::InstanceOrNull())
        deaths->PlayerDiedEvent.Remove(this, &ComboManager::OnPlayerDied);
    subscribed_ = false;
}

// The time passed with the death event plays no part; both counts drop to zero at once.
void ComboManager::OnPlayerDied(float) { ResetAllCombos(); }

void ComboManager::Update() {
    float now = Now();
    // With no combo running previousKillTime is 0, so once the clock is past the window this
    // resets on each frame. A meter switched on by other code without a kill is therefore switched
    // off again here.
    if (now - previousKillTime > maxTimeBetweenKills) ResetAllCombos();
    float left = TimeLeft();
    // Marks the combo as over when the window is used up to within a millisecond. For a kill at 10
    // with a window of 3, a frame at 12.9995 hides the meter and zeroes the time; the counters
    // follow on the next frame, when the test above sees a kill time of 0.
    if (left <= 0.001f && previousKillTime != 0) {
        UpdateComboMeter(0, std::string(), true);
        previousKillTime = 0;
    }
    if (Engine::Slider* slider = ComboMeterSlider.Get(); slider && slider->gameObject().ActiveInHierarchy())
        // A window of 0 would give 0 / 0.
        slider->SetValue(maxTimeBetweenKills > 0 ? left / maxTimeBetweenKills : 0);
}

float ComboManager::KillingDellay() const { return Now() - previousKillTime; }

// A kill at 10 with a window of 3 leaves 1.5 seconds at 11.5, which Update shows as a half-full
// slider.
float ComboManager::TimeLeft() const { return std::max(0.0f, previousKillTime + maxTimeBetweenKills - Now()); }

void ComboManager::ComboCount(HitEntity* victim) {
    // Destroyed vehicles do not count, and they do not extend the window either.
    if (!victim || dynamic_cast<Game::Vehicle::VehicleStatus*>(victim)) return;
    float now = Now();
    // A kill inside the physics steps of the frame in which the window ran
    // out comes before the frame's own expiry check: the old combo ends here
    // and this kill starts the next one.
    if (previousKillTime != 0 && now - previousKillTime > maxTimeBetweenKills) {
        ResetAllCombos();
        previousKillTime = 0;
    }

    // An ability recorded on the victim takes precedence. Without one the credit goes to the
    // weapon in hand when the event arrives, or to None when there is no holder or weapon.
    WeaponNameList weapon = victim->KilledByAbillity;
    if (weapon == WeaponNameList::None) {
        Game::Weapons::WeaponController* holder = CurrentWeaponController();
        Game::Weapons::Weapon* current = holder ? holder->CurrentWeapon() : nullptr;
        weapon = current ? current->WeaponNameInList : WeaponNameList::None;
    }

    ++overallComboInfo.ComboMultiplier;
    overallComboMultiplier = overallComboInfo.ComboMultiplier;
    overallComboInfo.WeaponNameInList = weapon;
    overallComboInfo.LastVictim = victim;

    // Only an unbroken run with one weapon adds up. Two kills with one weapon and a third with
    // another give overall counts of 1, 2, 3 and weapon counts of 1, 2, 1.
    weaponComboInfo.ComboMultiplier =
        static_cast<int>(weapon) == previousWeapon ? weaponComboInfo.ComboMultiplier + 1 : 1;
    weaponComboInfo.WeaponNameInList = weapon;
    weaponComboInfo.LastVictim = victim;

    // Refreshes the window before the events go out, so a listener that asks for TimeLeft gets the
    // full time.
    previousKillTime = now;
    previousWeapon = static_cast<int>(weapon);
    if (DebugLog) {
        std::string name = victim->gameObject().Name();
        const char* weaponName = Game::Weapons::WeaponNameText(weapon);
        Engine::Debug::Log(name + " killed. X" + std::to_string(overallComboInfo.ComboMultiplier) +
                           " overallCOMBO by " + weaponName);
        Engine::Debug::Log(name + " killed. X" + std::to_string(weaponComboInfo.ComboMultiplier) + " weaponCOMBO by " +
                           weaponName);
    }
    OverallComboEvent.Raise(overallComboInfo);
    // In a vehicle the weapon count still advances but is not announced. The first weapon event
    // after getting out can therefore start above 1.
    if (!PlayerInVehicle()) WeaponComboEvent.Raise(weaponComboInfo);
}

// -1 stands for no previous weapon, so the next kill starts this count at 1. LastVictim is kept.
void ComboManager::ResetWeaponCombo() {
    previousWeapon = -1;
    weaponComboInfo.WeaponNameInList = WeaponNameList::None;
    weaponComboInfo.ComboMultiplier = 0;
}

void ComboManager::ResetOverallCombo() {
    // The weapon run is broken here too: the next kill starts it at 1, although weaponComboInfo
    // keeps its old number until then.
    previousWeapon = -1;
    overallComboInfo.WeaponNameInList = WeaponNameList::None;
    overallComboInfo.ComboMultiplier = 0;
    overallComboMultiplier = 0;
}

// Clears the counts but not previousKillTime. After the player's death TimeLeft goes on falling,
// and Update zeroes the time when the window has run out.
void ComboManager::ResetAllCombos() {
    UpdateComboMeter(0, std::string(), true);
    ResetWeaponCombo();
    ResetOverallCombo();
}

// Follows all three references without a test, so callers check MeterPartsSet first.
void ComboManager::ShowMeterParts(bool shown) {
    ComboPanel->SetActive(shown);
    ComboMeterText->gameObject().SetActive(shown);
    ComboMeterSlider->gameObject().SetActive(shown);
}

void ComboManager::UpdateComboMeter(int comboMult, const std::string& weaponName, bool turnOff) {
    // The request is stored before the widget and cooldown tests, so the Meter accessors can be
    // ahead of what the screen shows.
    meterShown = !turnOff;
    meterMultiplier = turnOff ? 0 : comboMult;
    if (turnOff)
        meterWeapon.clear();
    else
        meterWeapon = weaponName;
    if (!MeterPartsSet()) return;
    if (DebugLog) Engine::Debug::Log("Обновляю стату на экране.");
    float now = Now();
    // Switching off ignores the cooldown, so an ended combo never stays on the screen because of a
    // recent update.
    if (turnOff) {
        ShowMeterParts(false);
        ComboMeterText->SetText(std::string());
        previousComboMeterUpdateTime = now;
        return;
    }
    // A request inside the cooldown is dropped, not queued. Switching off also restarts the
    // cooldown: with 0.01 seconds, a meter hidden at 5.000 ignores a request at 5.005.
    if (now - previousComboMeterUpdateTime < ComboMeterUpdateCooldown) return;
    ShowMeterParts(true);
    ComboMeterText->SetText("X" + std::to_string(comboMult) + " COMBO with " + weaponName);
    previousComboMeterUpdateTime = now;
}

// ---------------------------------------------------------------- the effects

void ComboManager::BaseComboEffect::Fields(Engine::FieldVisitor& v) {
    BaseBuff::Fields(v);
    v.Field("MultAsStackCount", MultAsStackCount);
    v.Field("IsFinisher", IsFinisher);
}

void ComboManager::BaseComboEffect::StartEffect(const ComboInfo& comboInfo) {
    // Set before the buff starts, because the stack effects calculate from currStacks; a combo of
    // four kills makes it 4. Without the flag the count is left to BaseBuff.
    if (MultAsStackCount) currStacks = comboInfo.ComboMultiplier;
    StartEffect();
}

void ComboManager::BaseComboEffect::StopEffect(const ComboInfo&) { StopEffect(); }

void DamageBurstCombo::Fields(Engine::FieldVisitor& v) {
    BaseComboEffect::Fields(v);
    v.Field("DamagePercentPerStack", DamagePercentPerStack);
}

void DamageBurstCombo::Start() {
    BaseComboEffect::Start();
    weapon_ = GetComponent<Game::Weapons::Weapon>();
    // Read once, as the base for each later write. A change made to the weapon's damage elsewhere
    // is overwritten by the next stack or by the clearing.
    if (Game::Weapons::Weapon* weapon = weapon_.Get()) rememberedDamage_ = weapon->Damage;
}

void DamageBurstCombo::SetDamage(float damage) {
    Game::Weapons::Weapon* weapon = weapon_.Get();
    if (!weapon) return;
    // A melee weapon takes the value through its own setter; for other weapons the field is
    // written directly.
    if (auto* melee = dynamic_cast<Game::Weapons::MeleeWeapon*>(weapon))
        melee->SetDamage(damage);
    else
        weapon->Damage = damage;
}

void DamageBurstCombo::AddStackEffect() {
    // A base of 50 with 10 percent per stack and 3 stacks gives 50 + 10 * 50 * 3 / 100 = 65.
    SetDamage(rememberedDamage_ + DamagePercentPerStack * rememberedDamage_ * static_cast<float>(currStacks) / 100);
}

void DamageBurstCombo::ClearStacksEffects() { SetDamage(rememberedDamage_); }

void DefenceBurstCombo::Fields(Engine::FieldVisitor& v) {
    BaseComboEffect::Fields(v);
    v.Field("DefencePerStack", DefencePerStack);
}

void DefenceBurstCombo::Start() {
    BaseComboEffect::Start();
    // The player is looked up once and kept, so raising and restoring act on the same hero even if
    // the current one is switched in between.
    player_ = OwningPlayer(*this);
    if (Player* player = player_.Get()) rememberedDefence_ = player->Defence;
}

void DefenceBurstCombo::AddStackEffect() {
    if (Player* player = player_.Get())
        player->Defence = rememberedDefence_ + DefencePerStack * static_cast<float>(currStacks);
}

void DefenceBurstCombo::ClearStacksEffects() {
    if (Player* player = player_.Get()) player->Defence = rememberedDefence_;
}

void SpeedBurstCombo::Fields(Engine::FieldVisitor& v) {
    BaseComboEffect::Fields(v);
    v.Field("SpeedPercentPerStack", SpeedPercentPerStack);
}

void SpeedBurstCombo::Start() {
    BaseComboEffect::Start();
    controller_ = GetComponentInParent<AnimationController>();
    // A buff that is not placed under a hero falls back on the current hero's controller. If that
    // is missing too, the effect does nothing.
    if (!controller_)
        if (PlayerManager* players = PlayerManager::Instance()) controller_ = players->AnimationController();
    if (AnimationController* controller = controller_.Get()) {
        speedMults_ = controller->SpeedMults();
        airSpeed_ = controller->AirSpeed();
        climbingSpeed_ = controller->ClimbingSpeed();
    }
}

void SpeedBurstCombo::AddStackEffect() {
    AnimationController* controller = controller_.Get();
    if (!controller) return;
    // One factor serves all three speeds: 10 percent per stack and 3 stacks give 1.3. It
    // multiplies the saved values, not the current ones.
    float factor = 1 + SpeedPercentPerStack * static_cast<float>(currStacks) / 100;
    controller->SetSpeedMults(speedMults_ * factor);
    controller->SetAirSpeed(airSpeed_ * factor);
    controller->SetClimbingSpeed(climbingSpeed_ * factor);
}

void SpeedBurstCombo::ClearStacksEffects() {
    AnimationController* controller = controller_.Get();
    if (!controller) return;
    controller->SetSpeedMults(speedMults_);
    controller->SetAirSpeed(airSpeed_);
    controller->SetClimbingSpeed(climbingSpeed_);
}

void ImuneToFallCombo::Fields(Engine::FieldVisitor& v) {
    BaseComboEffect::Fields(v);
    v.Field("CollisionInvul", CollisionInvul);
    v.Field("ExplosionInvul", ExplosionInvul);
}

void ImuneToFallCombo::Start() {
    BaseComboEffect::Start();
    player_ = OwningPlayer(*this);
}

void ImuneToFallCombo::AddStackEffect() {
    Player* player = player_.Get();
    if (!player) return;
    // Later stacks find the flag set and leave the player's counter alone. The flag, not the
    // setting, decides what is lowered again, so changing the setting in between cannot unbalance
    // the counter.
    if (CollisionInvul && !raisedCollision_) {
        player->SetRDCollInvul(true);
        raisedCollision_ = true;
    }
    if (ExplosionInvul && !raisedExplosion_) {
        player->SetRDExpInvul(true);
        raisedExplosion_ = true;
    }
}

void ImuneToFallCombo::ClearStacksEffects() {
    Player* player = player_.Get();
    if (player && raisedCollision_) player->SetRDCollInvul(false);
    if (player && raisedExplosion_) player->SetRDExpInvul(false);
    // Cleared even when the player is gone, so that a later start can raise them again.
    raisedCollision_ = raisedExplosion_ = false;
}

void ExperienceBurstCombo::Fields(Engine::FieldVisitor& v) {
    BaseComboEffect::Fields(v);
    v.Field("PerKillExpMult", PerKillExpMult);
    v.Field("MaxAdditionalExpMult", MaxAdditionalExpMult);
}

// Replaces the base version without calling it, so no stacks and no buff are started; the reward
// is paid in this one call.
void ExperienceBurstCombo::StartEffect(const ComboManager::ComboInfo& comboInfo) {
    using Game::Character::Stats::LevelManager;
    const HitEntity* victim = comboInfo.LastVictim.Get();
    if (!victim || !LevelManager::HasInstance()) return;
    // Four kills at 0.05 give 0.2, and a victim worth 48 then adds 9, since 9.6 loses its
    // fraction. The default cap of 1 is reached at 20 kills, so the bonus is at most the victim's
    // own value.
    float m = std::min(PerKillExpMult * static_cast<float>(comboInfo.ComboMultiplier), MaxAdditionalExpMult);
    int exp = static_cast<int>(m * victim->ExperienceForAKill);
    LevelManager::Instance().AddExperience(exp, false);
    if (DebugLog && Game::GlobalComponent::GameManager::ShowDebugs)
        Engine::Debug::Log("Combo experience bonus: " + std::to_string(exp));
}

void HPRegenCombo::Fields(Engine::FieldVisitor& v) {
    BaseComboEffect::Fields(v);
    v.Field("PerKillHPRegen", PerKillHPRegen);
    v.Field("MaxAdditionalHPRegen", MaxAdditionalHPRegen);
}

void HPRegenCombo::StartEffect(const ComboManager::ComboInfo& comboInfo) {
    Player* player = OwningPlayer(*this);
    if (!player) return;
    // The share is of maximum health, not of what is missing: four kills at 0.05 with a maximum of
    // 100 add 20. The default cap of 0.5 is reached at ten kills.
    float m = std::min(PerKillHPRegen * static_cast<float>(comboInfo.ComboMultiplier), MaxAdditionalHPRegen);
    float gain = m * player->Health.Max;
    player->Health.Current += gain;
    if (DebugLog && Game::GlobalComponent::GameManager::ShowDebugs)
        Engine::Debug::Log("Combo health bonus: " + std::to_string(gain));
}

void CombosPlaceholder::Start() {
    // Without a manager in the scene the object keeps its parent.
    if (ComboManager* combos = ComboManager::Instance()) transform().SetParent(&combos->transform());
}

ENGINE_REGISTER(ComboManager, {});
// The nested class is registered under its short name, without the enclosing class.
ENGINE_REGISTER_NAMED(ComboManager::BaseComboEffect, BaseComboEffect, {});
ENGINE_REGISTER(DamageBurstCombo, {});
ENGINE_REGISTER(DefenceBurstCombo, {});
ENGINE_REGISTER(SpeedBurstCombo, {});
ENGINE_REGISTER(ImuneToFallCombo, {});
ENGINE_REGISTER(ExperienceBurstCombo, {});
ENGINE_REGISTER(HPRegenCombo, {});
ENGINE_REGISTER(EnrageCombo, {});
ENGINE_REGISTER(CombosPlaceholder, {});
