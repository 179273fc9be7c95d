// The in-vehicle radio: plays stations through the background music's audio
// source while the player drives a vehicle that has a radio.
#pragma once

#include "core/singleton.h"
#include "platform/engine.h"

#include <string>
#include <vector>

namespace Engine {
class AudioSource;
}

namespace Game::GlobalComponent {

class RadioManager : public Engine::Component, public Singleton<RadioManager> {
public:
    // Shown while the radio plays.
    Engine::Ref<Engine::GameObject> RadioPanel;
    // While set the radio does not switch on.
    bool BlockRadio = false;
    // The stations' clip names; one is picked at random each time the radio switches on.
    std::vector<std::string> Stations;

    // Null when the scene has no radio.
    static RadioManager* Instance() { return InstanceOrNull(); }

    void Fields(Engine::FieldVisitor& v) override;
    void Awake() override { ClaimInstance(this, false, Duplicate::Keep); }

    bool IsPlaying() const { return isPlay; }
    // Unless blocked: shows the panel and plays a random station on the
    // background music's source.
    void EnableRadio();
    // When playing: hides the panel and stops the source.
    void DisableRadio();

private:
    Engine::Ref<Engine::AudioSource> audioSource;
    bool isPlay = false;
};

}  // namespace Game::GlobalComponent
