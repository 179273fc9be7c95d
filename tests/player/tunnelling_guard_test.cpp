/*
 * Sends a hero-shaped capsule at high speed towards thin floors, walls and trigger volumes, and
 * checks where it ends up, how fast it moves and how many trigger entries are heard. Body builds
 * the capsule and, when guarded, leaves its DontGoThroughThings in the fixture's guard field, so a
 * test that uses that field must build a guarded body first. Box supplies the obstacles, and an
 * EntryCounter added to a trigger box tallies its entries.
 */
#include "platform/physics.h"
#include "player/animation_controller.h"
#include "player/dont_go_through_things.h"
#include "support/game_fixture.h"

#include <algorithm>
#include <vector>

namespace {

// Counts the trigger entries its volume hears.
class EntryCounter : public Engine::Component {
public:
    int entries = 0;
    void OnTriggerEnter(Engine::Collider&) override { ++entries; }
};

class TunnellingGuardTest : public TestSupport::GameTest {
protected:
    // A hero-shaped body, its pivot at the feet.
    Engine::Rigidbody* Body(Engine::Vector3 at, Engine::Vector3 velocity, bool guarded, bool gravity = true) {
        Engine::GameObject* go = Make(guarded ? "Guarded" : "Free");
        go->SetLayer(9);
        go->transform().SetPosition(at);
        auto* body = go->AddComponent<Engine::Rigidbody>();
        body->SetMass(80);
        body->SetUseGravity(gravity);
        body->SetConstraints(Engine::RigidbodyConstraints::FreezeRotation);
        auto* capsule = go->AddComponent<Engine::CapsuleCollider>();
        capsule->SetHeight(1.8f);
        capsule->SetRadius(0.3f);
        // Half the height above the pivot, so the capsule's lowest point is the pivot itself (0.9
        // - 1.8 / 2 = 0). A body resting on a floor whose top is at 0.05 thus reads about 0.05.
        capsule->SetCenter({0, 0.9f, 0});
        if (guarded) guard = go->AddComponent<DontGoThroughThings>();
        // One frame passes before the speed is given, so the frames a test counts start after it.
        Frame();
        body->SetVelocity(velocity);
        return body;
    }
    Engine::GameObject* Box(const std::string& name, Engine::Vector3 centre, Engine::Vector3 size,
                            bool trigger = false) {
        Engine::GameObject* go = Make(name);
        go->transform().SetPosition(centre);
        auto* box = go->AddComponent<Engine::BoxCollider>();
        box->SetSize(size);
        box->SetIsTrigger(trigger);
        return go;
    }
    DontGoThroughThings* guard = nullptr;
};

TEST_F(TunnellingGuardTest, AFastFallStopsOnAThinFloorWithTheSpeedCut) {
    Box("Floor", {0, 0, 0}, {40, 0.1f, 40});
    // The control body falls onto the same floor, 10 m to the side so that the two never touch.
    Engine::Rigidbody* free = Body({10, 20, 0}, {0, -60, 0}, false);
    Engine::Rigidbody* body = Body({0, 20, 0}, {0, -60, 0}, true);
    std::vector<float> speeds;
    for (int i = 0; i < 30; ++i) {
        Frame();
        speeds.push_back(body->Velocity().Magnitude());
    }
    // The step that meets the floor cuts the speed to 5 (gravity adds its step after).
    auto cut = std::find_if(speeds.begin(), speeds.end(), [](float v) { return v < 5.5f; });
    // Not the first sample, and not the end: the two checks together make both cut and cut - 1
    // readable below.
    ASSERT_NE(cut, speeds.begin());
    ASSERT_NE(cut, speeds.end());
    // The sample just before was still above 50, so the speed dropped at once and did not fade.
    EXPECT_GT(*(cut - 1), 50);
    EXPECT_LT(free->Position().y, -5) << "without the guard the body tunnels";
    EXPECT_GT(body->Position().y, 0.04f);
    EXPECT_LT(body->Position().y, 0.4f);
}

TEST_F(TunnellingGuardTest, ATriggerJustAboveAThinFloorDoesNotHideTheFloor) {
    Box("Floor", {0, 0, 0}, {40, 0.1f, 40});
    // The zone fills heights 0.1 to 0.5 and the floor's top is at 0.05, so anything looking down
    // from above meets the trigger first.
    auto* zone = Box("Zone", {0, 0.3f, 0}, {40, 0.4f, 40}, true)->AddComponent<EntryCounter>();
    Engine::Rigidbody* body = Body({0, 20, 0}, {0, -60, 0}, true);
    Frames(30);
    EXPECT_GT(body->Position().y, 0.04f);
    EXPECT_EQ(zone->entries, 1);
}

TEST_F(TunnellingGuardTest, NoRayIsCastWhileTheBodyIsOnTheGround) {
    Box("Wall", {0, 1, 5}, {80, 4, 0.1f});
    Engine::Rigidbody* body = Body({0, 0.5f, 0}, {0, 0, 150}, true, false);
    auto* controller = body->GetGameObject()->AddComponent<AnimationController>();
    controller->SetEnabled(false);
    controller->SetAnimOnGround(true);
    // Linked by hand, because the controller is added after the guard has already run a frame.
    guard->controller = controller;
    body->SetVelocity({0, 0, 150});
    Frames(3);
    // An airborne guard would have stopped the body at the wall.
    EXPECT_GT(body->Position().z, 6);
}

TEST_F(TunnellingGuardTest, TriggersOnTheWayHearOneEntryEach) {
    auto* thin = Box("Thin", {0, 1, 5}, {40, 4, 0.05f}, true)->AddComponent<EntryCounter>();
    auto* deep = Box("Deep", {0, 1, 15}, {40, 4, 3}, true)->AddComponent<EntryCounter>();
    Engine::Rigidbody* body = Body({0, 0, 0}, {0, 0, 60}, true, false);
    Frames(12);
    // The deep volume ends at z 16.5, so past 20 both have been crossed and the counts are final.
    ASSERT_GT(body->Position().z, 20);
    EXPECT_EQ(thin->entries, 1) << "crossed within one step: only the guard tells it";
    EXPECT_EQ(deep->entries, 1) << "a step ended inside: the engine told it already";
}

TEST_F(TunnellingGuardTest, LevelFlightIsNotStoppedByTheHerosOwnColliders) {
    Engine::Rigidbody* body = Body({0, 5, 0}, {0, 0, 30}, true, false);
    Engine::GameObject* sensor = Make("Sensor", &body->transform());
    auto* sphere = sensor->AddComponent<Engine::SphereCollider>();
    // Twice the capsule's radius, so the sensor sticks out around the body and lies in the way of
    // its own flight.
    sphere->SetRadius(0.6f);
    sphere->SetIsTrigger(true);
    Frames(15);
    // Without gravity nothing else changes the speed, so the tight tolerance catches even a slight
    // cut; the position check below catches a body held back with its speed kept.
    EXPECT_NEAR(body->Velocity().z, 30, 0.01f);
    EXPECT_GT(body->Position().z, 12);
}

}  // namespace
