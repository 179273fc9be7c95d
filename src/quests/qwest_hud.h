// The quest pieces of the HUD: the timer that counts a timed quest down and
// fails it at zero (and remembers the quest the cancel button cancels), the
// completion panel that lists a reward, the quest list of the pause menu
// where the player marks a quest or abandons one, and the toggle of the
// quest arrow.
#pragma once

#include "core/singleton.h"
#include "platform/engine.h"

#include <string>
#include <vector>

namespace Engine {
class CanvasGroup;
class Image;
class Sprite;
class Text;
}  // namespace Engine

namespace Game::GlobalComponent::Qwest {

class Qwest;
class UniversalReward;

class QwestTimerManager : public Engine::Component, public Singleton<QwestTimerManager> {
public:
    // Minutes and seconds, two digits each; active only while counting down.
    Engine::Ref<Engine::Text> TimerText;
    bool countdown = false;
    float currentTimerValue = 0;
    float maxTimerValue = 0;
    // The timed quest counted down, or the last non-timed quest started.
    Qwest* currentQwest = nullptr;
    float displayedMin = 0;
    float displayedSec = 0;

    static QwestTimerManager& Instance() { return RequireInstance("Qwest Timer Manager not found!"); }

    void Awake() override { ForceInstance(this); }
    void FixedUpdate() override;
    void Fields(Engine::FieldVisitor& v) override;

    void StartCountdown(float timerValue, Qwest* qwest);
    void StartQuest(Qwest* qwest);
    void EndCountdown();
    void AddAdditionalTime(float value) { currentTimerValue += value; }
    void AddAdditionalTimeOfProcentMaxTime(float procent);
    void QwestCanceled(Qwest* qwest);
    // The HUD cancel button.
    void CancelQuest();

    // What the timer text shows for the value.
    static std::string TimerTextOf(float seconds);
    // Under this many seconds left the extra-time help is offered every step.
    static constexpr float HelpOfferTime = 5;

private:
    void RefreshText();
};

// A line template of the completion panel.
class QwestCompleteLineContent : public Engine::Component {
public:
    Engine::Ref<Engine::Image> ImageSample;
    Engine::Ref<Engine::Text> TextSample;

    void Fields(Engine::FieldVisitor& v) override;
};

class QwestCompletePanel : public Engine::Component, public Singleton<QwestCompletePanel> {
public:
    struct Line {
        std::string text;  // empty for an image line
        Engine::Color color;
        Engine::Ref<Engine::Sprite> image;
    };

    float DeactivateDelay = 0;
    Engine::Ref<Engine::CanvasGroup> FadeGroup;
    Engine::Ref<Engine::GameObject> MissionCompletePanel;
    Engine::Ref<Engine::Transform> ContentContainer;
    Engine::Ref<QwestCompleteLineContent> LineWithTextSample;
    Engine::Ref<QwestCompleteLineContent> LineWithImageSample;
    Engine::Ref<Engine::Text> HeaderText;
    // The panel paused the game itself.
    bool timeWasFreezed = false;
    bool rewardShow = false;

    static QwestCompletePanel& Instance() { return RequireInstance("Qwest Complete Panel Not Find"); }

    void Awake() override { ForceInstance(this); }
    void Update() override;
    void Fields(Engine::FieldVisitor& v) override;

    // Nothing for a reward that has nothing.
    void ShowCompletedQwestInfo(const std::string& headerMessage, const UniversalReward& reward);
    void SetMission(Qwest* quest) { m_currentQuest = quest; }
    Qwest* Mission() const { return m_currentQuest; }
    // The close button: hides the panel, then runs the current quest's OnCompleted.
    void HideQwestInfo();
    void AddTextInfo(const std::string& text, Engine::Color color);
    void AddImageInfo(Engine::Sprite* image);

    // The lines shown, in order.
    const std::vector<Line>& Lines() const { return lines; }
    std::string Header() const { return header; }

private:
    void Hide();
    QwestCompleteLineContent* NewLine(QwestCompleteLineContent* sample);

    Qwest* m_currentQuest = nullptr;
    std::vector<Line> lines;
    std::string header;
};

// A row of the quest list: the quest it shows.
class QwestUIRecord : public Engine::Component {
public:
    ::Game::GlobalComponent::Qwest::Qwest* Qwest = nullptr;

    // The row's quest becomes the marked one, unless quest selection is blocked.
    void RecordClick();
    // Abandons the row's quest: its countdown ends and it fails.
    void CancelQwest();
};

// The quest list of the pause menu, rebuilt whenever it is shown. Row 0
// stands alone when no quest is active; the active quests fill rows 1 on.
class QwestPanelManager : public Engine::Component {
public:
    Engine::Ref<Engine::Sprite> markSprite;
    Engine::Ref<Engine::Sprite> defaultSprite;
    std::vector<Engine::Ref<QwestUIRecord>> Records;

    void OnEnable() override { Refresh(); }
    void Fields(Engine::FieldVisitor& v) override;
    // Rebuilds the rows from the hub's active quests; more quests than rows
    // fill the rows there are, with one warning.
    void Refresh();

private:
    bool warnedRows = false;
};

// The settings toggle of the quest arrow.
class QwestArrowToggle : public Engine::Component {
public:
    // Shows the saved setting on its toggle.
    void OnEnable() override;
    void Toggle(bool isChecked);
};

}  // namespace Game::GlobalComponent::Qwest
