// Pooled positional one-shot sounds chosen by kind, by name or by clip, and
// the run's music player with the clip of a timed quest.
#pragma once

#include "core/singleton.h"
#include "platform/engine.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Engine {
struct AudioClip;
class AudioSource;
}  // namespace Engine

namespace Game::GlobalComponent {

enum class TypeOfSound : int32_t {
    None = -1,
    Explosion = 0,
    hit = 1,
    CarHit = 2,
    CarHitHuman = 3,
    CarHitCar = 4,
    Klaxon = 5,
    StrongCarHit = 6,
    KickHumen = 7,
    KickCar = 8,
    KickObj = 9,
    NormalLanding = 10,
    HardLanding = 11,
    RopeShoot = 12,
    Mech = 13,
    TransformationMain = 14,
    GetAchievment = 15,
    GetCollectionItem = 16,
    Fail = 17,
    OpenDoorSound = 100
};

class PointSoundManager : public Engine::Component, public Singleton<PointSoundManager> {
public:
    struct AudioClipConfig {
        std::string name;
        // The clip's name in the content's clip table.
        std::string clip;
        float volume = 1;
        TypeOfSound type = TypeOfSound::None;

        void Fields(Engine::FieldVisitor& v) {
            v.Field("name", name);
            v.Field("clip", clip);
            v.Field("volume", volume);
            v.Field("type", type);
        }
    };

    // The pooled sound object (with an audio source); without one the engine's
    // own one-shot plays the clip.
    Engine::Ref<Engine::GameObject> pointSound;
    float Volume = 1;
    std::vector<AudioClipConfig> AudioClips;

    static PointSoundManager* Instance() { return InstanceOrNull(); }

    void Awake() override { ClaimInstance(this, false, Duplicate::Keep); }
    void Fields(Engine::FieldVisitor& v) override;

    // A random configuration of the kind; nothing when none matches.
    void PlaySoundAtPoint(Engine::Vector3 position, TypeOfSound type);
    // The last configuration of the name; nothing when none or its clip is unknown.
    void PlaySoundAtPoint(Engine::Vector3 position, const std::string& name);
    // The clip once at the position, at the volume (1: the manager's own); nothing without a clip.
    void PlaySoundAtPoint(Engine::Vector3 position, const std::shared_ptr<Engine::AudioClip>& clip, float volume = 1) {
        PlaySound(position, clip, volume);
    }

private:
    void PlaySound(Engine::Vector3 position, const std::shared_ptr<Engine::AudioClip>& clip, float volume);
};

class BackgroundMusic : public Engine::Component, public Singleton<BackgroundMusic> {
public:
    // The clip that loops while a timed quest runs.
    std::string TimeQuestClip;

    static BackgroundMusic* instance() { return InstanceOrNull(); }

    void Awake() override;
    void Fields(Engine::FieldVisitor& v) override { v.Field("TimeQuestClip", TimeQuestClip); }

    Engine::AudioSource* GetAudioSource();
    void PlayTimeQuestClip();
    void StopTimeQuestClip();

private:
    Engine::Ref<Engine::AudioSource> _thisAudio;
};

}  // namespace Game::GlobalComponent
