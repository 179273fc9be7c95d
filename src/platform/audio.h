// Audio as a recorder: sources, clips with lengths, one-shots and positional
// plays keep the state the game reads (is-playing, position) on the audio
// clock, which is real (unscaled) time, and record every play for tests.
// Nothing is heard. Clip lengths come from content/audio_clips.json (clip
// name to seconds; docs/content.md).
#pragma once

#include "platform/engine.h"

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

struct AudioClip {
    std::string name;
    float length = 0;  // seconds

    // A clip of the content's table (loaded once per runtime); a clip made in
    // code under the name wins. Null, with a warning, when unknown.
    static std::shared_ptr<AudioClip> Find(std::string_view name);
    static std::shared_ptr<AudioClip> Create(std::string name, float length);
};

// The audio clock: real seconds since start, unaffected by the time scale.
struct AudioSettings {
    static double DspTime();
};

struct AudioPlay {
    std::string clip;
    Vector3 position;
    float volume = 1;
    double time = 0;  // audio clock at the start
};

// The plays of the run, in order: the most recent Capacity of them. The
// room is taken once; when it is full the older half is dropped, and the
// names of dropped plays keep their storage for the next ones, so a steady
// stream of plays allocates nothing.
struct AudioRecorder {
    static constexpr size_t Capacity = 4096;
    static const std::vector<AudioPlay>& Plays();
    static void Clear();
    static void Record(std::string_view clip, Vector3 position, float volume, double time);
};

// How a positional sound fades with distance from the listener: full within
// the minimum distance; beyond it min/distance (logarithmic) or a straight
// line to silence at the maximum distance (linear). Logarithmic roll-off stops
// falling at the maximum distance.
enum class AudioRolloffMode { Logarithmic, Linear };

class AudioListener : public Component {
public:
    const char* KindName() const override { return "AudioListener"; }
    static float Volume() { return volume_; }
    static void SetVolume(float v) { volume_ = v; }
    static bool Paused() { return paused_; }
    static void SetPaused(bool p) { paused_ = p; }
    ~AudioListener() override { std::erase(enabled_, this); }
    void OnEnable() override;
    void OnDisable() override;
    // The listener a sound is heard by: the first enabled of those active, in
    // the order they were enabled. Kept as they turn on and off, so that a
    // played sound does not search the scene.
    static AudioListener* Current();
    static void ForgetAll() { enabled_.clear(); }

private:
    static inline std::vector<AudioListener*> enabled_;
    static inline float volume_ = 1;
    static inline bool paused_ = false;
};

class AudioSource : public Component {
public:
    const char* KindName() const override { return "AudioSource"; }
    void Fields(FieldVisitor& v) override;
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

    const std::shared_ptr<AudioClip>& Clip() const { return clip_; }
    void SetClip(std::shared_ptr<AudioClip> clip);
    float Volume() const { return volume_; }
    void SetVolume(float v) { volume_ = v < 0 ? 0 : (v > 1 ? 1 : v); }
    float Pitch() const { return pitch_; }
    void SetPitch(float p) { pitch_ = p; }
    bool Loop() const { return loop_; }
    void SetLoop(bool l);
    bool PlayOnAwake() const { return playOnAwake_; }
    void SetPlayOnAwake(bool v) { playOnAwake_ = v; }
    float SpatialBlend() const { return spatialBlend_; }
    void SetSpatialBlend(float v) { spatialBlend_ = v; }
    float MaxDistance() const { return maxDistance_; }
    void SetMaxDistance(float v) { maxDistance_ = v; }
    float MinDistance() const { return minDistance_; }
    void SetMinDistance(float v) { minDistance_ = v; }
    AudioRolloffMode RolloffMode() const { return rolloff_; }
    void SetRolloffMode(AudioRolloffMode m) { rolloff_ = m; }
    bool Mute() const { return mute_; }
    void SetMute(bool m) { mute_ = m; }

    void Play();
    void PlayDelayed(float seconds);
    void PlayScheduled(double dspTime);
    void Stop();
    void Pause();
    void UnPause();
    // Plays the clip over whatever plays now without changing the source's clip.
    void PlayOneShot(const std::shared_ptr<AudioClip>& clip, float volumeScale = 1);
    // A non-looping source plays until its clip's length has passed on the
    // audio clock (scaled by pitch); a looping one until stopped.
    bool IsPlaying() const;
    // Playback position in seconds within the clip.
    float Time() const;
    void SetTime(float seconds);

    // A one-shot at a point in the world, from a temporary fully positional
    // source with logarithmic roll-off between 1 and 500 metres.
    static void PlayClipAtPoint(const std::shared_ptr<AudioClip>& clip, Vector3 position, float volume = 1);

    // The gain of a positional sound at a distance, 0 to 1.
    static float Rolloff(AudioRolloffMode mode, float minDistance, float maxDistance, float distance);

private:
    // The volume a play at the source's position is recorded with: faded by
    // the distance to the first enabled listener as far as the source is
    // positional (unchanged without a listener).
    float HeardVolume(float volume) const;
    double Elapsed() const;  // clip seconds since the start offset
    std::string clipName_;
    std::shared_ptr<AudioClip> clip_;
    float volume_ = 1, pitch_ = 1;
    bool loop_ = false, playOnAwake_ = false, mute_ = false;
    float spatialBlend_ = 0, minDistance_ = 1, maxDistance_ = 500;
    AudioRolloffMode rolloff_ = AudioRolloffMode::Logarithmic;
    bool started_ = false;  // Play called and not stopped
    double startDsp_ = 0;   // audio clock when the offset was taken
    double offset_ = 0;     // clip seconds at startDsp_
    bool paused_ = false;
    double pausedAt_ = 0;
};

}  // namespace Engine
