#include "vehicles/radio_manager.h"

#include "platform/audio.h"

namespace Game::GlobalComponent {

void RadioManager::Fields(Engine::FieldVisitor& v) {
    v.Field("RadioPanel", RadioPanel);
    v.Field("BlockRadio", BlockRadio);
}

void RadioManager::EnableRadio() {
    if (BlockRadio) return;
    if (Engine::GameObject* panel = RadioPanel.Get()) panel->SetActive(true);
    isPlay = true;
}

void RadioManager::DisableRadio() {
    if (!isPlay) return;
    if (Engine::GameObject* panel = RadioPanel.Get()) panel->SetActive(false);
    isPlay = false;
    if (Engine::AudioSource* source = audioSource.Get(); source && source->IsPlaying()) source->Stop();
}

ENGINE_REGISTER(RadioManager);

}  // namespace Game::GlobalComponent
