/*
 * Checks small gameplay components, object helpers and a list wrapper by building tiny scenes,
 * stepping frames of a chosen length and reading the result. Timers and physics advance only
 * inside those frames, so the frame lengths decide the expected numbers. A component's Start also
 * runs in a frame, which is why the tether tests run one before they set velocities. The helper
 * functions are called directly and mostly act at once; destruction waits for the end of the
 * frame.
 */
#include "core/base_list_scriptable.h"
#include "core/gameplay_components.h"
#include "core/object_utils.h"
#include "platform/ads.h"
#include "platform/input.h"
#include "platform/physics.h"
#include "platform/rendering.h"
#include "services/files_ads_manager.h"
#include "support/engine_fixture.h"

#include <stdexcept>

using namespace Game::GlobalComponent;
using Engine::Vector3;

namespace {

class SmallComponentsTest : public TestSupport::EngineTest {};

// Both deactivate their object after a delay; the plain one notices a frame later.
TEST_F(SmallComponentsTest, TimedDisablesCountScaledFrameTime) {
    struct Case {
        const char* kind;
        int framesUntilOff;
    };
    // A 1 s delay at 0.25 s a frame is used up after four frames. The plain component needs a
    // fifth one to act on it.
    for (const Case& c : {Case{"TurnOffIn10sec", 4}, Case{"DelayedDisableObject", 5}}) {
        auto* go = Make(c.kind);
        if (std::string(c.kind) == "TurnOffIn10sec") {
            auto* t = go->AddComponent<TurnOffIn10sec>();
            EXPECT_EQ(t->timeDelay, 5.0f);
            t->timeDelay = 1;
            // Adding the component to an active object has already started the 5 s countdown, so
            // changing the field alone would come too late. The other component is restarted by
            // switching its object off and on.
            t->OnEnable();  // restart with the shorter delay
        } else {
            go->AddComponent<DelayedDisableObject>()->Delay = 1;
            go->SetActive(false);
            go->SetActive(true);
        }
        // Stopping one frame short and then running one more pins the exact frame. A timer that is
        // early fails the first check, and one that is late fails the second.
        Frames(c.framesUntilOff - 1, 0.25);
        EXPECT_TRUE(go->ActiveSelf()) << c.kind;
        Frame(0.25);
        EXPECT_FALSE(go->ActiveSelf()) << c.kind;
        // Each enable starts the countdown again.
        go->SetActive(true);
        Frames(c.framesUntilOff - 1, 0.25);
        EXPECT_TRUE(go->ActiveSelf()) << c.kind;
    }
}

TEST_F(SmallComponentsTest, TurnOffStopsWhilePaused) {
    auto* go = Make("Hint");
    go->AddComponent<TurnOffIn10sec>();
    Engine::Time::SetTimeScale(0);
    // This is 25 s of real time, five times the default delay, but the scaled time stays at 0.
    Frames(100, 0.25);
    EXPECT_TRUE(go->ActiveSelf());
}

TEST_F(SmallComponentsTest, RotateAddsAHundredDegreesPerSecondToY) {
    auto* go = Make("Coin");
    go->transform().SetEulerAngles({0, 10, 0});
    go->AddComponent<Rotate>();
    Frame(0.25);
    Frame(0.25);
    // 10 + 100 x 0.25 x 2 = 60 degrees, so the turn adds to the starting angle and follows the
    // frame time.
    EXPECT_NEAR(go->transform().EulerAngles().y, 60, 1e-3);
}

class TetherTest : public TestSupport::EngineTest {
protected:
    // Gravity is off so that a body moves only by the velocity a test gives it or by the tether.
    // The small collider keeps bodies 2 m apart from touching.
    Engine::Rigidbody* Body(Engine::GameObject* go) {
        auto* rb = go->AddComponent<Engine::Rigidbody>();
        rb->SetUseGravity(false);
        go->AddComponent<Engine::SphereCollider>()->SetRadius(0.1f);
        return rb;
    }
};

TEST_F(TetherTest, FastChildTakesTheMainVelocity) {
    auto* main = Make("Main");
    main->transform().SetPosition({50, 0, 0});
    Engine::Rigidbody* mainBody = Body(main);
    auto* parent = Make("Hook");
    auto* child = Make("Bag", &parent->transform());
    child->transform().SetLocalPosition({0, 0, 2});
    Engine::Rigidbody* body = Body(child);
    auto* tether = child->AddComponent<RigidBodySlowDown>();
    tether->MainRigidbody = mainBody;
    Frame(0.02);  // Start
    // Start measures the distance to the parent once, and the tether later judges the child by it.
    // The first frame must therefore run while the child is still at its resting place.
    EXPECT_FLOAT_EQ(tether->StartDistanceToParant, 2);

    mainBody->SetVelocity({1, 0, 0});
    // The child is 9 m/s faster than the main body. It moves just 0.2 m in the frame, well inside
    // the tether, so the change of velocity comes from the speed rule alone.
    body->SetVelocity({10, 0, 0});
    Frame(0.02);
    EXPECT_NEAR((body->Velocity() - mainBody->Velocity()).Magnitude(), 0, 1e-4);
}

TEST_F(TetherTest, StrayChildIsPutBackOnTheLineFromItsParent) {
    auto* parent = Make("Hook");
    auto* child = Make("Bag", &parent->transform());
    child->transform().SetLocalPosition({0, 0, 2});
    Engine::Rigidbody* body = Body(child);
    child->AddComponent<RigidBodySlowDown>();  // no main body: only the tether acts
    Frame(0.02);
    body->SetVelocity({0, 0, 20});
    // The child goes from 2 m to 4 m, and the limit is 3 m. It is put back at its starting
    // distance of 2 m, not at the limit.
    Frame(0.1);  // 2 m further out: past 1.5 x 2 m
    Vector3 p = child->transform().Position();
    EXPECT_NEAR(p.z, 2, 1e-3);
    EXPECT_NEAR(p.x, 0, 1e-4);
    // A body that had gone to sleep after the move would stop being simulated, so it must stay
    // awake.
    EXPECT_FALSE(body->IsSleeping());
}

// The counterpart of the two tests above. The speed difference is 2 m/s and the child drifts 0.2 m
// sideways, about 2.01 m from its parent, so neither rule applies and the velocity is unchanged.
TEST_F(TetherTest, SlowChildNearItsParentIsLeftAlone) {
    auto* main = Make("Main");
    Engine::Rigidbody* mainBody = Body(main);
    auto* parent = Make("Hook");
    parent->transform().SetPosition({0, 0, 50});
    auto* child = Make("Bag", &parent->transform());
    child->transform().SetLocalPosition({0, 0, 2});
    Engine::Rigidbody* body = Body(child);
    child->AddComponent<RigidBodySlowDown>()->MainRigidbody = mainBody;
    Frame(0.02);
    body->SetVelocity({2, 0, 0});
    Frame(0.1);
    EXPECT_NEAR(body->Velocity().x, 2, 1e-4);
}

TEST_F(SmallComponentsTest, BannerProbeHidesTheBannerWhenAManagerExists) {
    auto* probe = Make("Probe");
    probe->AddComponent<OnEnaleObject>();
    // The probe acts when it is switched off. Without a manager it must skip the advert call,
    // which the journal count of 0 confirms.
    probe->SetActive(false);  // no advert manager: only the log line
    EXPECT_TRUE(Log().Contains(Engine::LogLevel::Info, "Disabled: Probe"));
    EXPECT_EQ(Engine::Ads::Shared().Journal().Count("HideBanner"), 0u);

    Make("Ads")->AddComponent<FilesAdsManager>();
    probe->SetActive(true);
    // The full round of enabling and disabling hides the banner once, not twice.
    probe->SetActive(false);
    EXPECT_EQ(Engine::Ads::Shared().Journal().Count("HideBanner"), 1u);
}

// ---------------------------------------------------------------- object utilities

class ObjectUtilsTest : public TestSupport::EngineTest {};

TEST_F(ObjectUtilsTest, ComponentLookupOnMissingObjects) {
    EXPECT_EQ(ExtensionMethods::MyGetComponent<Engine::Renderer>(nullptr), nullptr);
    auto* go = Make("Empty");
    EXPECT_EQ(ExtensionMethods::MyGetComponent<Engine::Renderer>(go), nullptr);
    auto* r = go->AddComponent<Engine::Renderer>();
    EXPECT_EQ(ExtensionMethods::MyGetComponent<Engine::Renderer>(go), r);
}

// A mask of -1 has all 32 bits set, so layer 31, the sign bit, is in it. Layers 32 and -1 lie
// outside the 32 bits; shifting by them is undefined in C++, so they have to be rejected before
// the shift.
TEST_F(ObjectUtilsTest, LayerInMask) {
    struct Case {
        int mask, layer;
        bool in;
    };
    const Case cases[] = {{0b100, 2, true}, {0b100, 3, false}, {-1, 31, true},
                          {0, 0, false},    {-1, 32, false},   {-1, -1, false}};
    for (const Case& c : cases)
        EXPECT_EQ(ExtensionMethods::LayerInMask(c.mask, c.layer), c.in) << c.mask << " " << c.layer;
}

TEST_F(ObjectUtilsTest, DestroyChildrensDetachesAtOnceAndDestroysAtTheEndOfTheFrame) {
    auto* root = Make("Root");
    // The Refs turn false once their object is destroyed, so they can be tested afterwards where a
    // raw pointer would dangle.
    Engine::Ref<Engine::GameObject> a = Make("A", &root->transform());
    Engine::Ref<Engine::GameObject> b = Make("B", &root->transform());
    Make("Grandchild", &b->transform());
    ExtensionMethods::DestroyChildrens(root->transform());
    // Two children are used because detaching changes the list being walked. Skipping one would
    // leave a count of 1.
    EXPECT_EQ(root->transform().ChildCount(), 0);
    EXPECT_TRUE(a);
    Frame();
    EXPECT_FALSE(a);
    EXPECT_FALSE(b);
}

TEST_F(ObjectUtilsTest, CopyTransformsMatchesChildrenByIndexThenByName) {
    auto* model = Make("Model");
    auto* mWheel = Make("Wheel", &model->transform());
    auto* mDoor = Make("Door", &model->transform());
    auto* mHinge = Make("Hinge", &mDoor->transform());
    Make("Spoiler", &model->transform());  // no counterpart: skipped
    model->transform().SetLocalPosition({1, 2, 3});
    mWheel->transform().SetLocalPosition({4, 0, 0});
    mDoor->transform().SetLocalRotation(Engine::Quaternion::Euler({0, 90, 0}));
    mHinge->transform().SetLocalScale({2, 2, 2});

    auto* subject = Make("Subject");
    // At index 0 the model has Wheel and the subject has Door, so the names disagree and the
    // lookup goes by name. Copying by index alone would give the door the wheel's position. Hinge
    // is at index 0 on both sides and matches directly.
    auto* sDoor = Make("Door", &subject->transform());  // index 0, but named like the model's index 1
    auto* sHinge = Make("Hinge", &sDoor->transform());
    auto* sWheel = Make("Wheel", &subject->transform());
    Utils::CopyTransforms(model->transform(), subject->transform());

    EXPECT_EQ(subject->transform().LocalPosition(), Vector3(1, 2, 3));
    EXPECT_EQ(sWheel->transform().LocalPosition(), Vector3(4, 0, 0));
    EXPECT_NEAR(sDoor->transform().LocalEulerAngles().y, 90, 1e-3);
    EXPECT_EQ(sHinge->transform().LocalScale(), Vector3(2, 2, 2));
    // Copying adds no objects: Spoiler exists only in the model, and the subject still has two
    // children.
    EXPECT_EQ(subject->transform().ChildCount(), 2);
}

TEST_F(ObjectUtilsTest, VisibilityCollidersAndActivity) {
    auto* root = Make("Car");
    auto* body = Make("Body", &root->transform());
    auto* hidden = Make("Hidden", &root->transform());
    auto* r1 = body->AddComponent<Engine::Renderer>();
    auto* r2 = hidden->AddComponent<Engine::Renderer>();
    auto* col = body->AddComponent<Engine::BoxCollider>();
    hidden->SetActive(false);

    // The last argument decides whether inactive objects are included. With false, the renderer on
    // the inactive child keeps its state; the second call reaches it.
    Compatibility::SetVisible(root, false, false);
    EXPECT_FALSE(r1->Enabled());
    EXPECT_TRUE(r2->Enabled());
    Compatibility::SetVisible(root, false, true);
    EXPECT_FALSE(r2->Enabled());
    Compatibility::EnableCollider(root, false);
    EXPECT_FALSE(col->Enabled());

    EXPECT_FALSE(Compatibility::IsActive(nullptr));
    EXPECT_FALSE(Compatibility::IsActive(hidden));
    Compatibility::SetActive(root, false);
    // The hidden child was switched off on its own, so activating just the root would leave it
    // inactive. The recursive call switches it on as well.
    Compatibility::SetActiveRecursively(root, true);
    EXPECT_TRUE(Compatibility::IsActive(hidden));
    EXPECT_TRUE(Compatibility::IsActive(body));

    Compatibility::LockCursor(true);
    EXPECT_TRUE(Compatibility::IsCursorLocked());
    Compatibility::LockCursor(false);
    EXPECT_FALSE(Compatibility::IsCursorLocked());
}

// An empty derived type is enough, since the indexer and the count come from the base template.
struct IconList : BaseListScriptable<int> {};

TEST(BaseListScriptable, IndexerAndCount) {
    IconList list;
    list.m_Details = {7, 8};
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list[1], 8);
    // With two items, index 2 is the first one past the end. A negative index throws as well and
    // does not read before the list.
    EXPECT_THROW(list[2], std::out_of_range);
    EXPECT_THROW(list[-1], std::out_of_range);
}

}  // namespace
