#include "player/surface_sensor.h"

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

}  // namespace
