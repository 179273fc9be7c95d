// The HUD message log: short coloured lines (a money gain, a completed quest,
// added quest time) registered with a message type, formatted with the type's
// preset, queued, and shown one at a time for a fixed life time.
#pragma once

#include "core/singleton.h"
#include "platform/engine.h"

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {
class RectTransform;
class Text;
}  // namespace Engine

namespace Game::GlobalComponent {

enum class MessageType : int32_t {
    Money = 0,
    HealthPack = 1,
    Item = 2,
    Bullets = 3,
    QuestItem = 4,
    QuestStart = 5,
    QuestFinished = 6,
    QuestFailed = 7,
    SitInCar = 8,
    AddQuestTime = 9,
    RadioName = 10,
    Enegry = 11,
    Experience = 12,
    Gems = 13,
    Collect = 14,
    NegativeMoney = 15,
    // Has no preset: the text shows as given, in white.
    BodyArmor = 40
};

class InGameLogManager : public Engine::Component, public Singleton<InGameLogManager> {
public:
    struct Message {
        std::string text;
        Engine::Color color;
        Engine::Ref<Engine::Text> line;  // the pooled line; none without a line template
    };

    // The template line taken from the pool for each message.
    Engine::Ref<Engine::Text> TextSample;
    Engine::Ref<Engine::RectTransform> InGameLogPanel;
    // Where a shown line is placed; the log runs only while its object is active.
    Engine::Ref<Engine::RectTransform> StartTextPosition;
    int MaxMessageCount = 4;
    float StartedShowTime = 0.5f;
    float MessageLifeTime = 3;
    float lastMessageShowedTime = 0;

    static InGameLogManager& Instance() { return RequireInstance("InGameLogManager is not initialized"); }

    void Awake() override { ForceInstance(this); }
    void Update() override;
    void Fields(Engine::FieldVisitor& v) override;

    void RegisterNewMessage(MessageType type, std::string_view text);
    // More than StartedShowTime has passed since the last line was shown.
    bool LogFree() const;
    void RemoveMessageImmediate(size_t shownIndex);
    void RemoveMessageImmediate(const Engine::Text* line);

    // The type's preset applied to the text, and its colour.
    static std::string FormatMessage(MessageType type, std::string_view text);
    static Engine::Color ColorOf(MessageType type);

    const std::deque<Message>& Queued() const { return messageStack; }
    const std::vector<Message>& Shown() const { return showedMessage; }

private:
    std::deque<Message> messageStack;
    std::vector<Message> showedMessage;  // oldest first
    // Game time at which each shown line goes, index for index.
    std::vector<float> removalTimes;
};

}  // namespace Game::GlobalComponent
