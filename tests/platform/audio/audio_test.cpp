/*
 * Checks audio playback through its effects: simulated frames move a source's clock, whose state
 * is read back, and plays are read from AudioRecorder with their clip, position and final volume.
 * The fixture gives each test a source with a one-second clip and an empty record, which the exact
 * entry counts rely on. Distance fading is tried first as a pure function and then through
 * recorded volumes. A second fixture writes a content folder to show where clip lengths come from.
 */
#include "platform/audio.h"
#include "support/engine_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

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
    // Two frames rather than one: 1.1 s lies clearly past the end, where exactly 1.0 s would hang
    // on rounding.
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
    // Position is real time multiplied by pitch. At pitch 2, four frames give 0.4 * 2 = 0.8 s; six
    // would give 1.2 s, so the source stops and reports the clip's end, 1.0. Looping at pitch 1,
    // thirteen frames give 1.3 s, which wraps to 0.3.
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
    // From 0.7 s, two frames reach 0.9 s, still inside the clip; the next two reach 1.1 s and end
    // it.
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

TEST(AudioRolloffTest, GainBetweenMinAndMaxDistance) {
    struct Case {
        AudioRolloffMode mode;
        float min, max, distance, gain;
    } cases[] = {
        {AudioRolloffMode::Logarithmic, 1, 500, 0.5f, 1},
        {AudioRolloffMode::Logarithmic, 1, 500, 1, 1},
        {AudioRolloffMode::Logarithmic, 1, 500, 4, 0.25f},
        {AudioRolloffMode::Logarithmic, 2, 10, 20, 0.2f},
        {AudioRolloffMode::Linear, 2, 10, 1, 1},
        {AudioRolloffMode::Linear, 2, 10, 6, 0.5f},
        {AudioRolloffMode::Linear, 2, 10, 10, 0},
        {AudioRolloffMode::Linear, 2, 10, 30, 0},
        {AudioRolloffMode::Linear, 5, 5, 6, 0},
    };
    // Logarithmic gain is min / distance, held at 1 inside min and no longer falling past max: 2,
    // 10, 20 gives 2 / 10 = 0.2. Linear gain is (max - distance) / (max - min), so 2, 10, 6 gives
    // 4 / 8 = 0.5. With min equal to max that divisor is 0, and a distance beyond both must still
    // give 0.
    for (auto c : cases)
        EXPECT_FLOAT_EQ(AudioSource::Rolloff(c.mode, c.min, c.max, c.distance), c.gain)
            << int(c.mode) << " " << c.min << " " << c.max << " " << c.distance;
}

TEST_F(AudioTest, PositionalPlaysFadeWithDistanceToTheListener) {
    source->SetSpatialBlend(1);
    source->SetRolloffMode(AudioRolloffMode::Linear);
    source->SetMinDistance(2);
    source->SetMaxDistance(10);
    source->transform().SetPosition({6, 0, 0});
    source->Play();  // no listener: as loud as set
    Make("Ears")->AddComponent<AudioListener>();
    source->Play();
    source->PlayOneShot(clip, 0.5f);
    source->SetSpatialBlend(0.5f);
    source->Play();
    source->SetSpatialBlend(0);
    source->Play();
    AudioSource::PlayClipAtPoint(clip, {0, 0, 4}, 0.8f);
    auto& plays = AudioRecorder::Plays();
    ASSERT_EQ(plays.size(), 6u);
    // At 6 m the linear gain is 0.5. The one-shot's own 0.5 brings it to 0.25; a blend of 0.5 lies
    // halfway between 1 and 0.5, giving 0.75; a blend of 0 ignores distance. The play at a point
    // does not take the source's linear settings: 4 m away it gets 1 / 4 * 0.8 = 0.2.
    const float expected[] = {1, 0.5f, 0.25f, 0.75f, 1, 0.2f};
    for (size_t i = 0; i < plays.size(); ++i) EXPECT_FLOAT_EQ(plays[i].volume, expected[i]) << i;
}

// The listener turns off or goes: the next enabled one hears, and with none the
// sound plays as loud as set.
TEST_F(AudioTest, TheHeardListenerFollowsListenersTurningOnAndOff) {
    source->SetSpatialBlend(1);
    source->SetRolloffMode(AudioRolloffMode::Linear);
    source->SetMinDistance(2);
    source->SetMaxDistance(10);
    source->transform().SetPosition({6, 0, 0});
    auto* near = Make("Near")->AddComponent<AudioListener>();
    GameObject* far = Make("Far");
    far->transform().SetPosition({-4, 0, 0});
    far->AddComponent<AudioListener>();
    source->Play();  // near: 6 m
    near->SetEnabled(false);
    source->Play();  // far: 10 m
    near->SetEnabled(true);
    source->Play();  // still far: it was enabled first
    DestroyImmediate(far);
    source->Play();  // near again
    near->gameObject().SetActive(false);
    source->Play();  // none
    auto& plays = AudioRecorder::Plays();
    ASSERT_EQ(plays.size(), 5u);
    // Near is 6 m from the source, for a gain of (10 - 6) / 8 = 0.5. Far is 10 m away, the maximum
    // distance, so its plays are silent but still recorded.
    const float expected[] = {0.5f, 0, 0, 0.5f, 1};
    for (size_t i = 0; i < plays.size(); ++i) EXPECT_FLOAT_EQ(plays[i].volume, expected[i]) << i;
}

class AudioContentTest : public TestSupport::EngineTest {
protected:
    RuntimeSettings Settings() const override {
        namespace fs = std::filesystem;
        fs::path root = fs::path(DataFolder()) / "audio_content";
        fs::create_directories(root / "settings");
        // Each stream is a temporary that closes at the end of its statement, so both files are
        // complete before the folder is handed out.
        std::ofstream(root / "settings" / "world.json") << "{}";
        std::ofstream(root / "audio_clips.json") << R"({"Gunshot": 0.4, "RadioSong": 180, "Broken": "long"})";
        RuntimeSettings s;
        s.contentFolder = root.string();
        return s;
    }
};

TEST_F(AudioContentTest, ClipLengthsComeFromTheContentTable) {
    // The table gives this clip 180 s, so the length of 5 below can only come from this call.
    AudioClip::Create("RadioSong", 5);  // a clip made in code wins
    auto shot = AudioClip::Find("Gunshot");
    ASSERT_NE(shot, nullptr);
    EXPECT_FLOAT_EQ(shot->length, 0.4f);
    EXPECT_EQ(AudioClip::Find("Gunshot"), shot);
    EXPECT_FLOAT_EQ(AudioClip::Find("RadioSong")->length, 5);
    EXPECT_EQ(AudioClip::Find("Broken"), nullptr);  // skipped with a warning
    EXPECT_EQ(AudioClip::Find("Nope"), nullptr);
}

}  // namespace

namespace {

// A long run of plays keeps the most recent ones in order, never more than
// the room, so that a run of any length cannot grow the record.
TEST_F(AudioTest, TheRecordKeepsTheMostRecentPlaysInItsRoom) {
    auto longName = AudioClip::Create("AVeryLongClipNameBeyondInlineStorage", 1.0f);
    source->SetClip(longName);
    const size_t total = AudioRecorder::Capacity * 3 + 7;
    // Names alternate, odd plays being "Shot", so a single entry lost in the middle would put two
    // equal names side by side.
    for (size_t i = 0; i < total; ++i) source->PlayOneShot(i % 2 ? clip : longName, 1);
    const auto& plays = AudioRecorder::Plays();
    ASSERT_LE(plays.size(), AudioRecorder::Capacity);
    // Old plays may be dropped in batches, so the size is bounded on both sides instead of being
    // fixed.
    ASSERT_GE(plays.size(), AudioRecorder::Capacity / 2);
    EXPECT_EQ(plays.back().clip, (total - 1) % 2 ? "Shot" : "AVeryLongClipNameBeyondInlineStorage");
    for (size_t i = 1; i < plays.size(); ++i) EXPECT_NE(plays[i].clip, plays[i - 1].clip);
    EXPECT_EQ(plays.capacity(), AudioRecorder::Capacity);
    AudioRecorder::Clear();
    EXPECT_TRUE(AudioRecorder::Plays().empty());
}

}  // namespace
