// The camera collision service: how far the camera may stand from what it
// follows, and how much of the way from the target's head to the followed
// point is clear. Every following mode asks it in each of its updates and
// eases its own distance toward the answer. Occluders marked as see-through
// are handed to the transparency manager instead of pulling the camera in.
// All tuning values come from the service's own CollisionConfig.
//
// The algorithms cast into buffers they keep, so a steady query allocates
// nothing once the buffers have grown.
#pragma once

#include "camera/camera_mode.h"
#include "core/singleton.h"
#include "platform/engine.h"
#include "platform/physics.h"

#include <array>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {
class Camera;
}

namespace Game::Character {

class Config;

enum class CollisionClass { Collision = 0, Trigger = 1, Ignore = 2, IgnoreTransparent = 3 };

// Marks an object the camera passes through while the current mode is one
// of NeededCameraMods (always, when the list is empty).
class IgnoreCollision : public Engine::Component {
public:
    void Fields(Engine::FieldVisitor& v) override;
    bool IsWorkingForCurrentCamera() const;

    std::vector<Modes::Type> NeededCameraMods;
};

// Marks an occluder the camera sees through: faded while in the way.
class TransparentCollision : public Engine::Component {};

// Sorts hits by ascending distance along their ray.
struct HitComparer {
    bool operator()(const Engine::RaycastHit& a, const Engine::RaycastHit& b) const { return a.distance < b.distance; }
};

class ViewCollision {
public:
    explicit ViewCollision(Config* store) : config(store) {}
    virtual ~ViewCollision() = default;

    // The allowed camera distance: the camera would stand at
    // cameraTarget - dir × distance, dir looking from the camera toward the target.
    virtual float Process(Engine::Vector3 cameraTarget, Engine::Vector3 dir, float distance) = 0;

    // First match wins: a trigger; an IgnoreCollision working for the current
    // mode, or the ignore tag; a TransparentCollision, or the see-through tag;
    // anything else blocks.
    static CollisionClass GetCollisionClass(const Engine::Collider& collider, std::string_view ignoreTag,
                                            std::string_view transparentTag);
    // Hands the collider's object to the transparency manager.
    static void UpdateTransparency(const Engine::Collider& collider);

    Engine::Ref<Config> config;

protected:
    // The store's tags, read without copying.
    std::string_view IgnoreTag() const;
    std::string_view TransparentTag() const;
    // Walks hits sorted by distance: the nearest blocking hit gives
    // distance - tolerance; every see-through hit is faded.
    float Walk(const std::vector<Engine::RaycastHit>& sorted, float distance, float tolerance);
};

class SimpleCollision final : public ViewCollision {
public:
    using ViewCollision::ViewCollision;
    float Process(Engine::Vector3 cameraTarget, Engine::Vector3 dir, float distance) override;

    Engine::Ray ray;
    std::vector<Engine::RaycastHit> hits;
};

class SphericalCollision final : public ViewCollision {
public:
    using ViewCollision::ViewCollision;
    float Process(Engine::Vector3 cameraTarget, Engine::Vector3 dir, float distance) override;

    Engine::Ray ray;
    std::vector<Engine::RaycastHit> hits;
    std::vector<Engine::Collider*> overlaps;
};

class VolumetricCollision final : public ViewCollision {
public:
    static constexpr int MaxRays = 10;
    static constexpr int HitsPerRay = 10;

    explicit VolumetricCollision(Config* store);
    float Process(Engine::Vector3 cameraTarget, Engine::Vector3 dir, float distance) override;

    // The cone's rays as the last query left them; a zero direction casts nothing.
    std::array<Engine::Ray, MaxRays> rays{};
    std::array<Engine::RaycastHit, HitsPerRay> currentHits{};
    std::vector<Engine::RaycastHit> hits;
};

// The head-to-target ray: how much of the way from the head to the followed
// point is clear, as a ratio.
class TargetCollision {
public:
    static constexpr int HitsPerRay = 10;

    explicit TargetCollision(Config* store);
    // 1 when nothing blocks within the target sphere radius + 1 m of the head
    // (and when head and point coincide, so no zero-length ray is cast).
    float CalculateTarget(Engine::Vector3 targetHead, Engine::Vector3 cameraTarget);

    Engine::Ref<Config> config;
    std::vector<Engine::RaycastHit> hits;
    std::array<Engine::RaycastHit, HitsPerRay> currentHits{};
};

class CameraCollision : public Engine::Component, public GlobalComponent::Singleton<CameraCollision> {
public:
    static CameraCollision* Instance() { return InstanceOrNull(); }
    // The class of a collider by the service's tags; by the default tags when
    // the scene has no service.
    static CollisionClass ClassOf(const Engine::Collider& collider);

    void Awake() override;
    void Start() override;

    // The per-update query: the head-to-target ratio and the allowed distance;
    // also keeps the camera's near clip plane by the 2 m rule.
    void ProcessCollision(Engine::Vector3 cameraTarget, Engine::Vector3 targetHead, Engine::Vector3 dir, float distance,
                          float& collisionTarget, float& collisionDistance);
    // "Simple", "Spherical" or "Volumetric" (exact text); none otherwise.
    ViewCollision* GetCollisionAlgorithm(std::string_view name);
    // The store's configuration for this hero kind ("Default", "Transformer").
    void SetCollisionConfig(std::string_view modeName);
    // Collision on or off. (The state is not called Enabled: that is the
    // component's own switch.)
    void Enable(bool on) { enabled_ = on; }
    bool IsEnabled() const { return enabled_; }

    float GetRaycastTolerance() const;
    float GetClipSpeed() const;
    float GetTargetClipSpeed() const;
    float GetReturnSpeed() const;
    float GetReturnTargetSpeed() const;
    float GetHeadOffset() const;
    CollisionClass GetCollisionClass(const Engine::Collider& collider) const;

    static constexpr float DistanceToSwitchNearClipPlanes = 2.0f;
    static constexpr float LowDistanceNearClipPlanes = 0.07f;
    static constexpr std::string_view DefaultIgnoreCollisionTag = "Player";
    static constexpr std::string_view DefaultTransparentCollisionTag = "CameraTransparent";

    Engine::Ref<Engine::Camera> vantorCamera;
    Engine::Ref<Config> config;
    std::unique_ptr<TargetCollision> targetCollision;
    std::unique_ptr<SimpleCollision> simpleCollision;
    std::unique_ptr<VolumetricCollision> volumetricCollision;
    std::unique_ptr<SphericalCollision> sphericalCollision;
    float standartNeapClipPlane = 0.01f;
    float cameraNearClipPlanes = 0.01f;

private:
    Engine::Camera* Camera();
    bool enabled_ = true;
    // Unknown algorithm names already reported.
    std::set<std::string, std::less<>> unknownAlgorithms_;
};

}  // namespace Game::Character
