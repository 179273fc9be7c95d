// The prize roulettes of the score modes: one for survival and one for arena
// waves, each with its own chips in the save store, earned by the modes' chip
// rules. A chip buys a spin: the player drags the slider, the strip of prize
// cells scrolls a distance the slider chose and stops with a cell under the
// selection point, and that cell's prize is granted. A rewarded video before
// a spin raises one prize's chance for that spin.
#pragma once

#include "core/singleton.h"
#include "platform/engine.h"
#include "quests/game_mode.h"
#include "services/ads_manager.h"
#include "ui/roulette_prizes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Engine {
class AudioSource;
class Button;
class Image;
class RectTransform;
class Slider;
class Sprite;
class Text;
}  // namespace Engine

namespace Roulette {

class RoulettePanel;

// The check value stored beside a chip count: the count's bits times the
// 32-bit golden-ratio constant 2654435769, xor 0x5A17C0DE, read as signed.
int32_t ChipsCheck(int32_t chips);

struct LuckPrize {
    Engine::Ref<Roulette::Prize> m_Prize;
    float m_LuckDistribution = 0;

    Roulette::Prize* Prize() const { return m_Prize.Get(); }
    float LuckDistribution() const { return m_LuckDistribution; }
    void Fields(Engine::FieldVisitor& v);
};

class RouletteController : public Engine::Component {
public:
    Engine::Ref<Engine::GameObject> m_ShowButton;
    Engine::Ref<Engine::Text> m_ChipsIndicator;
    Engine::Ref<RoulettePanel> m_RoulettePanel;
    Engine::Ref<PrizeDistribution> m_Distribution;
    std::vector<LuckPrize> m_LuckPrizes;
    int m_RouletteChips = 0;
    int m_RouletteHash = 0;

    virtual const char* ChipsKey() const = 0;
    virtual const char* CheetKey() const = 0;

    void Fields(Engine::FieldVisitor& v) override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;

    int Spins() const { return m_RouletteChips; }
    // Shows the count and the open button; written to the store by the callers.
    void SetSpins(int value);
    // Chips earned: shown and written at once.
    void AddChips(int chips);
    PrizeDistribution* Distribution() const { return m_Distribution.Get(); }
    const std::vector<LuckPrize>& LuckPrizes() const { return m_LuckPrizes; }
    void SetCurrent();
    void SuperUp() { AddChips(10); }
    void ClearPrefs();
    // Writes `chips` and its check value (without saving the file).
    void StoreChips(int chips) const;
    // Writes the chips as they stand, a spin still travelling counting as unspent.
    void SaveChips() const;

protected:
    // The creation and destruction of the instance.
    void Load();
    void Unload();
};

class SurvivalRouletteController : public RouletteController,
                                   public Game::GlobalComponent::Singleton<SurvivalRouletteController> {
public:
    const char* ChipsKey() const override { return "ChipsSurvival"; }
    const char* CheetKey() const override { return "ChipsCheetSurvival"; }
    static SurvivalRouletteController* instance() { return InstanceOrNull(); }
    static SurvivalRouletteController* Instance() { return InstanceOrNull(); }
    // Deletes both keys (not saved by itself); a live roulette drops to 0 too,
    // so its destruction does not write them back.
    static void Clear();
    void Awake() override;
    void OnDestroy() override;
};

class WaveRouletteController : public RouletteController,
                               public Game::GlobalComponent::Singleton<WaveRouletteController> {
public:
    const char* ChipsKey() const override { return "ChipsWave"; }
    const char* CheetKey() const override { return "ChipsCheetWave"; }
    static WaveRouletteController* instance() { return InstanceOrNull(); }
    static WaveRouletteController* Instance() { return InstanceOrNull(); }
    static void Clear();
    void Awake() override;
    void OnDestroy() override;
};

// Survival earns chips at odd minutes from the third: 1, then 2 at minute 5,
// 3 to minute 39, 4 from minute 41.
class SurvivorRouletteRule : public Vorlan::GameModes::RuleInterpreter {
public:
    int LastTimeCheck = 0;
    const char* KindName() const override { return "SurvivorRouletteRule"; }
    void RuleBegin() override { LastTimeCheck = 0; }
    void RuleRestart() override { LastTimeCheck = 0; }
    void RuleProcess() override;
    static int ChipsAt(int seconds);
};

// Waves earn chips at odd waves from the third: 1, 2 at wave 5, 3 to wave 39,
// 4 from wave 41.
class WaveRouletteRule : public Vorlan::GameModes::RuleInterpreter {
public:
    const char* KindName() const override { return "WaveRouletteRule"; }
    void RuleBegin() override;
    void RuleEnd() override;
    void WaveHandler(int wave);
    static int ChipsAt(int wave);

private:
    Engine::ListenerId listener_ = 0;
    bool listening_ = false;
};

class RouletteCell : public Engine::Component {
public:
    Engine::Ref<Engine::Image> m_IconImage;
    Engine::Ref<Engine::Image> m_Background;
    Engine::Ref<Engine::Sprite> m_SelectBackgroundSprite;
    Engine::Ref<Engine::Sprite> m_UnselectBackgroundSprite;
    Engine::Ref<Roulette::Prize> m_Prize;

    void Fields(Engine::FieldVisitor& v) override;
    Engine::RectTransform* rectTransform();
    Roulette::Prize* Prize() const { return m_Prize.Get(); }
    void SetPrize(Roulette::Prize* prize);
    void SetSelectState(bool selected);

private:
    Engine::Ref<Engine::RectTransform> m_RectTransform;
    int selectState_ = -1;
};

class LuckUpButton : public Engine::Component {
public:
    static constexpr const char* CurrentPercentText = "{0}%";
    static constexpr const char* LuckPercentText = "+{0}%";

    Engine::Ref<Engine::Image> m_IconImage;
    Engine::Ref<Engine::Text> m_CurrentDiscribution;
    Engine::Ref<Engine::Text> m_LuckDiscribution;

    void Fields(Engine::FieldVisitor& v) override;
    Engine::Button* Button();
    void SetLuckPrize(Roulette::Prize* prize, float current, float luck);

private:
    Engine::Ref<Engine::Button> m_Button;
};

class GetPrizePanel : public Engine::Component {
public:
    Engine::Ref<Engine::Image> m_Icon;
    Engine::Ref<Engine::Text> m_PrizeName;

    void Fields(Engine::FieldVisitor& v) override;
    void Show(Roulette::Prize* prize);
};

class RoulettePanel : public Engine::Component {
public:
    Engine::Ref<Engine::Text> m_Description;
    Engine::Ref<Engine::GameObject> SupportFinger;
    Engine::Ref<Engine::Slider> m_Slider;
    Engine::Ref<Engine::GameObject> m_LuckButton;
    Engine::Ref<Engine::GameObject> m_BackButton;
    Engine::Ref<GetPrizePanel> m_GetPrizePanel;
    Engine::Ref<Engine::GameObject> m_LuckPanel;
    Engine::Ref<Engine::Transform> LuckUpContainer;
    Engine::Ref<Engine::Image> LuckIndicator;
    Engine::Ref<Engine::RectTransform> m_Mask;
    Engine::Ref<Engine::RectTransform> m_MovableContainer;
    Engine::Ref<Engine::AudioSource> m_MusicSource;

    float SelectPositionPercent = 0.5f;
    // Slider value to strip travel, and travel left to strip speed per second.
    Engine::Json::Value m_TotalLenghtPerSlider;
    Engine::Json::Value m_SpeedPerLenght;
    Engine::Ref<RouletteCell> CellPrefab;
    int CellPoolCount = 6;
    Engine::Ref<LuckUpButton> LuckUpPrefab;
    int LuckUpPoolCount = 3;

    std::vector<PrizeProbability> m_PrizesDistribution;
    Roulette::Prize* NeedPrize = nullptr;
    Roulette::Prize* LastGeneratedPrize = nullptr;
    std::vector<Engine::Ref<RouletteCell>> MovableCells;
    Engine::Ref<RouletteCell> SelectedCell;
    float CellSpace = 0;
    float SelectOffset = 0;
    float leftBorder = 0;
    float rightBorder = 0;
    int RouletteCount = 0;
    float RouletteTotalLenght = 0;
    float RouletteResidualLenght = 0;
    bool Luck = false;
    bool Fail = false;
    bool FailDrag = false;
    Engine::Event<> OnSpin;

    void Fields(Engine::FieldVisitor& v) override;
    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void Update() override;

    RouletteController* Controller() const { return m_Controller.Get(); }
    void SetController(RouletteController* controller);
    // A spin's chip is spent but its prize not yet granted.
    bool Spinning() const { return RouletteResidualLenght > 0; }

    void ResetSlider();
    void GenerateRandomCells();
    void MouseDown();
    void MouseUp();
    void BeginDrag();
    void EndDrag();
    void CheckSliderValue();
    void MoveContainer(float step);
    void CheckSelectedCell();
    Roulette::Prize* GenerateNextCell();
    void MoveFinish();
    bool CanLuckUp() const;
    const std::vector<Engine::Ref<LuckUpButton>>& LuckUpButtons();
    void GenerateLuckUpButtons(const std::vector<LuckPrize>& luckPrizes);
    // The luck-up's rewarded result, on the main-thread queue.
    void ApplyLuck(int index, float luck, AdsResult result);

private:
    void Relayout();
    float StripX() const;
    void SetStripX(float x);
    int IndexOfSelected() const;

    Engine::Ref<RouletteController> m_Controller;
    Engine::AnimationCurve lengthCurve_;
    Engine::AnimationCurve speedCurve_;
    std::vector<Engine::Ref<LuckUpButton>> luckUpButtons_;
    bool luckUpButtonsFound_ = false;
};

}  // namespace Roulette
