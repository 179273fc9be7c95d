// The small components on vehicle models: the car's pooled interior part with
// its doors, lights and engine clips, the sound set a vehicle's controller
// plays from, and the list of the wheels that steer.
#pragma once

#include "core/pool_manager.h"
#include "platform/animation.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/rendering.h"
#include "vehicles/drivable_vehicle.h"

#include <memory>
#include <string>
#include <vector>

namespace Game::Vehicle {

// Clips are named in content (the clip table) and resolved when the part awakes.
using Clip = std::shared_ptr<Engine::AudioClip>;

class CarSpecific : public VehicleSpecific, public GlobalComponent::IInitable {
public:
    static constexpr const char* LeftDoorOpenTrigger = "LeftOpen";
    static constexpr const char* RightDoorOpenTrigger = "RightOpen";
    static constexpr const char* EnterInCarAnimatorBool = "EnterInCar";

    // The door and cabin animation.
    Engine::Ref<Engine::Animator> CarAnimator;
    float GetOutAnimationTime = 3;
    float PitchOffset = 0;
    std::vector<Engine::Ref<Engine::GameObject>> Taillights;
    Clip GearShiftSound;
    // One per gear.
    std::vector<Clip> EngineSounds;
    Clip BrakeSound;
    // Painted in the body colour of the car it is shown for.
    std::vector<Engine::Ref<Engine::Renderer>> BodyRenderers;

    void Fields(Engine::FieldVisitor& v) override;
    void Awake() override;

    // Paints the body renderers as the player's last vehicle is painted.
    void Init() override;
    // Closes the doors again: the template's animated poses onto this copy.
    void DeInit() override;

private:
    std::string gearShiftSoundName, brakeSoundName;
    std::vector<std::string> engineSoundNames;
};

// A vehicle's engine and gear-shift clips (its SoundsPrefab).
class VehicleSound : public Engine::Component {
public:
    Clip GearShiftSound;
    // One per gear.
    std::vector<Clip> EngineSounds;

    void Fields(Engine::FieldVisitor& v) override;
    void Awake() override;

private:
    std::string gearShiftSoundName;
    std::vector<std::string> engineSoundNames;
};

// The wheel colliders that steer.
class SteeringWheels : public Engine::Component {
public:
    std::vector<Engine::Ref<Engine::WheelCollider>> Wheels;

    void Fields(Engine::FieldVisitor& v) override { v.Field("Wheels", Wheels); }
};

}  // namespace Game::Vehicle
