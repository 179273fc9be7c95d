/*
 * Swaps the controllers that drive an NPC, and returns the NPC to its pool once it is outside the
 * active sectors or the player is in the metro. Init asks for the quiet controller and OnAlarm for
 * the smart one; both go through ChangeController, which gives the old controller back to
 * PoolManager before it takes a new one. currentNpcController and currentControllerType describe
 * the same choice and must change together. FixedUpdate drives SlowUpdate, which makes the sector
 * and metro check. The trigger sensor at the end tells walkers when the way ahead is blocked.
 */
#include "ai/base_npc.h"

#include "ai/base_status_npc.h"
#include "ai/factions_manager.h"
#include "ai/smart_humanoid_controller.h"
#include "ai/talking_object.h"
#include "platform/event_record.h"
#include "player/player_interactions_manager.h"
#include "player/surface_sensor.h"
#include "world/sector_manager.h"

#include <stdexcept>
#include <string>

using Game::GlobalComponent::PoolManager;

namespace {

const char* NameOf(BaseNPC::NPCControllerType type) {
    switch (type) {
    case BaseNPC::NPCControllerType::None: return "None";
    case BaseNPC::NPCControllerType::Simple: return "Simple";
    case BaseNPC::NPCControllerType::Smart: return "Smart";
    case BaseNPC::NPCControllerType::Pedestrian: return "Pedestrian";
    }
    // Reached only by a number outside the enum, which a cast can produce; the error text then
    // shows an empty name.
    return "";
}

bool InTowerScene() { return Engine::SceneManager::GetActiveScene().Name() == "GameTower"; }

}  // namespace

// ---------------------------------------------------------------- SpecificNPCLinks

void SpecificNPCLinks::Fields(Engine::FieldVisitor& v) {
    v.Field("Hips", Hips);
    v.Field("Head", Head);
    v.Field("LeftHand", LeftHand);
    v.Field("RightHand", RightHand);
    v.Field("ModelColliders", ModelColliders);
    v.Field("UsingWeapons", UsingWeapons);
    v.Field("SmartActionType", SmartActionType);
    v.Field("SmartSprintTime", SmartSprintTime);
}

// ---------------------------------------------------------------- BaseControllerNPC

void BaseControllerNPC::Init(BaseNPC* controlledNPC) {
    currentControlledNpc = controlledNPC;
    isInited = true;
    Engine::Animator* source = AnimatorWithController.Get();
    Engine::Animator* target = controlledNPC ? controlledNPC->NPCAnimator.Get() : nullptr;
    // The NPC's animator keeps its present state machine when either animator or the source's
    // asset is missing. DeInit does not take the asset back, so it stays until something replaces
    // it.
    if (source && target && source->Controller()) target->SetController(source->Controller());
}

void BaseControllerNPC::DeInit() {
    currentControlledNpc = nullptr;
    isInited = false;
}

void BaseControllerNPC::Fields(Engine::FieldVisitor& v) { v.Field("AnimatorWithController", AnimatorWithController); }

// ---------------------------------------------------------------- BaseNPC

void BaseNPC::Fields(Engine::FieldVisitor& v) {
    v.Field("Controllers", Controllers);
    v.Field("QuietControllerType", QuietControllerType);
    v.Field("NPCRigidbody", NPCRigidbody);
    v.Field("NPCAnimator", NPCAnimator);
    v.Field("RootModel", RootModel);
    v.Field("SpecificNpcLinks", SpecificNpcLinks);
    v.Field("StatusNpc", StatusNpc);
    v.Field("NPCPhrases", NPCPhrases);
    v.Field("WaterSensor", WaterSensor);
}

void BaseNPC::Awake() {
    slowUpdateProc.emplace([this] { SlowUpdate(); }, 1.0f);
    if (!WaterSensor) WaterSensor = GetComponentInChildren<::WaterSensor>(true);
}

void BaseNPC::FixedUpdate() {
    if (slowUpdateProc) slowUpdateProc->ProceedOnFixedUpdate();
}

void BaseNPC::Init() {
    // This swaps only because DeInit left the type at None; a pooled NPC that still carried its
    // quiet type would match here and get no controller.
    ChangeController(QuietControllerType);
    toCheckSectorTimer = ToCheckSectorTime;
}

void BaseNPC::DeInit() { DeInitCurrentController(); }

void BaseNPC::ChangeController(NPCControllerType type) {
    BaseControllerNPC* controller = nullptr;
    ChangeController(type, controller);
}

void BaseNPC::ChangeController(NPCControllerType type, BaseControllerNPC*& controller) {
    if (type != currentControllerType) {
        // The old controller goes first, so a failed look-up below leaves the NPC with no
        // controller and the type None, not with the old one.
        DeInitCurrentController();
        BaseControllerNPC* controllerTemplate = nullptr;
        bool found = false;
        for (const NPCControllerLink& link : Controllers)
            if (link.ControllerType == type) {
                controllerTemplate = link.Controller.Get();
                found = true;
                break;
            }
        if (!found || !controllerTemplate)
            throw std::runtime_error(std::string("Controller type '") + NameOf(type) + "' for NPC '" +
                                     gameObject().Name() + "' not assigned!");
        InitController(controllerTemplate);
        // Set after InitController, so CurrentControllerType still says None while the new
        // controller's Init runs, and an exception there leaves it None.
        currentControllerType = type;
        if (Engine::EventRecord::Enabled())
            Engine::EventRecord::Add("controller", {{"npc", gameObject().Name()}, {"controller", NameOf(type)}});
    }
    controller = currentNpcController.Get();
}

void BaseNPC::DeInitCurrentController() {
    if (BaseControllerNPC* controller = currentNpcController.Get()) {
        // DeInit comes before the pool return, so the controller drops its link to this NPC before
        // another NPC can take it.
        controller->DeInit();
        if (PoolManager* pool = PoolManager::InstanceOrNull()) pool->ReturnToPool(controller->GetGameObject());
    }
    currentNpcController = nullptr;
    currentControllerType = NPCControllerType::None;
}

void BaseNPC::InitController(BaseControllerNPC* controllerTemplate) {
    Engine::Transform& t = transform();
    auto* controller = PoolManager::Instance().GetFromPool(controllerTemplate, t.Position(), t.Rotation());
    controller->transform().SetParent(&t, true);
    currentNpcController = controller;
    controller->Init(this);
}

void BaseNPC::OnAlarm(HitEntity* disturber) {
    BaseStatusNPC* status = StatusNpc ? StatusNpc.Get() : GetComponent<BaseStatusNPC>();
    if (!disturber || !status) return;
    if (FactionsManager::Instance()->GetRelations(disturber->Faction, status->Faction) == Relations::Friendly) return;
    // For an NPC that is already smart this changes nothing, and the disturber is still added as a
    // target below. An NPC without a Smart link throws here.
    ChangeController(NPCControllerType::Smart);
    if (auto* smart = dynamic_cast<SmartHumanoidController*>(currentNpcController.Get())) {
        smart->AddPersonalTarget(disturber);
        smart->InitBackToDummyLogic();
    }
}

void BaseNPC::TryTalk(PhraseType type) {
    if (TalkingObject* phrases = NPCPhrases.Get()) phrases->TalkPhraseOfType(type);
}

void BaseNPC::SlowUpdate() {
    if (InTowerScene()) return;
    // A fresh NPC gets a grace period: if each pass reports 1 s, the first takes the timer from 1
    // to 0 and the second makes the check.
    if (toCheckSectorTimer > 0) {
        toCheckSectorTimer -= slowUpdateProc->DeltaTime();
        return;
    }
    SectorManager* sectors = SectorManager::InstanceOrNull();
    // Without a sector manager the NPC counts as inside, so only the metro can send it back.
    bool outside = sectors && !sectors->IsInActiveSector(transform().Position());
    PlayerInteractionsManager* access = PlayerInteractionsManager::Instance();
    bool inMetro = access && access->IsPlayerInMetro();
    if (outside || inMetro)
        if (PoolManager* pool = PoolManager::InstanceOrNull()) pool->ReturnToPool(GetGameObject());
}

// ---------------------------------------------------------------- HumanoidNPC

void HumanoidNPC::Smash() {
    // The animation event may come while another controller runs: nothing then.
    auto* smart = dynamic_cast<SmartHumanoidController*>(CurrentController());
    if (!smart) return;
    SmartHumanoidAnimationController* animation = smart->AnimationController.Get();
    if (!animation) return;
    animation->Smash(StatusNpc.Get(), {GetGameObject()});
}

// ---------------------------------------------------------------- DummyNPCSensor

void DummyNPCSensor::Update() {
    // A stay sets the counter to 1, so CanMove turns true about one second after the last contact;
    // at 0.25 s a frame that is four updates.
    if (counter > 0) counter -= Engine::Time::DeltaTime();
}

uint32_t LayersButAmbiantSound(int cached) {
    const int layer = cached >= 0 ? cached : Engine::LayerMask::NameToLayer("AmbiantSound");
    // Layer 9, for example, gives ~(1 << 9), every bit but bit 9. A layer that is not found gives
    // all bits, and the range test keeps the shift below 32, where it would become undefined.
    return layer >= 0 && layer < 32 ? ~(1u << layer) : ~0u;
}

void DummyNPCSensor::Awake() { ambiantSoundLayer = Engine::LayerMask::NameToLayer("AmbiantSound"); }

void DummyNPCSensor::OnTriggerStay(Engine::Collider& other) {
    if (other.GetGameObject()->Layer() == ambiantSoundLayer) return;
    counter = 1;
}

ENGINE_REGISTER(SpecificNPCLinks, {});
ENGINE_REGISTER(BaseControllerNPC, {});
ENGINE_REGISTER(BaseNPC, {});
ENGINE_REGISTER(HumanoidNPC, { t.methods["Smash"] = ENGINE_METHOD(HumanoidNPC, Smash); });
ENGINE_REGISTER(DummyNPCSensor, {});
