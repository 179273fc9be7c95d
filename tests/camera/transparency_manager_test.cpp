// See-through occluders: the fade out of sight and back, shared materials,
// and the alpha given back when the manager or the object goes.
#include "camera_rig.h"

#include "camera/transparency_manager.h"

using namespace Engine;
using namespace Game::Character;
using CameraTests::RigTest;

namespace {

constexpr double Dt = 1.0 / 30;

class TransparencyTest : public RigTest {
protected:
    void SetUp() override {
        RigTest::SetUp();
        fader = TransparencyManager::Instance();
    }
    static float Alpha(const GameObject* o) { return TransparencyManager::GetAlpha(o); }
    // The alphas a lone object on its own material shows, frame by frame, when
    // reported in the first `reported` frames.
    std::vector<float> LoneFade(int reported, int frames) {
        GameObject* lone = SeeThroughBox("Lone", {50, 0, 0}, Vector3::One());
        std::vector<float> out;
        for (int i = 0; i < frames; ++i) {
            if (i < reported) fader->UpdateObject(lone);
            Frame(Dt);
            out.push_back(Alpha(lone));
        }
        DestroyImmediate(lone);
        Frame(Dt);
        return out;
    }
    TransparencyManager* fader = nullptr;
};

TEST_F(TransparencyTest, AReportedOccluderFadesForATenthOfASecondThenBackToExactlyItsAlpha) {
    EXPECT_EQ(fader->GetGameObject()->Name(), "TransparencyManager");
    GameObject* box = SeeThroughBox("Box", {}, Vector3::One());
    fader->UpdateObject(box);
    Frames(2, Dt);  // within 0.1 s of the report: still in the way
    EXPECT_LT(Alpha(box), 1);
    EXPECT_GT(Alpha(box), 0.5f);
    EXPECT_TRUE(fader->Find(box)->state.fadeIn);
    Frames(2, Dt);
    EXPECT_FALSE(fader->Find(box)->state.fadeIn);
    int frames = 0;
    while (fader->Find(box) && frames < 300) {
        Frame(Dt);
        ++frames;
    }
    EXPECT_EQ(fader->Find(box), nullptr);
    EXPECT_EQ(Alpha(box), 1.0f);  // exactly, not 0.999999881
    EXPECT_LT(frames, 60);
    // A report during the fade back turns it toward transparency again, keeping the unfaded alpha.
    fader->UpdateObject(box);
    Frames(8, Dt);
    float faded = Alpha(box);
    fader->UpdateObject(box);
    Frame(Dt);
    EXPECT_LT(Alpha(box), faded);
    EXPECT_FLOAT_EQ(fader->Find(box)->state.originalAlpha, 1);
}

TEST_F(TransparencyTest, EachObjectFadesAtItsOwnPace) {
    const std::vector<float> lone = LoneFade(2, 12);
    // One object fading in while another fades back must not disturb it.
    GameObject* a = SeeThroughBox("A", {}, Vector3::One());
    GameObject* b = SeeThroughBox("B", {5, 0, 0}, Vector3::One());
    fader->UpdateObject(b);
    Frames(6, Dt);  // b is on its way back
    for (int i = 0; i < 12; ++i) {
        if (i < 2) fader->UpdateObject(a);
        Frame(Dt);
        EXPECT_FLOAT_EQ(Alpha(a), lone[size_t(i)]) << i;
    }
}

TEST_F(TransparencyTest, ObjectsOnOneMaterialMoveItOnceAFrameAndNeverKeepItFaded) {
    const std::vector<float> lone = LoneFade(6, 90);
    auto glass = std::make_shared<Material>(Shader::Find("Standard"));
    GameObject* a = SeeThroughBox("A", {}, Vector3::One(), glass);
    GameObject* b = SeeThroughBox("B", {5, 0, 0}, Vector3::One(), glass);
    for (int i = 0; i < 90; ++i) {
        if (i < 6) fader->UpdateObject(a);
        if (i >= 2 && i < 6) fader->UpdateObject(b);  // reported mid-fade
        Frame(Dt);
        if (i == 2) {
            EXPECT_LT(Alpha(b), 1);
            EXPECT_FLOAT_EQ(fader->Find(b)->state.originalAlpha, 1);  // not the faded alpha
        }
        EXPECT_FLOAT_EQ(glass->GetColor().a, lone[size_t(i)]) << i;  // moved once, as for one object
    }
    EXPECT_EQ(glass->GetColor().a, 1.0f);
    EXPECT_TRUE(fader->Objects().empty());
}

TEST_F(TransparencyTest, TheAlphaComesBackWhenTheManagerOrTheObjectGoes) {
    GameObject* a = SeeThroughBox("A", {}, Vector3::One());
    fader->UpdateObject(a);
    Frames(2, Dt);
    ASSERT_LT(Alpha(a), 1);
    DestroyImmediate(fader->GetGameObject());  // the scene unloads mid-fade
    EXPECT_EQ(Alpha(a), 1.0f);

    fader = TransparencyManager::Instance();
    auto shared = std::make_shared<Material>(Shader::Find("Standard"));
    GameObject* gone = SeeThroughBox("Gone", {}, Vector3::One(), shared);
    fader->UpdateObject(gone);
    Frames(2, Dt);
    DestroyImmediate(gone);
    Frame(Dt);
    EXPECT_EQ(shared->GetColor().a, 1.0f);
    EXPECT_TRUE(fader->Objects().empty());

    GameObject* b = SeeThroughBox("B", {}, Vector3::One());
    fader->UpdateObject(b);
    Frames(2, Dt);
    Rt().QuitApplication();
    EXPECT_EQ(Alpha(b), 1.0f);
}

TEST_F(TransparencyTest, NoRendererMeansAlphaOneAndTwoFinishersLeaveInSuccessiveFrames) {
    GameObject* bare = StaticBox("Bare", {}, Vector3::One());
    EXPECT_EQ(Alpha(bare), 1);
    TransparencyManager::SetAlpha(bare, 0.2f);  // nothing to write
    EXPECT_EQ(Alpha(bare), 1);

    GameObject* a = SeeThroughBox("A", {}, Vector3::One());
    GameObject* b = SeeThroughBox("B", {5, 0, 0}, Vector3::One());
    fader->UpdateObject(a);
    fader->UpdateObject(b);
    int frames = 0;
    while (fader->Objects().size() == 2 && frames++ < 300) Frame(Dt);
    ASSERT_EQ(fader->Objects().size(), 1u);
    EXPECT_EQ(fader->Objects()[0].object.Get(), b);
    Frame(Dt);
    EXPECT_TRUE(fader->Objects().empty());
    EXPECT_EQ(Alpha(b), 1.0f);
}

}  // namespace
