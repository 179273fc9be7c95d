/*
 * Draws a beam from a gun's muzzle after each attack and blanks it once its life time has passed.
 * The attack event leads to ShootLaser, which takes a line from the pool on first use and keeps it
 * for later shots. Update only empties the line; OnDisable gives it back.
 */
#include "combat/laser_tracer.h"

#include "combat/ranged_weapon.h"
#include "core/pool_manager.h"
#include "platform/rendering.h"

namespace Game::Weapons {

using Engine::Vector3;

void LaserTracer::Fields(Engine::FieldVisitor& v) {
    v.Field("LaserPrefab", LaserPrefab);
    v.Field("SegmentLength", SegmentLength);
    v.Field("LaserScatter", LaserScatter);
    v.Field("LifeTime", LifeTime);
}

void LaserTracer::Awake() {
    currentRangedWeapon = GetComponent<RangedWeapon>();
    if (RangedWeapon* gun = currentRangedWeapon.Get()) gun->AfterAttackEvent.Add(this, &LaserTracer::OnAfterAttack);
}

void LaserTracer::OnDestroy() {
    // Undoes the subscription made in Awake, so the gun does not call a destroyed tracer.
    if (RangedWeapon* gun = currentRangedWeapon.Get()) gun->AfterAttackEvent.Remove(this, &LaserTracer::OnAfterAttack);
}

void LaserTracer::OnAfterAttack(Weapon*) {
    ShootLaser();
    lastLaserTime = Engine::Time::TimeSinceStart();
}

void LaserTracer::ShootLaser() {
    if (!IsActiveAndEnabled()) return;
    if (RangedWeapon* gun = currentRangedWeapon.Get()) LineFromMuzzle(gun->Muzzle.Get(), currentLaser);
}

void LaserTracer::HideAfterLifeTime(Engine::LineRenderer* line) const {
    // Setting no points hides the beam but keeps the line, so the next shot needs no pool call.
    if (line && Engine::Time::TimeSinceStart() > lastLaserTime + LifeTime) line->SetPositionCount(0);
}

void LaserTracer::Update() { HideAfterLifeTime(currentLaser.Get()); }

void LaserTracer::Release(Engine::Ref<Engine::LineRenderer>& line) {
    Engine::LineRenderer* shown = line.Get();
    if (!shown) return;
    // Emptied before pooling, or the next user of this line would briefly show the old beam.
    shown->SetPositionCount(0);
    if (GlobalComponent::PoolManager::HasInstance()) GlobalComponent::PoolManager::Instance().ReturnToPool(shown);
    line.Reset();
}

void LaserTracer::OnDisable() { Release(currentLaser); }

void LaserTracer::LineFromMuzzle(Engine::Transform* muzzle, Engine::Ref<Engine::LineRenderer>& line) {
    RangedWeapon* gun = currentRangedWeapon.Get();
    if (!gun || !muzzle) return;
    const Vector3 dir = gun->LastHitDirectionVector.Normalized();
    if (!line) {
        Engine::GameObject* prefab = LaserPrefab.Get();
        if (!prefab || !GlobalComponent::PoolManager::HasInstance()) return;
        line = GlobalComponent::PoolManager::Instance().GetFromPool<Engine::LineRenderer>(prefab);
        if (!line) return;
    }
    const Vector3 from = muzzle->Position();
    // A hit position of exactly zero stands for no hit, and the beam then gets a fixed length.
    const float length =
        gun->LastHitPosition == Vector3::Zero() ? NoHitLength : Vector3::Distance(from, gun->LastHitPosition);
    points_.clear();
    points_.push_back(from);
    // Without a positive segment length the beam would never end: it is drawn straight.
    if (SegmentLength > 0) {
        // Inner points lie at whole multiples of SegmentLength, strictly before the end. Length 10
        // with segments of 3 gives points at 3, 6 and 9; length 9 gives only 3 and 6, so the end
        // is not doubled.
        const float segments = length / SegmentLength;
        for (int k = 1; static_cast<float>(k) < segments; ++k)
            points_.push_back(from + dir * (static_cast<float>(k) * SegmentLength) +
                              muzzle->Right() * Engine::Random::Range(-LaserScatter, LaserScatter) +
                              muzzle->Up() * Engine::Random::Range(-LaserScatter, LaserScatter));
    }
    // The end point gets no scatter, so only the middle of the beam jitters.
    points_.push_back(from + dir * length);
    line->SetPositions(points_);
}

void FireEyesTracer::ShootLaser() {
    if (!IsActiveAndEnabled()) return;
    auto* eyes = dynamic_cast<FireEyes*>(currentRangedWeapon.Get());
    if (!eyes) return;
    LaserTracer::ShootLaser();
    // Both beams use the same last hit and the same shot time, so they expire together, but each
    // measures its length from its own muzzle.
    LineFromMuzzle(eyes->SecondMuzzle.Get(), secondLaser);
}

void FireEyesTracer::Update() {
    if (!secondLaser) return;
    LaserTracer::Update();
    HideAfterLifeTime(secondLaser.Get());
}

void FireEyesTracer::OnDisable() {
    if (!secondLaser) return;
    LaserTracer::OnDisable();
    Release(secondLaser);
}

ENGINE_REGISTER(LaserTracer);
ENGINE_REGISTER(FireEyesTracer);

}  // namespace Game::Weapons
