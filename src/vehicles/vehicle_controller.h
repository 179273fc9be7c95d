// The pooled driving logic bound to a vehicle while somebody drives it. The
// base binds the vehicle, switches the on-screen controls and the camera to
// it, keeps the driver's stats ticking, handles deep water and releases
// everything on exit; the kinds of vehicle drive it.
#pragma once

#include "camera/camera_mode.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/physics.h"
#include "vehicles/vehicle_type.h"

#include <functional>
#include <string>

class Player;

namespace Game::Vehicle {

class DrivableVehicle;
class VehicleSpecific;

class VehicleController : public Engine::Component {
public:
    using Action = std::function<void()>;

    static constexpr float MagicConstant = 0.083f;
    static constexpr const char* DrowningMessage = "You are drowning.";

    Game::Character::Modes::Type CameraModeType = Game::Character::Modes::Type::ThirdPersonVehicle;
    // The camera configuration to use.
    std::string ConfigName = "Default";
    Vehicle::VehicleType VehicleType = Vehicle::VehicleType::None;
    Engine::Ref<Engine::AudioSource> EngineAudioSource;
    Engine::Ref<Engine::AudioSource> BrakeAudioSource;
    Engine::Ref<::Player> player;
    bool IsInitialized = false;
    Engine::Ref<Engine::Rigidbody> MainRigidbody;
    Engine::Ref<Vehicle::DrivableVehicle> DrivableVehicle;
    // The body's centre of mass when bound.
    Engine::Vector3 primordialCenterOfMass;
    // The pooled vehicle part, parented to the controller.
    Engine::Ref<Vehicle::VehicleSpecific> VehicleSpecific;
    bool engineEnabled = true;

    void Fields(Engine::FieldVisitor& v) override;
    // The physics-step hook.
    void FixedUpdate() override;

    virtual Vehicle::VehicleType GetVehicleType() const { return VehicleType; }
    virtual void Init(Vehicle::DrivableVehicle* vehicle);
    // The get-in animation hook.
    virtual void Animate(Vehicle::DrivableVehicle* vehicle) { (void)vehicle; }
    void DeInit();
    // Releases the vehicle; the callback runs once the release is done.
    virtual void DeInit(Action callbackAfterDeInit);
    // Ends a release still waiting for an exit animation now.
    virtual void CompleteDeInit() {}
    virtual void StopVehicle(bool inMoment) { (void)inMoment; }
    virtual void Particles(const Engine::Collision& collision) { (void)collision; }
    virtual void EnableEngine() { engineEnabled = true; }
    virtual void DisableEngine() { engineEnabled = false; }
    virtual bool EnabledToExit() { return true; }
    virtual void DropFrom() {}
    virtual void Drowning() { DisableEngine(); }
    virtual void SetCameraFollowTarget(Vehicle::DrivableVehicle* vehicle);

    void SetInitialization(bool value) { IsInitialized = value; }

protected:
    // The vehicle is deep in water and its sensor in it.
    bool VehicleDrowning();
};

}  // namespace Game::Vehicle
