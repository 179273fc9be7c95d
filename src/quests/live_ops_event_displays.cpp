/*
 * Puts the live event on screen by reading the LiveOpsEventsManager, and copes with its absence.
 * The checker asks for the event that runs now, while the popup takes its title from the selected
 * event, running or not. The chest picture arrives later than the event's data, so the displays
 * either test for it or wait.
 */
#include "quests/live_ops_event_displays.h"

#include "platform/ui.h"
#include "quests/live_ops_events_manager.h"

namespace {
Engine::Sprite* Chest() {
    LiveOpsEventsManager* events = LiveOpsEventsManager::instance();
    return events ? events->GetEventChest() : nullptr;
}
}  // namespace

void LiveOpsEventChecker::Fields(Engine::FieldVisitor& v) {
    v.Field("two", two);
    v.Field("three", three);
    v.Field("ChestImage", ChestImage);
}

void LiveOpsEventChecker::Start() {
    LiveOpsEventsManager* events = LiveOpsEventsManager::instance();
    bool running = events && events->GetCurrentEvent();
    if (Engine::GameObject* layout = three.Get()) layout->SetActive(running);
    if (Engine::GameObject* layout = two.Get()) layout->SetActive(!running);
    if (!running) return;
    // A chest not yet downloaded leaves the image as it was; nothing here tries again.
    if (Engine::Sprite* chest = Chest())
        if (Engine::Image* image = ChestImage.Get()) image->SetSprite(chest);
}

void LiveOpsEventPopup::Fields(Engine::FieldVisitor& v) {
    v.Field("ChestImage", ChestImage);
    v.Field("TitleText", TitleText);
}

void LiveOpsEventPopup::Awake() {
    // Hidden until ShowChestWhenDownloaded has a picture to show.
    if (Engine::Image* image = ChestImage.Get()) image->SetAlpha(0);
}

void LiveOpsEventPopup::ActivatePopup() {
    StartRoutine(ShowChestWhenDownloaded());
    LiveOpsEventsManager* events = LiveOpsEventsManager::instance();
    if (const LiveOpsEvent* event = events ? events->SelectedEvent() : nullptr)
        if (Engine::Text* title = TitleText.Get()) title->SetText(event->Event_title);
}

Engine::Routine LiveOpsEventPopup::ShowChestWhenDownloaded() {
    // Goes on waiting for as long as there is no manager or no chest.
    co_await Engine::WaitUntil([] { return Chest() != nullptr; });
    if (Engine::Image* image = ChestImage.Get()) {
        image->SetAlpha(1);
        image->SetSprite(Chest());
    }
}

void SetChest::OnEnable() {
    // Asks again at each enabling, so a chest downloaded since the last time appears then.
    if (auto* image = GetComponent<Engine::Image>()) image->SetSprite(Chest());
}

ENGINE_REGISTER(LiveOpsEventChecker);
ENGINE_REGISTER(LiveOpsEventPopup, { t.methods["ActivatePopup"] = ENGINE_METHOD(LiveOpsEventPopup, ActivatePopup); });
ENGINE_REGISTER(SetChest);
