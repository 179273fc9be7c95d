// The robot's set-up and tear-down: what Init shows, hides and reads once,
// and what DeInit stops.
#include "vehicles/transformer.h"

#include "platform/log.h"
#include "player/hit_entity.h"
#include "support/engine_fixture.h"

namespace {

using Engine::Vector3;

// Builds a robot with a model, a folding model and a box, and lets its first frame run Init. The
// tests then call Init and DeInit directly and compare the parts and the stored box design.
class TransformerTest : public TestSupport::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        robot = Make("Robot");
        // Inactive until the parts are assigned and the box has its size, because the first Init
        // reads them.
        robot->SetActive(false);
        robot->AddComponent<Engine::Rigidbody>();
        owner = robot->AddComponent<HitEntity>();
        model = Make("RobotModel", &robot->transform());
        folding = Make("Folding", &robot->transform());
        foldingAnimator = folding->AddComponent<Engine::Animator>();
        Engine::GameObject* box = Make("TransformationCollider", &robot->transform());
        collider = box->AddComponent<Engine::BoxCollider>();
        collider->SetSize(DesignedSize);
        collider->SetCenter(DesignedCenter);
        transformer = robot->AddComponent<Transformer>();
        transformer->robotModel = model;
        transformer->transformationModel = folding;
        transformer->transformationCollider = collider;
        // Turns on the log line that InitLines counts, the tests' measure of how often Init really
        // ran.
        transformer->DebugLog = true;
        robot->SetActive(true);
        Frame();
    }
    size_t InitLines() {
        size_t n = 0;
        for (const auto& e : Log().Entries())
            if (e.text == "Заинициэйтился") ++n;
        return n;
    }

    // Neither value is zero, so the stored design cannot be mistaken for the emptied box.
    static constexpr Vector3 DesignedSize{2, 1.5f, 4};
    static constexpr Vector3 DesignedCenter{0, 0.75f, 0.5f};
    Engine::GameObject *robot = nullptr, *model = nullptr, *folding = nullptr;
    Engine::Animator* foldingAnimator = nullptr;
    Engine::BoxCollider* collider = nullptr;
    HitEntity* owner = nullptr;
    Transformer* transformer = nullptr;
};

TEST_F(TransformerTest, StartSetsTheRobotUp) {
    EXPECT_TRUE(transformer->inited);
    EXPECT_EQ(transformer->currentForm, TransformerForm::Robot);
    EXPECT_TRUE(model->ActiveSelf());
    EXPECT_FALSE(folding->ActiveSelf());
    EXPECT_FALSE(collider->gameObject().ActiveSelf());
    // Init empties the box itself and keeps its design in trColSize and trColCenter, checked next.
    EXPECT_EQ(collider->Size(), Vector3());
    EXPECT_EQ(transformer->trColSize, DesignedSize);
    EXPECT_EQ(transformer->trColCenter, DesignedCenter);
    EXPECT_EQ(transformer->owner.Get(), owner);
    EXPECT_EQ(transformer->transformAnimator.Get(), foldingAnimator);
    EXPECT_EQ(transformer->rb.Get(), robot->GetComponent<Engine::Rigidbody>());
    EXPECT_EQ(InitLines(), 1u);
}

TEST_F(TransformerTest, InitRunsOnceUntilDeInit) {
    // The model and form are set to what Init would not leave behind, so a second run that did any
    // work would show.
    model->SetActive(false);
    transformer->currentForm = TransformerForm::Car;
    transformer->Init(TransformerForm::Robot);
    EXPECT_EQ(transformer->currentForm, TransformerForm::Car) << "a second Init does nothing";
    EXPECT_FALSE(model->ActiveSelf());
    EXPECT_EQ(InitLines(), 1u);

    transformer->DeInit();
    EXPECT_FALSE(transformer->inited);
    // DeInit cleared the inited flag, so this call does its work again. The robot model is shown
    // for the Car form too.
    transformer->Init(TransformerForm::Car);
    EXPECT_TRUE(transformer->inited);
    EXPECT_EQ(transformer->currentForm, TransformerForm::Car);
    EXPECT_TRUE(model->ActiveSelf());
    EXPECT_EQ(InitLines(), 2u);
    // The box was emptied by the first Init: its design must survive.
    EXPECT_EQ(transformer->trColSize, DesignedSize);
    EXPECT_EQ(transformer->trColCenter, DesignedCenter);
}

TEST_F(TransformerTest, DeInitStopsTheTransformationAndHidesItsParts) {
    int ticks = 0;
    // The counter is passed as an argument and not captured: the lambda object is gone after this
    // statement, while the suspended coroutine goes on using its parameters.
    transformer->StartRoutine([](int& n) -> Engine::Routine {
        for (;;) {
            ++n;
            co_await Engine::NextFrame();
        }
    }(ticks));
    transformer->transformating = true;
    folding->SetActive(true);
    collider->gameObject().SetActive(true);
    Frames(2);
    int before = ticks;
    // Without this check a routine that never ran would also pass the comparison after DeInit.
    ASSERT_GT(before, 0);

    transformer->DeInit();
    Frames(3);
    // Three more frames without a tick show that DeInit ended the routine and did not just clear
    // the flag.
    EXPECT_EQ(ticks, before);
    EXPECT_FALSE(transformer->transformating);
    EXPECT_FALSE(folding->ActiveSelf());
    EXPECT_FALSE(collider->gameObject().ActiveSelf());
    EXPECT_FALSE(transformer->inited);
}

}  // namespace
