#include "platform/audio.h"
#include "support/engine_fixture.h"

#include <gtest/gtest.h>

using namespace Engine;

namespace {

class AudioTest : public TestSupport::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        AudioRecorder::Clear();
        clip = AudioClip::Create("Shot", 1.0f);
        source = Make("Gun")->AddComponent<AudioSource>();
        source->SetClip(clip);
    }
    std::shared_ptr<AudioClip> clip;
    AudioSource* source = nullptr;
};

TEST_F(AudioTest, PlaysForTheClipLengthOnRealTime) {
    Time::SetTimeScale(0);  // paused game: the audio clock still runs
    source->Play();
    Frames(9, 0.1);
    EXPECT_TRUE(source->IsPlaying());
    EXPECT_NEAR(source->Time(), 0.9f, 1e-4f);
    Frames(2, 0.1);
    EXPECT_FALSE(source->IsPlaying());
    Time::SetTimeScale(1);
}

TEST_F(AudioTest, PitchLoopAndPosition) {
    struct Case {
        float pitch;
        bool loop;
        int frames;
        bool playing;
        float time;
    } cases[] = {{2, false, 4, true, 0.8f}, {2, false, 6, false, 1.0f}, {1, true, 13, true, 0.3f}};
    for (auto c : cases) {
        source->SetPitch(c.pitch);
        source->SetLoop(c.loop);
        source->Play();
        Frames(c.frames, 0.1);
        EXPECT_EQ(source->IsPlaying(), c.playing) << c.pitch << " " << c.loop;
        EXPECT_NEAR(source->Time(), c.time, 1e-4f) << c.pitch << " " << c.loop;
        source->Stop();
    }
}

TEST_F(AudioTest, ResumeFromAnOffsetAndRecordPlays) {
    source->Play();
    source->SetTime(0.7f);
    Frames(2, 0.1);
    EXPECT_TRUE(source->IsPlaying());
    Frames(2, 0.1);
    EXPECT_FALSE(source->IsPlaying());

    source->PlayOneShot(clip, 0.5f);
    AudioSource::PlayClipAtPoint(clip, {1, 2, 3}, 0.25f);
    ASSERT_EQ(AudioRecorder::Plays().size(), 3u);
    EXPECT_EQ(AudioRecorder::Plays()[2].clip, "Shot");
    EXPECT_EQ(AudioRecorder::Plays()[2].position, (Vector3{1, 2, 3}));
    EXPECT_FLOAT_EQ(AudioRecorder::Plays()[1].volume, 0.5f);
    EXPECT_FALSE(source->IsPlaying());  // a one-shot leaves the source's own state alone
}

}  // namespace
