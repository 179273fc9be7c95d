// Beam tracers: a jagged line from a gun's muzzle to its last hit point after
// each cast, hidden after its life time. The eye beams draw a second line
// from the second muzzle.
#pragma once

#include "platform/engine.h"

#include <vector>

namespace Engine {
class LineRenderer;
class Transform;
}  // namespace Engine

namespace Game::Weapons {

class RangedWeapon;
class Weapon;

class LaserTracer : public Engine::Component {
public:
    // The length of a beam whose gun has never hit anything.
    static constexpr float NoHitLength = 100;

    Engine::Ref<Engine::GameObject> LaserPrefab;
    float SegmentLength = 1;
    float LaserScatter = 0;
    float LifeTime = 0.1f;
    Engine::Ref<RangedWeapon> currentRangedWeapon;
    Engine::Ref<Engine::LineRenderer> currentLaser;
    float lastLaserTime = 0;

    void Fields(Engine::FieldVisitor& v) override;
    void Awake() override;
    void OnDestroy() override;
    void OnDisable() override;
    void Update() override;
    virtual void ShootLaser();

protected:
    // Draws the beam from the muzzle into the line, taking one from the pool when there is none.
    void LineFromMuzzle(Engine::Transform* muzzle, Engine::Ref<Engine::LineRenderer>& line);
    void HideAfterLifeTime(Engine::LineRenderer* line) const;
    static void Release(Engine::Ref<Engine::LineRenderer>& line);

private:
    void OnAfterAttack(Weapon* weapon);
    std::vector<Engine::Vector3> points_;
};

class FireEyesTracer : public LaserTracer {
public:
    Engine::Ref<Engine::LineRenderer> secondLaser;

    void OnDisable() override;
    void Update() override;
    void ShootLaser() override;
};

}  // namespace Game::Weapons
