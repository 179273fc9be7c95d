/*
 * Turns the clip names read by Fields into shared clips when a part or sound set awakes, and
 * prepares the pooled car part for each use. Awake depends on the names being loaded by then. Init
 * and DeInit frame one use of the part: the first paints it, the second puts its animated pose
 * back.
 */
#include "vehicles/vehicle_parts.h"

#include "core/object_utils.h"
#include "player/player_interactions_manager.h"

namespace Game::Vehicle {

namespace {
Clip FindClip(const std::string& name) { return name.empty() ? nullptr : Engine::AudioClip::Find(name); }

void FindClips(const std::vector<std::string>& names, std::vector<Clip>& clips) {
    // A filled list is kept, so a second Awake does not append the clips again. An empty name
    // still adds a null entry, which keeps clip and name indices equal: "a", "", "b" gives three
    // entries with the middle one null.
    if (!clips.empty()) return;
    for (const std::string& name : names) clips.push_back(FindClip(name));
}
}  // namespace

void CarSpecific::Fields(Engine::FieldVisitor& v) {
    VehicleSpecific::Fields(v);
    v.Field("CarAnimator", CarAnimator);
    v.Field("GetOutAnimationTime", GetOutAnimationTime);
    v.Field("PitchOffset", PitchOffset);
    v.Field("Taillights", Taillights);
    v.Field("GearShiftSound", gearShiftSoundName);
    v.Field("EngineSounds", engineSoundNames);
    v.Field("BrakeSound", brakeSoundName);
    v.Field("BodyRenderers", BodyRenderers);
}

void CarSpecific::Awake() {
    if (!GearShiftSound) GearShiftSound = FindClip(gearShiftSoundName);
    if (!BrakeSound) BrakeSound = FindClip(brakeSoundName);
    FindClips(engineSoundNames, EngineSounds);
}

void CarSpecific::Init() {
    // Without renderers or a last vehicle the part keeps the colours it has.
    if (BodyRenderers.empty()) return;
    PlayerInteractionsManager* access = PlayerInteractionsManager::Instance();
    if (DrivableVehicle* last = access ? access->LastDrivableVehicle.Get() : nullptr)
        last->ChangeBodyColor(BodyRenderers);
}

void CarSpecific::DeInit() {
    GlobalComponent::PoolManager* pool = GlobalComponent::PoolManager::InstanceOrNull();
    // The pose comes from the prefab this copy was made from. If any link is absent, from the pool
    // to either animator, the copy keeps its present pose.
    Engine::GameObject* prefab = pool ? pool->PrefabOf(GetGameObject()) : nullptr;
    const CarSpecific* original = prefab ? prefab->GetComponent<CarSpecific>() : nullptr;
    const Engine::Animator* model = original ? original->CarAnimator.Get() : nullptr;
    Engine::Animator* animator = CarAnimator.Get();
    if (model && animator) GlobalComponent::Utils::CopyTransforms(model->transform(), animator->transform());
}

void VehicleSound::Fields(Engine::FieldVisitor& v) {
    v.Field("GearShiftSound", gearShiftSoundName);
    v.Field("EngineSounds", engineSoundNames);
}

void VehicleSound::Awake() {
    if (!GearShiftSound) GearShiftSound = FindClip(gearShiftSoundName);
    FindClips(engineSoundNames, EngineSounds);
}

ENGINE_REGISTER(CarSpecific);
ENGINE_REGISTER(VehicleSound);
ENGINE_REGISTER(SteeringWheels);

}  // namespace Game::Vehicle
