/*
 * Plays one-shot sounds in the world and drives the looping clip of a timed quest. The lookups by
 * kind and by name each settle on one entry and hand its clip to PlaySound, which borrows a
 * sounding copy from the pool for the clip's length or, without a pool or template, uses the
 * engine's one-shot. The music part works on one audio source, looked up again when the kept
 * reference is empty.
 */
#include "core/point_sound_manager.h"

#include "core/pool_manager.h"
#include "platform/audio.h"

namespace Game::GlobalComponent {

void PointSoundManager::Fields(Engine::FieldVisitor& v) {
    v.Field("pointSound", pointSound);
    v.Field("Volume", Volume);
    v.Field("AudioClips", AudioClips);
}

// Two passes pick a match without building a list: the first counts the matches, the second counts
// the pick down. With entries hit, Fail, hit and a pick of 1, the third entry is chosen. If its
// clip name is empty nothing plays; no other entry is tried.
void PointSoundManager::PlaySoundAtPoint(Engine::Vector3 position, TypeOfSound type) {
    int matching = 0;
    for (const auto& c : AudioClips)
        if (c.type == type) ++matching;
    if (matching == 0) return;
    int pick = Engine::Random::Range(0, matching);
    for (const auto& c : AudioClips) {
        if (c.type != type) continue;
        if (pick-- == 0) {
            if (!c.clip.empty()) PlaySound(position, Engine::AudioClip::Find(c.clip), c.volume);
            return;
        }
    }
}

void PointSoundManager::PlaySoundAtPoint(Engine::Vector3 position, const std::string& name) {
    const AudioClipConfig* found = nullptr;
    for (const auto& c : AudioClips)
        if (c.name == name) found = &c;
    if (!found || found->clip.empty()) return;
    PlaySound(position, Engine::AudioClip::Find(found->clip), found->volume);
}

void PointSoundManager::PlaySound(Engine::Vector3 position, const std::shared_ptr<Engine::AudioClip>& clip,
                                  float volume) {
    if (!clip) return;
    float level = Volume * volume;
    Engine::GameObject* sample = pointSound.Get();
    PoolManager* pool = PoolManager::InstanceOrNull();
    if (!sample || !pool) {
        Engine::AudioSource::PlayClipAtPoint(clip, position, level);
        return;
    }
    Engine::GameObject* copy = pool->GetFromPool(sample, position, Engine::Quaternion::Identity());
    if (auto* source = copy->GetComponent<Engine::AudioSource>()) {
        source->SetClip(clip);
        source->SetVolume(level);
        source->Play();
    }
    pool->ReturnToPoolWithDelay(copy, clip->length);
}

void BackgroundMusic::Awake() {
    if (!ClaimInstance(this, true)) return;
    _thisAudio = GetComponent<Engine::AudioSource>();
}

Engine::AudioSource* BackgroundMusic::GetAudioSource() {
    if (!_thisAudio) _thisAudio = GetComponent<Engine::AudioSource>();
    return _thisAudio.Get();
}

void BackgroundMusic::PlayTimeQuestClip() {
    Engine::AudioSource* source = GetAudioSource();
    if (!source) return;
    // Without a configured name the source keeps the clip it already has.
    if (!TimeQuestClip.empty()) source->SetClip(Engine::AudioClip::Find(TimeQuestClip));
    source->SetLoop(true);
    if (!source->IsPlaying()) source->Play();
}

void BackgroundMusic::StopTimeQuestClip() {
    Engine::AudioSource* source = GetAudioSource();
    if (!source) return;
    source->Stop();
    source->SetLoop(false);
}

ENGINE_REGISTER(PointSoundManager);
ENGINE_REGISTER(BackgroundMusic);

}  // namespace Game::GlobalComponent
