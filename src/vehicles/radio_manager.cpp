/*
 * Switches the radio on and off by borrowing the background music's audio source. EnableRadio
 * keeps the source it found, and DisableRadio later stops that one.
 */
#include "vehicles/radio_manager.h"

#include "core/point_sound_manager.h"
#include "platform/audio.h"

namespace Game::GlobalComponent {

void RadioManager::Fields(Engine::FieldVisitor& v) {
    v.Field("RadioPanel", RadioPanel);
    v.Field("BlockRadio", BlockRadio);
    v.Field("Stations", Stations);
}

void RadioManager::EnableRadio() {
    if (BlockRadio) return;
    if (Engine::GameObject* panel = RadioPanel.Get()) panel->SetActive(true);
    BackgroundMusic* music = BackgroundMusic::InstanceOrNull();
    audioSource = music ? music->GetAudioSource() : nullptr;
    // Set before the source is checked, so DisableRadio hides the panel even if no station could
    // play.
    isPlay = true;
    Engine::AudioSource* source = audioSource.Get();
    if (!source || Stations.empty()) return;
    const std::string& station =
        Stations[static_cast<size_t>(Engine::Random::Range(0, static_cast<int>(Stations.size())))];
    if (auto clip = Engine::AudioClip::Find(station)) {
        source->SetClip(std::move(clip));
        source->Play();
    }
}

void RadioManager::DisableRadio() {
    // Without this, a call while the radio is off could stop music the radio never started.
    if (!isPlay) return;
    if (Engine::GameObject* panel = RadioPanel.Get()) panel->SetActive(false);
    isPlay = false;
    if (Engine::AudioSource* source = audioSource.Get(); source && source->IsPlaying()) source->Stop();
}

ENGINE_REGISTER(RadioManager);

}  // namespace Game::GlobalComponent
