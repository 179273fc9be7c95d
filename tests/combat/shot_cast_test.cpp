/*
 * Shoots rays along z from a player at the origin and checks how the target manager classifies
 * what they meet. The fixture sets up the factions and the manager before the shooter, and each
 * test then places bodies and calls Cast, which lets a frame pass and shoots 50 m. Since relations
 * decide between friend and enemy, the faction given to a body matters as much as its position.
 */
#include "ai/factions_manager.h"
#include "combat/target_manager.h"
#include "platform/physics.h"
#include "player/hit_entity.h"
#include "support/game_fixture.h"
#include "vehicles/vehicle_status.h"

#include <gtest/gtest.h>

#include <memory>

using Engine::Ray;
using Engine::Vector3;

namespace {

constexpr int kCharacter = 9;

class CastTest : public TestSupport::GameTest {
protected:
    Engine::RuntimeSettings Settings() const override { return TestContentSettings(); }
    void SetUp() override {
        GameTest::SetUp();
        MakeSaveStore();
        data = std::make_unique<FactionData>();
        // A relation of -20 makes the gang an enemy of the player and 20 makes the mafia a friend.
        // The tests choose their factions by these two rows.
        data->PlayerDefaultRelations = {{Faction::Gang, -20}, {Faction::Mafia, 20}};
        MakeFactions(data.get());
        Engine::GameObject* aim = Make("Aim");
        aim->SetActive(false);
        targets = aim->AddComponent<TargetManager>();
        targets->ShootingLayerMask = ~0;
        aim->SetActive(true);
        shooter = Body("Shooter", {0, 0, 0}, Faction::Player);
    }
    HitEntity* Body(const std::string& name, Vector3 at, Faction faction, int layer = kCharacter) {
        Engine::GameObject* go = Make(name);
        go->SetLayer(layer);
        go->transform().SetPosition(at);
        // The box is 1 m deep, so a body's near face lies 0.5 m in front of its position.
        go->AddComponent<Engine::BoxCollider>()->SetSize({1, 2, 1});
        auto* entity = go->AddComponent<HitEntity>();
        entity->Faction = faction;
        return entity;
    }
    CastResult Cast(Vector3 from = {0, 0, 0}) {
        // The frame lets physics take in bodies placed or removed since the last cast.
        Frame(0.02);
        return targets->CastWithRay(shooter, Ray(from, {0, 0, 1}), 50);
    }

    std::unique_ptr<FactionData> data;
    TargetManager* targets = nullptr;
    HitEntity* shooter = nullptr;
};

TEST_F(CastTest, EachCastIsClassifiedByWhatItHits) {
    // From inside its own box the ray reports nothing of the shooter; nothing else is there.
    CastResult nothing = Cast();
    EXPECT_EQ(nothing.TargetType, TargetType::None);
    // A miss reports the far end of the ray: the full 50 m and the point there.
    EXPECT_FLOAT_EQ(nothing.RayLength, 50);
    EXPECT_FLOAT_EQ(nothing.HitPosition.z, 50);

    // Cast from behind: the shooter's own collider is Default without an entity.
    CastResult own = Cast({0, 0, -3});
    EXPECT_EQ(own.TargetType, TargetType::Default);
    EXPECT_EQ(own.HitEntity.Get(), nullptr);

    struct Case {
        const char* name;
        Faction faction;
        bool dead;
        TargetType type;
    } cases[] = {
        {"an enemy", Faction::Gang, false, TargetType::Enemy},
        {"a friend", Faction::Mafia, false, TargetType::Default},
        {"a dead enemy", Faction::Gang, true, TargetType::Default},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HitEntity* target = Body(c.name, {0, 0, 10}, c.faction);
        target->Dead = c.dead;
        CastResult r = Cast();
        EXPECT_EQ(r.TargetType, c.type);
        // The entity is reported for friends and the dead as well, so callers must go by
        // TargetType and not by whether an entity is present.
        EXPECT_EQ(r.HitEntity.Get(), target);
        // The body stands at 10 with its near face at 9.5. The ray starts at 0, so its length is
        // the same number.
        EXPECT_NEAR(r.HitPosition.z, 9.5f, 1e-3f);
        EXPECT_NEAR(r.RayLength, 9.5f, 1e-3f);
        // The body is removed at once, or it would stand in the way of the next case's ray.
        Engine::DestroyImmediate(target->GetGameObject());
    }
}

TEST_F(CastTest, ABulletPiercesFourMetresOfACarToItsDriver) {
    // The car's near face is at 9.5. The driver's is at 13 in the first case and 15 in the second,
    // 3.5 m and 5.5 m further on, so only the first is within the 4 m range.
    for (float behind : {3.0f, 5.0f}) {
        SCOPED_TRACE(behind);
        Engine::GameObject* car = Make("Car");
        car->transform().SetPosition({0, 0, 10});
        car->AddComponent<Engine::BoxCollider>()->SetSize({2, 2, 1});
        auto* status = car->AddComponent<Game::Vehicle::VehicleStatus>();
        status->Faction = Faction::Civilian;
        // The driver is on the character layer; civilians are no friends of the player here.
        HitEntity* driver = Body("Driver", {0, 0, 10.5f + behind}, Faction::Mafia);  // its front face 10 + behind
        CastResult r = Cast();
        EXPECT_EQ(r.TargetType, TargetType::Enemy);
        if (behind < TargetManager::VehiclePierceRange) {
            EXPECT_EQ(r.HitEntity.Get(), driver);  // no faction test behind the car
            EXPECT_NEAR(r.HitPosition.z, 10 + behind, 1e-3f);
        } else {
            // With the driver too deep, the cast falls back to the car's own status.
            EXPECT_EQ(r.HitEntity.Get(), status);
        }
        Engine::DestroyImmediate(car);
        Engine::DestroyImmediate(driver->GetGameObject());
    }
}

TEST_F(CastTest, ACharacterLayerOutOfRangeIsRefused) {
    // The error is expected before the object is activated, because activation is what reads the
    // layer and reports it.
    ExpectError("no layer numbered 40");
    Engine::GameObject* aim = Make("Aim2");
    aim->SetActive(false);
    auto* second = aim->AddComponent<TargetManager>();
    second->m_hasDifferentLayer = true;
    // A layer mask has 32 bits, so valid layers run from 0 to 31.
    second->m_playerLayer = 40;
    aim->SetActive(true);
    // The layer is shared by all managers, so the refused value shows here even though the
    // fixture's own manager still exists.
    EXPECT_EQ(TargetManager::CharacterLayer(), -1);
    // No gun and no owner: an empty result, no crash.
    Vector3 direction;
    EXPECT_EQ(second->ShootFromCamera(nullptr, {}, direction, 10, nullptr, true).TargetType, TargetType::None);
    // Without an owner there is nothing to take out of the mask, so it comes back unchanged.
    EXPECT_EQ(second->GetShootingMask(nullptr), second->ShootingLayerMask);
}

}  // namespace
