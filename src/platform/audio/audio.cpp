/*
 * Works out playback from the audio clock instead of from sound output. A source stores a clock
 * reading and an offset into its clip, and Elapsed derives the position from them when asked, so
 * nothing has to be updated per frame. Plays and one-shots pass through the listener's distance
 * fade and then to AudioRecorder::Record, which shares one AudioState with the clip table. Enabled
 * listeners are held apart from that state, in a static list whose first entry does the hearing. A
 * runtime reset hook clears both.
 */
#include "platform/audio.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <unordered_map>

namespace Engine {

namespace {

struct AudioState {
    std::unordered_map<std::string, std::shared_ptr<AudioClip>> clips;
    bool tableLoaded = false;
    std::vector<AudioPlay> plays;
    // Names of dropped plays, their storage kept for the next plays.
    std::vector<std::string> spareNames;
};

// Built on first use, so code that runs during static initialisation can call it whatever the
// order of the source files.
AudioState& State() {
    static AudioState s;
    return s;
}

// Registered at start-up, so that a listener volume set before any clip was
// looked up is reset too.
const bool resetRegistered = (Runtime::AddResetHook([] {
                                  // Clears tableLoaded along with the clips, so the next Find
                                  // reads the table again. Sources that still hold a clip keep it
                                  // through their own pointer.
                                  State() = AudioState{};
                                  AudioListener::SetVolume(1);
                                  AudioListener::SetPaused(false);
                                  AudioListener::ForgetAll();
                              }),
                              true);

void LoadTable() {
    auto& s = State();
    if (s.tableLoaded) return;
    // Set before the early exits, so a missing folder or file is tried once and not on each
    // lookup.
    s.tableLoaded = true;
    if (!Runtime::Exists()) return;
    const std::string& folder = Runtime::Current().Settings().contentFolder;
    if (folder.empty()) return;
    std::ifstream in(folder + "/audio_clips.json", std::ios::binary);
    if (!in) return;
    std::stringstream text;
    text << in.rdbuf();
    Json::Value doc = Json::Parse(text.str(), "audio_clips.json");
    for (auto& [name, v] : doc.items()) {
        if (!v.is_number() || !(v.get<double>() >= 0)) {
            Debug::LogWarning("audio_clips.json: clip \"" + name + "\" needs a length in seconds");
            continue;
        }
        // A clip already made by Create under this name stays, since the table may be read after
        // it.
        if (!s.clips.count(name)) s.clips[name] = std::make_shared<AudioClip>(AudioClip{name, v.get<float>()});
    }
}

}  // namespace

std::shared_ptr<AudioClip> AudioClip::Find(std::string_view name) {
    LoadTable();
    auto& clips = State().clips;
    auto it = clips.find(std::string(name));
    if (it != clips.end()) return it->second;
    Debug::LogWarning("audio clip \"" + std::string(name) + "\" not found");
    return nullptr;
}

std::shared_ptr<AudioClip> AudioClip::Create(std::string name, float length) {
    auto c = std::make_shared<AudioClip>(AudioClip{name, length});
    // Replaces an earlier clip of the same name for later lookups; sources holding the old one
    // keep it.
    State().clips[name] = c;
    return c;
}

double AudioSettings::DspTime() { return Engine::Time::RealtimeSinceStartupAsDouble(); }

namespace {
// Moves the names of plays [from, end) to the spares and drops those plays.
void DropFrom(AudioState& s, size_t from) {
    for (size_t i = from; i < s.plays.size(); ++i) s.spareNames.push_back(std::move(s.plays[i].clip));
    s.plays.resize(from);
}
}  // namespace

const std::vector<AudioPlay>& AudioRecorder::Plays() { return State().plays; }

void AudioRecorder::Clear() { DropFrom(State(), 0); }

// Plays and spare names together never exceed Capacity, because a new string is made only when no
// spare is left. That is why both vectors reserve the same room.
void AudioRecorder::Record(std::string_view clip, Vector3 position, float volume, double time) {
    AudioState& s = State();
    if (s.plays.capacity() < Capacity) {
        s.plays.reserve(Capacity);
        s.spareNames.reserve(Capacity);
    }
    if (s.plays.size() == Capacity) {
        // The newer half moves to the front; the older half's names become spares.
        const size_t half = Capacity / 2;
        // With 4096 plays, entries 2048 to 4095 move to 0 to 2047 in their order, and the older
        // ones land behind them, where DropFrom cuts them off.
        std::rotate(s.plays.begin(), s.plays.begin() + static_cast<std::ptrdiff_t>(half), s.plays.end());
        DropFrom(s, Capacity - half);
    }
    std::string name;
    if (!s.spareNames.empty()) {
        name = std::move(s.spareNames.back());
        s.spareNames.pop_back();
    }
    // Assigning writes into the spare's existing buffer where it is large enough.
    name.assign(clip);
    s.plays.push_back({std::move(name), position, volume, time});
}

// Only the clip's name is visited, so Awake has to turn it into a clip before Play can do
// anything.
void AudioSource::Fields(FieldVisitor& v) {
    v.Field("clip", clipName_);
    v.Field("volume", volume_);
    v.Field("pitch", pitch_);
    v.Field("loop", loop_);
    v.Field("playOnAwake", playOnAwake_);
    v.Field("mute", mute_);
    v.Field("spatialBlend", spatialBlend_);
    v.Field("minDistance", minDistance_);
    v.Field("maxDistance", maxDistance_);
    v.Field("rolloffMode", rolloff_);
}

void AudioSource::Awake() {
    // A clip given through SetClip before this point wins over a lookup by name.
    if (!clip_ && !clipName_.empty()) clip_ = AudioClip::Find(clipName_);
}

void AudioSource::OnEnable() {
    if (playOnAwake_ && clip_) Play();
}

void AudioSource::OnDisable() { Stop(); }

void AudioSource::SetClip(std::shared_ptr<AudioClip> clip) {
    clip_ = std::move(clip);
    clipName_ = clip_ ? clip_->name : std::string();
}

void AudioSource::SetLoop(bool l) {
    // Keep the position continuous when looping is switched mid-play.
    if (started_ && !paused_) {
        // Read before loop_ changes: a looping 3 second clip at 7 elapsed seconds gives 1 and
        // carries on from there. Otherwise, with looping switched off, Elapsed would stay at 7 and
        // the clip would count as finished.
        offset_ = Time();
        startDsp_ = AudioSettings::DspTime();
    }
    loop_ = l;
}

void AudioSource::Play() { PlayScheduled(AudioSettings::DspTime()); }
void AudioSource::PlayDelayed(float seconds) { PlayScheduled(AudioSettings::DspTime() + seconds); }

// Play and PlayDelayed end here too. The play is recorded at once, with the position and fade of
// this moment, even when dsp lies ahead. Until then Elapsed stays at 0, yet IsPlaying is already
// true for a clip longer than 0.
void AudioSource::PlayScheduled(double dsp) {
    if (!clip_) return;
    started_ = true;
    paused_ = false;
    startDsp_ = dsp;
    offset_ = 0;
    AudioRecorder::Record(clip_->name, transform().Position(), HeardVolume(volume_), dsp);
}

void AudioSource::Stop() {
    started_ = false;
    paused_ = false;
    offset_ = 0;
}

void AudioSource::Pause() {
    if (!started_ || paused_) return;
    // Taken before paused_ is set, because Elapsed returns pausedAt_ once the source is paused.
    pausedAt_ = Elapsed();
    paused_ = true;
}

void AudioSource::UnPause() {
    if (!paused_) return;
    paused_ = false;
    // Restarting the clock from the held position leaves the pause out: paused at 2 seconds and
    // resumed 10 seconds later, Elapsed goes on from 2.
    offset_ = pausedAt_;
    startDsp_ = AudioSettings::DspTime();
}

// Leaves started_ and the offset alone, so a one-shot does not change what IsPlaying or Time
// reports.
void AudioSource::PlayOneShot(const std::shared_ptr<AudioClip>& clip, float volumeScale) {
    if (!clip) return;
    AudioRecorder::Record(clip->name, transform().Position(), HeardVolume(volume_ * volumeScale),
                          AudioSettings::DspTime());
}

double AudioSource::Elapsed() const {
    if (!started_) return 0;
    if (paused_) return pausedAt_;
    double since = AudioSettings::DspTime() - startDsp_;
    if (since < 0) since = 0;  // scheduled in the future
    // At pitch 2, 3 clock seconds count as 6 clip seconds.
    return offset_ + since * pitch_;
}

bool AudioSource::IsPlaying() const {
    if (!started_ || paused_ || !clip_) return false;
    if (loop_) return true;
    return Elapsed() < clip_->length;
}

float AudioSource::Time() const {
    if (!clip_ || !started_) return static_cast<float>(offset_);
    double e = Elapsed();
    // The length check keeps fmod from a zero divisor, which would give NaN.
    if (loop_ && clip_->length > 0)
        e = std::fmod(e, static_cast<double>(clip_->length));
    else if (e > clip_->length)
        e = clip_->length;
    return static_cast<float>(e);
}

void AudioSource::SetTime(float seconds) {
    double len = clip_ ? clip_->length : 0;
    double t = seconds < 0 ? 0 : (seconds > len ? len : seconds);
    offset_ = t;
    startDsp_ = AudioSettings::DspTime();
    // While paused, Elapsed reads pausedAt_ and UnPause copies it back into the offset, so the new
    // position has to go there too.
    if (paused_) pausedAt_ = t;
}

namespace {
float HeardAt(Vector3 position, float volume, float spatialBlend, AudioRolloffMode mode, float minDistance,
              float maxDistance) {
    if (spatialBlend <= 0) return volume;
    AudioListener* l = AudioListener::Current();
    if (!l) return volume;
    float d = (position - l->transform().Position()).Magnitude();
    float blend = spatialBlend > 1 ? 1 : spatialBlend;
    // Only the positional share fades: volume 0.8, blend 0.5 and a roll-off of 0.25 give 0.8 *
    // (0.5 + 0.125) = 0.5.
    return volume * (1 - blend + blend * AudioSource::Rolloff(mode, minDistance, maxDistance, d));
}
}  // namespace

void AudioListener::OnEnable() {
    // The check keeps a listener in the list once, at its first place.
    if (std::find(enabled_.begin(), enabled_.end(), this) == enabled_.end()) enabled_.push_back(this);
}

void AudioListener::OnDisable() { std::erase(enabled_, this); }

AudioListener* AudioListener::Current() { return enabled_.empty() ? nullptr : enabled_.front(); }

float AudioSource::HeardVolume(float volume) const {
    return HeardAt(transform().Position(), volume, spatialBlend_, rolloff_, minDistance_, maxDistance_);
}

// With minimum 1 and maximum 5, linear mode at distance 3 gives (5 - 3) / (5 - 1) = 0.5.
// Logarithmic mode with 1 and 500 gives 0.25 at distance 4, and 0.002 from 500 onwards. The early
// returns also keep both divisors above 0.
float AudioSource::Rolloff(AudioRolloffMode mode, float minDistance, float maxDistance, float distance) {
    if (minDistance < 0) minDistance = 0;
    if (distance <= minDistance) return 1;
    if (mode == AudioRolloffMode::Linear) {
        if (distance >= maxDistance) return 0;
        return (maxDistance - distance) / (maxDistance - minDistance);
    }
    if (maxDistance > minDistance && distance > maxDistance) distance = maxDistance;
    return minDistance / distance;
}

void AudioSource::PlayClipAtPoint(const std::shared_ptr<AudioClip>& clip, Vector3 position, float volume) {
    if (!clip) return;
    AudioRecorder::Record(clip->name, position, HeardAt(position, volume, 1, AudioRolloffMode::Logarithmic, 1, 500),
                          AudioSettings::DspTime());
}

ENGINE_REGISTER(AudioSource, {});
ENGINE_REGISTER(AudioListener, {});

}  // namespace Engine
