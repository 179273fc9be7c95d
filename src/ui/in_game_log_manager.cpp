/*
 * Messages pass from a waiting queue to the shown list and then back to the pool. Registering
 * formats the text and prepares a hidden pooled line. Each update first retires expired lines,
 * then shows at most one queued message, and last trims the shown list to its limit. The shown
 * messages and their removal times are parallel lists, so every insertion or removal must touch
 * both.
 */
#include "ui/in_game_log_manager.h"

#include "core/pool_manager.h"
#include "platform/ui.h"

#include <algorithm>

namespace Game::GlobalComponent {

namespace {
struct Preset {
    const char* format;
    Engine::Color color;
};

// Values without a case, such as BodyArmor, fall to the plain white default. Each format must
// contain {0}, because FormatMessage replaces it without checking that it was found.
Preset PresetOf(MessageType type) {
    switch (type) {
    case MessageType::Money: return {"{0} money", {0.8f, 1, 0.8f}};
    case MessageType::HealthPack: return {"+{0}HP", {1, 0.8f, 0.8f}};
    case MessageType::Item: return {"{0}", {0.7f, 0.4f, 0.7f}};
    case MessageType::Bullets: return {"{0} ammo", {0.8f, 0.8f, 0.8f}};
    case MessageType::QuestItem: return {"{0}", {0.8f, 0.8f, 1}};
    case MessageType::QuestStart: return {"'{0}' starting.", {1, 1, 0.8f}};
    case MessageType::QuestFinished: return {"'{0}' complete!", {1, 1, 0.8f}};
    case MessageType::QuestFailed: return {"'{0}' failed!", {1, 0, 0}};
    case MessageType::SitInCar: return {"{0}", {1, 0.8f, 0.1f}};
    case MessageType::AddQuestTime: return {"+{0} seconds", {1, 0.5f, 0.5f}};
    case MessageType::RadioName: return {"{0}", {0, 0.5f, 1}};
    case MessageType::Enegry: return {"+{0} enegry", {1, 0.5f, 1}};
    case MessageType::Experience: return {"+{0} EXP", {0, 0.8f, 0}};
    case MessageType::Gems: return {"+{0} Gems", {1, 1, 1}};
    case MessageType::Collect: return {"+{0}", {1, 1, 1}};
    case MessageType::NegativeMoney: return {"{0} money", {1, 0, 0}};
    default: return {"{0}", Engine::Color::White()};
    }
}
}  // namespace

// Only the first placeholder is replaced, so a {0} inside the text itself stays as it is. Money
// with "50" gives "50 money".
std::string InGameLogManager::FormatMessage(MessageType type, std::string_view text) {
    std::string format = PresetOf(type).format;
    size_t at = format.find("{0}");
    return format.replace(at, 3, text);
}

Engine::Color InGameLogManager::ColorOf(MessageType type) { return PresetOf(type).color; }

void InGameLogManager::Fields(Engine::FieldVisitor& v) {
    v.Field("TextSample", TextSample);
    v.Field("InGameLogPanel", InGameLogPanel);
    v.Field("StartTextPosition", StartTextPosition);
    v.Field("MaxMessageCount", MaxMessageCount);
    v.Field("StartedShowTime", StartedShowTime);
    v.Field("MessageLifeTime", MessageLifeTime);
}

void InGameLogManager::RegisterNewMessage(MessageType type, std::string_view text) {
    Message message{FormatMessage(type, text), ColorOf(type), {}};
    // Without a template the message is still queued with an empty line, and takes its turn and
    // its time like the others.
    if (Engine::Text* sample = TextSample.Get()) {
        Engine::Text* line = PoolManager::Instance().GetFromPool(sample);
        if (line) {
            line->transform().SetParent(InGameLogPanel ? &InGameLogPanel->transform() : nullptr);
            line->transform().SetLocalScale(Engine::Vector3::One());
            line->SetText(message.text);
            line->SetColor(message.color);
            // The line stays hidden while it waits in the queue; Update activates it when its turn
            // comes.
            line->gameObject().SetActive(false);
            message.line = line;
        }
    }
    messageStack.push_back(std::move(message));
}

bool InGameLogManager::LogFree() const {
    return Engine::Time::TimeSinceStart() > lastMessageShowedTime + StartedShowTime;
}

void InGameLogManager::RemoveMessageImmediate(const Engine::Text* line) {
    for (size_t i = 0; i < showedMessage.size(); ++i)
        if (showedMessage[i].line.Get() == line) return RemoveMessageImmediate(i);
}

// An index past the end is ignored. The line is fetched before the erase, which destroys the
// message holding it, and it goes back only if the pool still exists.
void InGameLogManager::RemoveMessageImmediate(size_t shownIndex) {
    if (shownIndex >= showedMessage.size()) return;
    Engine::Text* line = showedMessage[shownIndex].line.Get();
    showedMessage.erase(showedMessage.begin() + static_cast<std::ptrdiff_t>(shownIndex));
    removalTimes.erase(removalTimes.begin() + static_cast<std::ptrdiff_t>(shownIndex));
    if (line)
        if (PoolManager* pool = PoolManager::InstanceOrNull()) pool->ReturnToPool(line);
}

void InGameLogManager::Update() {
    // A shown line goes after its life time even while the start position is
    // hidden; only the queue waits for it.
    float now = Engine::Time::TimeSinceStart();
    // The index moves on only when nothing was removed, since an erase shifts the next message
    // into the same place.
    for (size_t i = 0; i < showedMessage.size();) {
        if (now >= removalTimes[i])
            RemoveMessageImmediate(i);
        else
            ++i;
    }
    Engine::RectTransform* start = StartTextPosition.Get();
    if (!start || !start->gameObject().ActiveInHierarchy()) return;
    // The comparison is strict: with a last show at 10 and a gap of 0.5, the next message waits
    // until the time is past 10.5.
    if (!messageStack.empty() && now > lastMessageShowedTime + StartedShowTime) {
        Message message = std::move(messageStack.front());
        messageStack.pop_front();
        // The same pooled line cannot be on screen twice: its removal would go
        // with the first.
        if (message.line && std::any_of(showedMessage.begin(), showedMessage.end(),
                                        [&](const Message& shown) { return shown.line.Get() == message.line.Get(); })) {
            Engine::Debug::LogWarning("InGameLogManager: Unexpected logic, skipping message: " + message.text);
            return;
        }
        if (Engine::Text* line = message.line.Get()) {
            if (auto* rect = line->GetComponent<Engine::RectTransform>())
                rect->SetAnchoredPosition(start->AnchoredPosition());
            line->gameObject().SetActive(true);
        }
        showedMessage.push_back(std::move(message));
        // The removal time is fixed here, so a later change of MessageLifeTime affects only lines
        // shown after it. A line shown at 10 with a life of 3 goes in the first update at 13 or
        // later.
        removalTimes.push_back(now + MessageLifeTime);
        lastMessageShowedTime = now;
    }
    // Reaching the limit already drops the oldest line: with 4, the fourth line pushes out the
    // first in the same update and three remain. The typed zero selects the index overload, as a
    // bare 0 could also mean a null line.
    if (static_cast<int>(showedMessage.size()) >= MaxMessageCount && !showedMessage.empty())
        RemoveMessageImmediate(size_t{0});
}

ENGINE_REGISTER(InGameLogManager);

}  // namespace Game::GlobalComponent
