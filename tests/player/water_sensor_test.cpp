#include "player/surface_sensor.h"

#include "player/hit_entity.h"
#include "player/ragdoll_status.h"

#include "platform/physics.h"
#include "support/engine_fixture.h"

namespace {

using Engine::Vector3;

constexpr double Step = 0.02;

class WaterSensorTest : public TestSupport::EngineTest {
protected:
    Engine::RuntimeSettings Settings() const override {
        Engine::RuntimeSettings s = EngineTest::Settings();
        s.contentFolder = OVERCITY_BUNDLED_CONTENT;  // its layer table names "Water"
        return s;
    }

    Engine::Collider* Volume(const char* name, Vector3 position, Vector3 size) {
        Engine::GameObject* go = Make(name);
        go->SetLayer(Engine::LayerMask::NameToLayer("Water"));
        go->transform().SetPosition(position);
        auto* box = go->AddComponent<Engine::BoxCollider>();
        box->SetIsTrigger(true);
        box->SetSize(size);
        return box;
    }

    WaterSensor* Sensor(Vector3 position) {
        Engine::GameObject* go = Make("Sensor");
        go->transform().SetPosition(position);
        auto* body = go->AddComponent<Engine::Rigidbody>();
        body->SetIsKinematic(true);
        go->AddComponent<Engine::SphereCollider>()->SetRadius(0.2f);
        return go->AddComponent<WaterSensor>();
    }
};

// Overlapping volumes count: leaving one of two keeps the sensor in water,
// leaving both takes it out; the surface is the height of the last one entered.
TEST_F(WaterSensorTest, OverlappingVolumesCount) {
    Volume("Lake", {0, 2, 0}, {10, 4, 10});
    Volume("Pool", {3, 1, 0}, {4, 4, 4});
    Make("Rock")->AddComponent<Engine::BoxCollider>()->SetSize({20, 1, 20});  // not water
    WaterSensor* sensor = Sensor({-20, 0, 0});
    Frame(Step);
    EXPECT_FALSE(sensor->InWater());
    EXPECT_FLOAT_EQ(sensor->waterHeight, WaterSensor::defaultSurfaceHeight);

    auto moveTo = [&](Vector3 p) {
        sensor->GetComponent<Engine::Rigidbody>()->MovePosition(p);
        Frames(2, Step);
    };
    moveTo({0, 0, 0});
    EXPECT_TRUE(sensor->InWater());
    EXPECT_EQ(sensor->waterTriggersCount, 1);
    EXPECT_FLOAT_EQ(sensor->waterHeight, 2);
    moveTo({3, 0, 0});
    EXPECT_EQ(sensor->waterTriggersCount, 2);
    EXPECT_FLOAT_EQ(sensor->waterHeight, 1);
    moveTo({0, 0, 0});
    EXPECT_EQ(sensor->waterTriggersCount, 1);
    EXPECT_TRUE(sensor->InWater());
    moveTo({-20, 0, 0});
    EXPECT_EQ(sensor->waterTriggersCount, 0);
    EXPECT_FALSE(sensor->InWater());

    sensor->Reset();
    EXPECT_FLOAT_EQ(sensor->waterHeight, WaterSensor::defaultSurfaceHeight);
    EXPECT_FALSE(sensor->InWater());
}

// An enter repeated for the volume last entered counts once; an exit too
// many never takes the count below 0.
TEST_F(WaterSensorTest, RepeatedEntersAndExtraExits) {
    Engine::Collider* lake = Volume("Lake", {0, 2, 0}, {10, 4, 10});
    WaterSensor* sensor = Sensor({-20, 0, 0});
    Frame(Step);
    sensor->OnTriggerEnter(*lake);
    sensor->OnTriggerEnter(*lake);
    EXPECT_EQ(sensor->waterTriggersCount, 1);
    sensor->OnTriggerExit(*lake);
    sensor->OnTriggerExit(*lake);
    EXPECT_EQ(sensor->waterTriggersCount, 0);
    Frame(Step);
    EXPECT_FALSE(sensor->InWater());
}

// A body in water over a water surface the ray hits is in water, not above
// it; of two ground hits (ground 2 m and a bridge 0.5 m below) the higher is the ground.
TEST_F(WaterSensorTest, TheRayFindsTheHighestGroundAndWaterBelow) {
    Engine::GameObject* ground = Make("Ground");
    ground->transform().SetPosition({0, -2.5f, 0});
    ground->AddComponent<Engine::BoxCollider>()->SetSize({20, 1, 20});
    Engine::GameObject* bridge = Make("Bridge");
    bridge->transform().SetPosition({0, -0.55f, 0});
    bridge->AddComponent<Engine::BoxCollider>()->SetSize({4, 0.1f, 4});
    Engine::GameObject* go = Make("Sensor");
    auto* sensor = go->AddComponent<SurfaceSensor>();
    Frame(Step);
    EXPECT_TRUE(sensor->AboveGround());
    EXPECT_NEAR(sensor->CurrGroundSurfaceHeight(), -0.5f, 1e-4f);
    EXPECT_FALSE(sensor->AboveWater());

    Volume("Lake", {0, -1, 0}, {2, 0.5f, 2});  // its top at -0.75, above the ground
    Engine::DestroyImmediate(bridge);
    Frame(Step);
    EXPECT_TRUE(sensor->AboveWater());
    EXPECT_NEAR(sensor->waterHeight, -0.75f, 1e-4f) << "the ray includes triggers";
    EXPECT_NEAR(sensor->CurrGroundSurfaceHeight(), -2, 1e-4f);
    sensor->waterTriggersCount = 1;
    Frame(Step);
    EXPECT_TRUE(sensor->InWater());
    EXPECT_FALSE(sensor->AboveWater()) << "in water is not above water";
}

// The watch drowns a body 1.6 m (or more) below the surface of the water it
// is in; never one on dry land below a surface it once crossed, and a reused
// sensor starts with no water.
TEST_F(WaterSensorTest, TheDrowningWatchNeedsDepthAndWater) {
    struct Watched : HitEntity {
        int drownings = 0;
        float depth = 0;
        void Drowning(float waterDepth, float) override {
            ++drownings;
            depth = waterDepth;
        }
    };
    Engine::GameObject* body = Make("Body");
    auto* entity = body->AddComponent<Watched>();
    Engine::GameObject* go = Make("Sensor", &body->transform());
    auto* sensor = go->AddComponent<CharacterWaterSensor>();
    struct Case {
        const char* name;
        float y;
        bool inWater;
        bool drowns;
    };
    const Case cases[] = {
        {"exactly 1.6 m below", -1.6f, true, true},
        {"1.5 m below", -1.5f, true, false},
        {"dry land 3 m below a surface", -3, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sensor->Init(entity);
        sensor->waterHeight = 0;
        sensor->waterTriggersCount = c.inWater ? 1 : 0;
        entity->drownings = 0;
        entity->IsInWater = true;
        body->transform().SetPosition({0, c.y, 0});
        Frames(13, Step);  // past one 0.25 s watch
        EXPECT_EQ(entity->drownings > 0, c.drowns);
        if (c.drowns) {
            EXPECT_NEAR(entity->depth, -1.6f, 1e-5f);
        } else {
            EXPECT_FALSE(entity->IsInWater);
        }
    }
    sensor->waterTriggersCount = 2;
    sensor->waterHeight = 5;
    sensor->Init(entity);
    EXPECT_EQ(sensor->waterTriggersCount, 0) << "a pooled sensor keeps no count";
    EXPECT_FLOAT_EQ(sensor->waterHeight, WaterSensor::defaultSurfaceHeight);
}

// The same watch on a ragdoll's status over a real lake: a body that sank
// out through the lake's floor lies on dry land below the surface it crossed
// and does not drown; a ragdoll taken again from the pool, whose sensor heard
// no exit when it went back, starts dry.
TEST_F(WaterSensorTest, ARagdollOnDryLandBelowALakeOrReusedFromThePoolDoesNotDrown) {
    struct CountingStatus : RagdollStatus {
        int drownings = 0;
        void Drowning(float, float) override { ++drownings; }
    };
    Volume("Lake", {0, 2, 0}, {10, 4, 10});  // from 0 to 4 m; its surface is read as 2 m
    Engine::GameObject* ragdoll = Make("Ragdoll");
    ragdoll->transform().SetPosition({0, 0.2f, 0});
    auto* body = ragdoll->AddComponent<Engine::Rigidbody>();
    body->SetIsKinematic(true);
    ragdoll->AddComponent<Engine::SphereCollider>()->SetRadius(0.2f);
    auto* sensor = ragdoll->AddComponent<CharacterWaterSensor>();
    auto* status = ragdoll->AddComponent<CountingStatus>();
    status->WaterSensor = sensor;
    auto take = [&] { status->Init(100, 100, ::Defence(), ragdoll, Faction::Civilian); };
    take();
    Frames(15, Step);
    ASSERT_TRUE(sensor->InWater());
    EXPECT_GT(status->drownings, 0) << "1.8 m below the surface";

    body->MovePosition({0, -10, 0});
    Frames(2, Step);
    ASSERT_FALSE(sensor->InWater());
    status->drownings = 0;
    Frames(15, Step);
    EXPECT_EQ(status->drownings, 0) << "dry land below the lake";

    body->MovePosition({0, 0.2f, 0});
    Frames(2, Step);
    ASSERT_TRUE(sensor->InWater());
    ragdoll->SetActive(false);  // back to the pool: no exit is heard
    ragdoll->transform().SetPosition({0, -10, 0});
    ragdoll->SetActive(true);
    take();
    status->drownings = 0;
    Frames(15, Step);
    EXPECT_FALSE(sensor->InWater());
    EXPECT_EQ(status->drownings, 0) << "the reused ragdoll carries no water over";
}

}  // namespace
