// Launchers and projectiles: the point-blank blast, the launch velocity, the
// direct hit and the explosion, homing flights, and the area left behind.
#include "combat/projectile.h"

#include "ai/npc_fixture.h"
#include "combat/effect_area.h"
#include "combat/explosion.h"
#include "combat/range_weapon_projectile.h"
#include "combat/target_manager.h"
#include "platform/rendering.h"

#include <gtest/gtest.h>

using namespace NpcTesting;
using namespace Game::Weapons;

namespace {

// The layer number of everything that can be hit here. The masks are built from it as 1 <<
// kTargets.
constexpr int kTargets = 20;

class ProjectileTest : public NpcTest {
protected:
    void SetUp() override {
        NpcTest::SetUp();
        Make("ExplosionSFX")->AddComponent<ExplosionSFX>();
        blast = Make("Blast");
        // The blast is a template and stays inactive; the projectiles refer to it as their
        // explosion prefab. Its mask holds only the target layer, which the shooter is not on, and
        // its force is 0, so a blast costs targets health without pushing them.
        blast->SetActive(false);
        auto* explosion = blast->AddComponent<Explosion>();
        explosion->AffectedLayerMask = 1 << kTargets;
        explosion->MaxForce = 0;
        shooterObject = Make("Shooter");
        shooter = shooterObject->AddComponent<HitEntity>();
        shooter->Faction = Faction::Gang;
        shooter->Initialization(true);
    }
    // A projectile template of kind T: a sphere body without gravity.
    template <class T>
    T* ProjectileTemplate(const char* name, float explosionDamage = 50, float range = 4, float direct = 30) {
        Engine::GameObject* go = Make(name);
        // An inactive template does not fly or collide itself; the pool hands out the copies that
        // do. Without gravity a ballistic copy keeps its launch velocity, so its path can be
        // worked out by hand.
        go->SetActive(false);
        go->AddComponent<Engine::SphereCollider>()->SetRadius(0.1f);
        go->AddComponent<Engine::Rigidbody>()->SetUseGravity(false);
        T* projectile = go->AddComponent<T>();
        projectile->ExplosionPrefab = blast;
        projectile->ExplosionDamage = explosionDamage;
        projectile->ExplosionRange = range;
        projectile->ProjectileDamage = direct;
        return projectile;
    }
    RangeWeaponProjectile* Launcher(Engine::GameObject* projectile, float speed = 20) {
        Engine::GameObject* go = Make("Launcher", &shooterObject->transform());
        // With the shooter at the origin, shots start at height 1 and z 0.5. The travel distances
        // in the tests are counted from there.
        Make("Muzzle", &go->transform())->transform().SetLocalPosition({0, 1, 0.5f});
        auto* gun = go->AddComponent<RangeWeaponProjectile>();
        gun->Muzzle = go->transform().Find("Muzzle");
        gun->Projectile = projectile;
        gun->ProjectileSpeedRate = speed;
        // The delay is shorter than the 0.2 s waited below, so the gun is ready to fire when it is
        // returned.
        gun->AttackDelay = 0.1f;
        gun->Damage = 30;
        gun->WeaponDamageType = DamageType::Explosion;
        gun->AmmoCartridgeCapacity = 10;
        gun->ammoInCartridgeCount = 10;
        gun->Init();
        Seconds(0.2);  // past the first cooldown
        return gun;
    }
    HitEntity* Target(const char* name, Vector3 at, Vector3 size = {2, 2, 2}) {
        Engine::GameObject* go = Make(name);
        go->SetLayer(kTargets);
        go->transform().SetPosition(at);
        go->AddComponent<Engine::BoxCollider>()->SetSize(size);
        auto* entity = go->AddComponent<HitEntity>();
        // The health is far above any damage dealt here, so the target survives and Lost() gives
        // the full sum of the hits. It is set before the entity is initialised.
        entity->Health = CharacterStat{"Health", 1000, 0};
        entity->Initialization(true);
        return entity;
    }
    int InFlight(const Engine::Component* prefab) const {
        // Copies are counted under the template's name, so the prefab must be the template and the
        // pool must already know it. Tests in which nothing is launched register it themselves.
        return pool->Config(prefab->gameObject().Name())->ItemsInUse;
    }
    static float Lost(const HitEntity* e) { return e->Health.Max - e->Health.Current; }

    Engine::GameObject* blast = nullptr;
    Engine::GameObject* shooterObject = nullptr;
    HitEntity* shooter = nullptr;
};

TEST_F(ProjectileTest, AWallAtPointBlankExplodesThereWithTheTemplatesValuesAndSpendsACartridge) {
    Engine::GameObject* cameraObject = Make("Camera");
    cameraObject->transform().SetPosition({0, 1, 0});
    auto* camera = cameraObject->AddComponent<Engine::Camera>();
    Engine::GameObject* aim = Make("Aim");
    // The manager is activated only after its mask and camera are set.
    aim->SetActive(false);
    auto* targets = aim->AddComponent<TargetManager>();
    targets->ShootingLayerMask = 1 << kTargets;
    targets->Camera = camera;
    aim->SetActive(true);
    // The crosshair's ray (the screen's corner without a crosshair image) meets a wall 0.5 m out.
    const Engine::Ray ray = camera->ScreenPointToRay({});
    // The wall is 0.1 m thick and centred 0.55 m along the ray, so its near face is at 0.5 m.
    // Turning it along the ray sets that face square to the shot.
    HitEntity* wall = Target("Wall", ray.GetPoint(0.55f), {20, 20, 0.1f});
    wall->transform().SetRotation(Engine::Quaternion::LookRotation(ray.direction));
    auto* rocket = ProjectileTemplate<BallisticProjectile>("Rocket", 50, 4, 30);
    RangeWeaponProjectile* gun = Launcher(rocket->GetGameObject());
    gun->Damage = 999;  // the launch's damage: not used at point blank
    // No launch will take a copy from the pool, so the template is registered here for InFlight to
    // have an entry to read.
    pool->InitPoolingPrefab(rocket->GetGameObject());
    // Without a direction the gun aims through the camera, which is why this test needs the camera
    // and the target manager.
    gun->Attack(shooter);
    EXPECT_EQ(gun->AmmoInCartridgeCount(), 9);
    EXPECT_EQ(InFlight(rocket), 0) << "no projectile flies";
    EXPECT_NEAR(Lost(wall), 30 + 50, 1e-3f) << "the template's direct hit and its explosion at the wall";
}

TEST_F(ProjectileTest, ALaunchAddsTheVehiclesVelocityAndTheStrikeHurtsTwice) {
    auto* rocket = ProjectileTemplate<BallisticProjectile>("Rocket");
    RangeWeaponProjectile* gun = Launcher(rocket->GetGameObject());
    auto* car = Make("Car")->AddComponent<Engine::Rigidbody>();
    car->SetUseGravity(false);
    car->SetVelocity({10, 0, 0});
    gun->BaseRigidbody = car;
    // The gun gives 20 m/s along z and the car adds its 10 m/s along x, so the projectile leaves
    // with (10, 0, 20).
    gun->Attack(shooter, Vector3(0, 0, 1));
    Frame(0.02);
    // The template is inactive, so the search returns the copy in flight.
    auto* flying = dynamic_cast<BallisticProjectile*>(Engine::FindObjectOfType<BallisticProjectile>());
    ASSERT_TRUE(flying);
    EXPECT_NEAR(flying->Body()->Velocity().x, 10, 1e-3f);
    EXPECT_NEAR(flying->Body()->Velocity().z, 20, 1e-3f);
    EXPECT_EQ(flying->currentOwner.Get(), shooter);
    EXPECT_EQ(flying->ProjectileDamage, 30) << "the gun's damage";
    EXPECT_EQ(gun->AmmoInCartridgeCount(), 9);

    // Straight at a target 6 m away: the direct hit, then the blast with falloff.
    gun->BaseRigidbody.Reset();
    HitEntity* npc = Target("Npc", {0, 1, 6.5f});
    Seconds(0.2);
    gun->Attack(shooter, Vector3(0, 0, 1));
    Seconds(1);
    // The direct hit takes 30 and the blast at most 50. Falloff may cost the blast less than 10,
    // so the total lies above 70 and does not pass 80.
    EXPECT_GT(Lost(npc), 30 + 40) << "the direct hit, then the blast from next to the box";
    EXPECT_LE(Lost(npc), 30 + 50);
    EXPECT_EQ(InFlight(rocket), 1) << "the second is back in the pool";
    EXPECT_TRUE(flying->gameObject().ActiveSelf()) << "the first, sent sideways, still flies";
}

TEST_F(ProjectileTest, AHomingLaunchAtItsOwnerSpendsTheCartridgeAndNothingFlies) {
    auto* missile = ProjectileTemplate<HomingProjectile>("Missile");
    RangeWeaponProjectile* gun = Launcher(missile->GetGameObject());
    // The launch is refused before a copy is taken, so the pool has to learn of the template here.
    pool->InitPoolingPrefab(missile->GetGameObject());
    // Owner and target are the same entity. The cartridge is still spent, so the count falls from
    // 10 to 9.
    gun->HomingAttack(shooter, shooter);
    EXPECT_EQ(gun->AmmoInCartridgeCount(), 9);
    EXPECT_EQ(InFlight(missile), 0);
}

TEST_F(ProjectileTest, AHomingMissileFliesToItsFirstPointThenRestsWhereItWasSent) {
    auto* missile = ProjectileTemplate<HomingProjectile>("Missile");
    missile->FirstPoint = {0, 2, 0};
    missile->Speed = 10;
    RangeWeaponProjectile* gun = Launcher(missile->GetGameObject());
    gun->HomingAttack(shooter, Vector3(0, 3, 10));
    auto* flying = Engine::FindObjectOfType<HomingProjectile>();
    ASSERT_TRUE(flying);
    EXPECT_FALSE(flying->GetComponent<Engine::SphereCollider>()->Enabled()) << "unarmed at launch";
    EXPECT_EQ(flying->ProjectileDamage, 30);
    // By now the missile has passed its first point, so it has turned to the target and its
    // collider is on. Before that it could touch nothing.
    Seconds(0.3);
    EXPECT_TRUE(flying->homingToTarget);
    EXPECT_TRUE(flying->GetComponent<Engine::SphereCollider>()->Enabled());
    // The remaining leg is about 10 m, roughly 1 s at 10 m/s, so 2 s is enough to arrive. Arrival
    // clears havePosition, which ends the movement.
    Seconds(2);
    EXPECT_FALSE(flying->havePosition);
    EXPECT_NEAR(Vector3::Distance(flying->transform().Position(), {0, 3, 10}), 0, 0.02f);
    Seconds(1);
    EXPECT_NEAR(Vector3::Distance(flying->transform().Position(), {0, 3, 10}), 0, 0.02f) << "and stays there";
    // A missile that hits nothing does not go back to the pool on arrival; the copy is still in
    // use.
    EXPECT_EQ(InFlight(missile), 1);
}

TEST_F(ProjectileTest, ThePlainHomingFormKeepsTheTemplatesDamageForMinusOne) {
    auto* missile = ProjectileTemplate<HomingProjectile>("Missile", 50, 4, 30);
    auto* copy = pool->GetFromPool<HomingProjectile>(missile->GetGameObject());
    // A damage of -1 means no override, so the template's 30 stays.
    copy->Init(shooter, 10, -1, DamageType::Bullet, 0);
    EXPECT_EQ(copy->ProjectileDamage, 30);
    EXPECT_EQ(copy->ExplosionDamage, 50) << "the plain flight leaves the explosion alone";
    EXPECT_TRUE(copy->isSimple);
    copy->DeInit();
    // A ballistic copy's owner-only form zeroes its explosion; the next take starts from the template.
    auto* rocket = ProjectileTemplate<BallisticProjectile>("Rocket", 50);
    auto* first = pool->GetFromPool<BallisticProjectile>(rocket->GetGameObject());
    first->Init(shooter);
    EXPECT_EQ(first->ExplosionDamage, 0);
    first->DeInit();
    auto* again = pool->GetFromPool<BallisticProjectile>(rocket->GetGameObject());
    // Getting the same object back shows that the 50 was restored on a used copy and does not come
    // from a fresh one.
    EXPECT_EQ(again, first);
    EXPECT_EQ(again->ExplosionDamage, 50);
}

TEST_F(ProjectileTest, AnAreaReturnsOnTimeWhileItsProjectileIsReused) {
    Engine::GameObject* areaTemplate = Make("Puddle");
    areaTemplate->SetActive(false);
    areaTemplate->AddComponent<Engine::SphereCollider>()->SetRadius(2);
    auto* area = areaTemplate->AddComponent<DamageOverTimeArea>();
    area->EffectDuration = 2;
    area->AffectedLayers = 1 << kTargets;
    auto* grenade = ProjectileTemplate<EffectAreaProjectile>("Grenade");
    grenade->AreaEffectPrefab = areaTemplate;
    grenade->ReturnToPoolDelay = 1;
    RangeWeaponProjectile* gun = Launcher(grenade->GetGameObject());
    // The box's near face is at z 4, 3.5 m from the muzzle, so a grenade at 20 m/s strikes after
    // about 0.175 s.
    Target("Ground", {0, 1, 5});
    gun->Attack(shooter, Vector3(0, 0, 1));
    Seconds(0.5);
    // The return delay of 1 s does not hold the grenade itself: it is added to the area's time.
    // The area's return therefore has to survive the grenade being taken again.
    ASSERT_EQ(InFlight(grenade), 0) << "the grenade returned at impact";
    ASSERT_EQ(InFlight(area), 1);
    auto* placed = Engine::FindObjectOfType<DamageOverTimeArea>();
    ASSERT_TRUE(placed);
    EXPECT_TRUE(placed->IsActive());
    EXPECT_EQ(placed->areaInitiator.Get(), shooter);
    // The same grenade copy flies again before the first area is due back.
    gun->Attack(shooter, Vector3(0, 0, 1));
    Seconds(0.5);
    EXPECT_EQ(InFlight(area), 2);
    // Counted from the first shot, the areas appear at about 0.175 and 0.675 s and are due back 3
    // s later, at 3.175 and 3.675 s. The checks at 3.2 and 3.8 s fall just after each, so the
    // areas must leave one at a time.
    Seconds(2.2);  // 1 s delay + 2 s duration after the first impact
    EXPECT_EQ(InFlight(area), 1);
    Seconds(0.6);
    EXPECT_EQ(InFlight(area), 0);
}

}  // namespace
