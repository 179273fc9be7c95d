// Small displays of the live event: the menu element that switches between
// its two layouts, the popup with the chest and the title, and an image that
// shows the downloaded chest.
#pragma once

#include "platform/engine.h"

namespace Engine {
class Image;
class Text;
}  // namespace Engine

// Shows `three` with the chest while an event runs, else `two`.
class LiveOpsEventChecker : public Engine::Component {
public:
    Engine::Ref<Engine::GameObject> two;
    Engine::Ref<Engine::GameObject> three;
    Engine::Ref<Engine::Image> ChestImage;

    void Fields(Engine::FieldVisitor& v) override;
    void Start() override;
};

class LiveOpsEventPopup : public Engine::Component {
public:
    Engine::Ref<Engine::Image> ChestImage;
    Engine::Ref<Engine::Text> TitleText;

    void Fields(Engine::FieldVisitor& v) override;
    void Awake() override;
    // The title at once; the chest once it has been downloaded.
    void ActivatePopup();

private:
    Engine::Routine ShowChestWhenDownloaded();
};

class SetChest : public Engine::Component {
public:
    void OnEnable() override;
};
