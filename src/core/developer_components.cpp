/*
 * Implements four independent developer components, driven by engine callbacks and by methods
 * registered under their names. The cheat panel finds the player and the map in Start, and its
 * buttons then act on those or on the game's managers. The overlay gathers frame times in Update
 * and draws the latest average in OnGUI. The test component acts on one chosen entity, and the
 * transform copier walks two hierarchies in parallel, matching children by name.
 */
#include "core/developer_components.h"

#include "core/game_manager.h"
#include "platform/debug_gui.h"
#include "platform/input.h"
#include "platform/physics.h"
#include "platform/storage.h"
#include "platform/text.h"
#include "platform/time.h"
#include "player/player.h"
#include "player/player_manager.h"
#include "quests/game_event_manager.h"
#include "quests/qwest.h"
#include "services/helpfull_ads_manager.h"
#include "ui/player_info_manager.h"
#include "world/mini_map.h"

#include <climits>
#include <cmath>

namespace Game::GlobalComponent {

ENGINE_REGISTER(CheatManager, {
    t.methods["AddExperience"] = ENGINE_METHOD(CheatManager, AddExperience);
    t.methods["AddHealth"] = ENGINE_METHOD(CheatManager, AddHealth);
    t.methods["ResetStamina"] = ENGINE_METHOD(CheatManager, ResetStamina);
    t.methods["AddMoney"] = ENGINE_METHOD(CheatManager, AddMoney);
    t.methods["GetWeapon"] = ENGINE_METHOD(CheatManager, GetWeapon);
    t.methods["AddGems"] = ENGINE_METHOD(CheatManager, AddGems);
    t.methods["CompleteTask"] = ENGINE_METHOD(CheatManager, CompleteTask);
    t.methods["Teleport"] = ENGINE_METHOD(CheatManager, Teleport);
});
ENGINE_REGISTER(DebugController);
ENGINE_REGISTER(TestsHelper, {
    t.methods["SetDamage"] = ENGINE_METHOD(TestsHelper, SetDamage);
    t.methods["ChangeOnRagdoll"] = ENGINE_METHOD(TestsHelper, ChangeOnRagdoll);
    t.methods["HelpfulAds"] = ENGINE_METHOD(TestsHelper, HelpfulAds);
});
ENGINE_REGISTER(TransformTweaker, { t.methods["Tweak"] = ENGINE_METHOD(TransformTweaker, Tweak); });

namespace {
::Player* CurrentPlayer() {
    // Gives null when there is no player manager, so callers must check the result.
    PlayerManager* manager = PlayerManager::Instance();
    return manager ? manager->Player() : nullptr;
}

// A sum that a value near the top of int would overflow saturates instead;
// the economy's own bounds then apply.
int SaturatedSum(int a, int b) {
    // The sum is formed in 64 bits before clamping, since signed int overflow is undefined. For
    // example, 2147483000 + 1000000 gives 2148483000, above INT_MAX, so 2147483647 is returned.
    long long s = static_cast<long long>(a) + b;
    return static_cast<int>(s > INT_MAX ? INT_MAX : s < INT_MIN ? INT_MIN : s);
}
}  // namespace

// ---------------------------------------------------------------- cheat panel

void CheatManager::Fields(Engine::FieldVisitor& v) {
    // The names given here are the keys a visitor sees. player and miniMap are left out because
    // Start looks them up at run time.
    v.Field("cheatPanel", cheatPanel);
    v.Field("expForAdd", expForAdd);
    v.Field("healthForAdd", healthForAdd);
    v.Field("moneyForAdd", moneyForAdd);
    v.Field("GemsForAdd", GemsForAdd);
    v.Field("m_StaticMask", m_StaticMask);
}

void CheatManager::Awake() {
    if (cheatPanel) cheatPanel->SetActive(Engine::Application::IsDevelopmentBuild());
}

// The lookup happens once. If it finds no player, AddHealth, ResetStamina and Teleport do nothing;
// Teleport needs the map as well.
void CheatManager::Start() {
    player = CurrentPlayer();
    miniMap = MiniMap::Instance();
}

void CheatManager::AddExperience() { Character::Stats::LevelManager::Instance().AddExperience(expForAdd, false); }

void CheatManager::AddHealth() {
    // The same amount goes in as both arguments, and the current health is not read.
    if (player) player->Health.Setup(static_cast<float>(healthForAdd), static_cast<float>(healthForAdd));
}

void CheatManager::ResetStamina() {
    if (player) player->stats.stamina.Setup();
}

void CheatManager::AddMoney() {
    Character::PlayerInfoManager::SetMoney(SaturatedSum(Character::PlayerInfoManager::Money(), moneyForAdd));
}

void CheatManager::GetWeapon() { AddMoney(); }

void CheatManager::AddGems() {
    Character::PlayerInfoManager::SetGems(SaturatedSum(Character::PlayerInfoManager::Gems(), GemsForAdd));
}

void CheatManager::CompleteTask() {
    // The quest acted on is the marked one; without it nothing changes, and the log line appears
    // only when ShowDebugs is on.
    Qwest::Qwest* quest = Qwest::GameEventManager::Instance().MarkedQwest;
    if (!quest) {
        if (GameManager::ShowDebugs) Engine::Debug::Log("no marked qwest");
        return;
    }
    Qwest::BaseTask* current = quest->GetCurrentTask();
    // Moves on by following the task's NextTask link. On the last task, or with no current one,
    // null is passed to MoveToTask.
    quest->MoveToTask(current ? current->NextTask : nullptr);
}

void CheatManager::Teleport() {
    if (!player || !miniMap || !miniMap->UserMark) return;
    // The ray starts high above the mark so that it meets the ground from above, whatever height
    // the mark itself has.
    Engine::Vector3 from = miniMap->UserMark->transform().Position() + Engine::Vector3(0, 800, 0);
    Engine::RaycastHit hit;
    // The player is placed directly at the hit point, with no fall in between. If the ray meets
    // nothing in m_StaticMask, the player stays put.
    if (Engine::Physics::Raycast(from, Engine::Vector3::Down(), hit, Engine::Mathf::Infinity, m_StaticMask))
        player->transform().SetPosition(hit.point);
}

// ---------------------------------------------------------------- frame-rate overlay

void DebugController::Fields(Engine::FieldVisitor& v) {
    v.Field("DebugMode", DebugMode);
    v.Field("AdvancedMode", AdvancedMode);
}

void DebugController::Update() {
    if (!DebugMode) return;
    // Unscaled time keeps the rate true while the game is slowed down or paused.
    _timeFps += Engine::Time::UnscaledDeltaTime();
    _framesCount += 1;
    // Averages over a little more than one second. With frames of 0.021 s the sum first passes 1
    // at frame 48, giving 48 / 1.008, about 47.6 fps. Until the first window closes, _fps stays 0.
    if (_timeFps <= 1) return;
    _fps = _framesCount / _timeFps;
    _timeFps = 0;
    _framesCount = 0;
}

std::string DebugController::Text() const {
    // Rounds to the nearest whole number, so 47.6 shows as 48; in the default rounding mode a half
    // goes to the even neighbour.
    if (!AdvancedMode) return std::to_string(static_cast<long long>(std::nearbyint(_fps)));
    return Engine::TextFormat::Format(
        "{0:0.} fps \n XInput: {1:0.00} \n YInput: {2:0.00} \nScreen: {3:0}x{4:0} DPI: {5:0}", _fps,
        Engine::VirtualInput::GetAxis("Horizontal"), Engine::VirtualInput::GetAxis("Vertical"),
        Engine::Storage::ScreenWidth(), Engine::Storage::ScreenHeight(), Engine::Storage::ScreenDpi());
}

void DebugController::OnGUI() {
    if (!DebugMode) return;
    const float w = static_cast<float>(Engine::Storage::ScreenWidth());
    const float h = static_cast<float>(Engine::Storage::ScreenHeight());
    Engine::GuiStyle style;
    style.alignment = Engine::TextAnchor::UpperLeft;
    style.fontSize = 45;
    style.textColor = Engine::Color::Green();
    Engine::DebugGui::Label(Engine::Rect(0, 0, w, h * 2 / 100), Text(), style);
}

// ---------------------------------------------------------------- test component

void TestsHelper::Fields(Engine::FieldVisitor& v) {
    v.Field("CurrentHitEntity", CurrentHitEntity);
    v.Field("dmg", dmg);
    v.Field("damage", damage);
    v.Field("CanWakeUp", CanWakeUp);
    v.Field("ragdoll", ragdoll);
    v.Field("adsReset", adsReset);
}

void TestsHelper::Awake() {
    // An entity already assigned is kept. The player may be missing too, so the methods below
    // check again.
    if (!CurrentHitEntity) CurrentHitEntity = CurrentPlayer();
}

void TestsHelper::SetDamage() {
    if (!CurrentHitEntity) {
        Engine::Debug::LogError("Don't have hit entity for set damage");
        return;
    }
    // Damage goes through the entity's own OnHit, so its usual hit handling applies, with zero
    // vectors for the positional arguments.
    CurrentHitEntity->OnHit(DamageType::Instant, nullptr, dmg, Engine::Vector3(), Engine::Vector3(), 0);
}

void TestsHelper::ChangeOnRagdoll() {
    if (!CurrentHitEntity) {
        Engine::Debug::LogError("Don't have hit entity for change on ragdoll");
        return;
    }
    // Only a Human has the ragdoll replacement; another kind of hit entity gets the error message.
    if (auto* human = dynamic_cast<Human*>(CurrentHitEntity.Get()))
        human->ReplaceOnRagdoll(CanWakeUp, false);
    else
        Engine::Debug::LogError("Can't change on ragdoll");
}

void TestsHelper::HelpfulAds() {
    if (HelpfullAdsManager* help = HelpfullAdsManager::Instance()) help->HelpTimerLength = 0;
}

// ---------------------------------------------------------------- transform copier

void TransformTweaker::Fields(Engine::FieldVisitor& v) {
    v.Field("TargetTransform", TargetTransform);
    v.Field("ChangeableTransform", ChangeableTransform);
    v.Field("recursive", recursive);
    v.Field("copyLocalValue", copyLocalValue);
    v.Field("howDeep", howDeep);
    v.Field("copyPosition", copyPosition);
    v.Field("copyRotation", copyRotation);
    v.Field("copyScale", copyScale);
    v.Field("tweak", tweak);
}

void TransformTweaker::Tweak() {
    if (!TargetTransform || !ChangeableTransform) {
        Engine::Debug::LogWarning("Not set target transform or changable transform");
        return;
    }
    if (!copyPosition && !copyRotation && !copyScale) {
        Engine::Debug::LogWarning("At least one option should be selected in 'what to copy'");
        return;
    }
    // TargetTransform is the source and is only read; ChangeableTransform is the one written to.
    Copy(*TargetTransform, *ChangeableTransform, 0);
}

// Sets a transform before its children. This order matters for world values, because moving a
// parent carries its children along, and each matched child is then set to its own source.
// counterDepth ends up as the depth of the last transform visited.
void TransformTweaker::Copy(const Engine::Transform& from, Engine::Transform& to, int depth) {
    counterDepth = depth;
    if (copyLocalValue) {
        if (copyPosition) to.SetLocalPosition(from.LocalPosition());
        if (copyRotation) to.SetLocalRotation(from.LocalRotation());
    } else {
        if (copyPosition) to.SetPosition(from.Position());
        if (copyRotation) to.SetRotation(from.Rotation());
    }
    // A world scale cannot be set on its own; both forms copy the local scale.
    if (copyScale) to.SetLocalScale(from.LocalScale());
    // The root has depth 0, so howDeep 1 copies the root and its direct children, and howDeep 0
    // copies the root alone even when recursive is set.
    if (!recursive || depth >= howDeep) return;
    for (const Engine::Transform* child : from.Children())
        for (Engine::Transform* match : to.Children())
            if (match->Name() == child->Name()) {
                Copy(*child, *match, depth + 1);
                // Only the first child with a matching name is written. If two source children
                // share a name, both go to that same match and the later one wins. Children
                // without a counterpart are skipped.
                break;
            }
}

}  // namespace Game::GlobalComponent
