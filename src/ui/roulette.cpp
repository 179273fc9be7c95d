/*
 * Pays out spin chips during survival and wave games, stores them with a check value, and runs the
 * prize strip on which they are spent. A rule adds chips to its mode's controller; SetCurrent
 * hands that controller to the panel, which copies its prize distribution. Releasing the slider
 * draws the prize first, takes a chip, and then scrolls the strip so that a recycled cell carrying
 * the prize stops under the selection point. MoveFinish gives the prize and saves it together with
 * the chip count. A rewarded ad can raise one prize's chance in the panel's copy until the next
 * spin ends.
 */
#include "ui/roulette.h"

#include "core/persistant_data.h"
#include "core/slow_update_proc.h"
#include "platform/audio.h"
#include "platform/ui.h"
#include "quests/survival_timer.h"
#include "ui/player_info_manager.h"

#include <algorithm>
#include <cmath>

using Game::GlobalComponent::PersistantData;

namespace Roulette {

ENGINE_REGISTER(SurvivalRouletteController, {
    t.methods["SetCurrent"] = ENGINE_METHOD(SurvivalRouletteController, SetCurrent);
    t.methods["SuperUp"] = ENGINE_METHOD(SurvivalRouletteController, SuperUp);
});
ENGINE_REGISTER(WaveRouletteController, {
    t.methods["SetCurrent"] = ENGINE_METHOD(WaveRouletteController, SetCurrent);
    t.methods["SuperUp"] = ENGINE_METHOD(WaveRouletteController, SuperUp);
});
ENGINE_REGISTER(SurvivorRouletteRule);
ENGINE_REGISTER(WaveRouletteRule);
ENGINE_REGISTER(RouletteCell);
ENGINE_REGISTER(LuckUpButton);
ENGINE_REGISTER(GetPrizePanel);
ENGINE_REGISTER(RoulettePanel, {
    t.methods["MouseDown"] = ENGINE_METHOD(RoulettePanel, MouseDown);
    t.methods["MouseUp"] = ENGINE_METHOD(RoulettePanel, MouseUp);
    t.methods["BeginDrag"] = ENGINE_METHOD(RoulettePanel, BeginDrag);
    t.methods["EndDrag"] = ENGINE_METHOD(RoulettePanel, EndDrag);
});

int32_t ChipsCheck(int32_t chips) {
    // The product is taken in unsigned arithmetic, where wrapping is defined, and only then
    // combined by the xor. ChipsCheck(0) is 0x5A17C0DE, so a stored count of 0 with a check of 0
    // does not match. Changing either constant makes counts already saved fail the test in Load
    // and drop to zero.
    uint32_t bits = static_cast<uint32_t>(chips) * 2654435769u ^ 0x5A17C0DEu;
    return static_cast<int32_t>(bits);
}

void LuckPrize::Fields(Engine::FieldVisitor& v) {
    v.Field("m_Prize", m_Prize);
    v.Field("m_LuckDistribution", m_LuckDistribution);
}

// ---------------------------------------------------------------- controllers

void RouletteController::Fields(Engine::FieldVisitor& v) {
    v.Field("m_ShowButton", m_ShowButton);
    v.Field("m_ChipsIndicator", m_ChipsIndicator);
    v.Field("m_RoulettePanel", m_RoulettePanel);
    v.Field("m_Distribution", m_Distribution);
    v.Field("m_LuckPrizes", m_LuckPrizes);
}

void RouletteController::SetSpins(int value) {
    m_RouletteChips = value;
    // At zero the text is left alone and only the button is hidden.
    if (value > 0 && m_ChipsIndicator) m_ChipsIndicator->SetText(std::to_string(value));
    if (Engine::GameObject* button = m_ShowButton.Get(); button && button->ActiveSelf() != (value > 0))
        button->SetActive(value > 0);
}

void RouletteController::AddChips(int chips) {
    SetSpins(Spins() + chips);
    SaveChips();
    PersistantData::Save();
}

void RouletteController::SetCurrent() {
    if (RoulettePanel* panel = m_RoulettePanel.Get()) panel->SetController(this);
}

void RouletteController::ClearPrefs() {
    // The keys come from the controller itself, so each mode removes its own pair. The count in
    // memory stays, and the caller has to save.
    if (PersistantData::HasKey(ChipsKey())) PersistantData::DeleteKey(ChipsKey());
    if (PersistantData::HasKey(CheetKey())) PersistantData::DeleteKey(CheetKey());
}

void RouletteController::StoreChips(int chips) const {
    // Count and check must be written as a pair, or Load rejects the count. The caller follows
    // with PersistantData::Save, which lets MoveFinish put the prize into the same write.
    PersistantData::SetInt(ChipsKey(), chips);
    PersistantData::SetInt(CheetKey(), ChipsCheck(chips));
}

void RouletteController::SaveChips() const {
    RoulettePanel* panel = m_RoulettePanel.Get();
    // CheckSliderValue takes the chip at the start of a spin, but the prize comes only at its end.
    // A save in between counts that chip as unspent: with 3 chips, a spin leaves 2 in memory and a
    // pause stores 3, so quitting mid-spin does not cost the chip. The test on Controller keeps
    // the other mode's count unaffected.
    bool travelling = panel && panel->Controller() == this && panel->Spinning();
    StoreChips(Spins() + (travelling ? 1 : 0));
}

void RouletteController::OnApplicationPause(bool paused) {
    if (!paused || !PersistantData::HasInstance()) return;
    SaveChips();
    PersistantData::Save();
}

void RouletteController::OnApplicationQuit() {
    if (!PersistantData::HasInstance()) return;
    SaveChips();
    PersistantData::Save();
}

void RouletteController::Load() {
    if (PersistantData::HasKey(ChipsKey())) {
        m_RouletteChips = PersistantData::GetInt(ChipsKey());
        m_RouletteHash = PersistantData::GetInt(CheetKey());
        // A count that does not fit its check is replaced by zero. The zero is saved before its
        // check; if the run stops between the two saves, the next load finds a mismatch and
        // arrives at zero again.
        if (m_RouletteHash != ChipsCheck(m_RouletteChips)) {
            m_RouletteChips = 0;
            PersistantData::SetInt(ChipsKey(), 0);
            PersistantData::Save();
            m_RouletteHash = ChipsCheck(0);
            PersistantData::SetInt(CheetKey(), m_RouletteHash);
            PersistantData::Save();
        }
    }
    // Runs without a saved key too, so that the button and the text agree with the count from the
    // start.
    SetSpins(m_RouletteChips);
}

void RouletteController::Unload() {
    // At the end of the run the store may have gone first.
    if (!PersistantData::HasInstance()) return;
    PersistantData::SetInt(ChipsKey(), m_RouletteChips);
    PersistantData::Save();
    PersistantData::SetInt(CheetKey(), ChipsCheck(m_RouletteChips));
    PersistantData::Save();
}

void SurvivalRouletteController::Awake() {
    if (ClaimInstance(this, false)) Load();
}

void SurvivalRouletteController::OnDestroy() {
    // A copy that is not the instance has not loaded the count, so it must not write its own over
    // the saved one.
    if (!IsInstance(this)) return;
    Unload();
}

void SurvivalRouletteController::Clear() {
    // The live count goes to zero as well, since a later SaveChips or Unload would otherwise write
    // the old count back. The button and its text are not refreshed here.
    if (auto* live = instance()) live->m_RouletteChips = 0;
    if (PersistantData::HasKey("ChipsSurvival")) PersistantData::DeleteKey("ChipsSurvival");
    if (PersistantData::HasKey("ChipsCheetSurvival")) PersistantData::DeleteKey("ChipsCheetSurvival");
}

void WaveRouletteController::Awake() {
    if (ClaimInstance(this, false)) Load();
}

void WaveRouletteController::OnDestroy() {
    if (!IsInstance(this)) return;
    Unload();
}

void WaveRouletteController::Clear() {
    if (auto* live = instance()) live->m_RouletteChips = 0;
    if (PersistantData::HasKey("ChipsWave")) PersistantData::DeleteKey("ChipsWave");
    if (PersistantData::HasKey("ChipsCheetWave")) PersistantData::DeleteKey("ChipsCheetWave");
}

// ---------------------------------------------------------------- chip rules

int SurvivorRouletteRule::ChipsAt(int seconds) {
    // The tiers are tested from the highest down. RuleProcess pays in odd minutes, so minute 3
    // (180 seconds) gives 1 chip, minute 5 (300) gives 2, minutes 7 to 39 give 3, and minute 41
    // (2460) onwards gives 4.
    if (seconds >= 2460) return 4;
    if (seconds >= 360) return 3;
    if (seconds >= 300) return 2;
    return 1;
}

void SurvivorRouletteRule::RuleProcess() {
    SurvivalRouletteController* roulette = SurvivalRouletteController::instance();
    // Leaves before the minute is recorded, so a controller that appears later in the same minute
    // can still be paid.
    if (!roulette) return;
    int t = Vorlan::GameModes::SurvivalTimer::CurrentTimeToInt();
    int m = t / 60;
    // The rule may be processed many times within a minute, but only the first pass in a new
    // minute goes on. A minute in which no call falls is not paid afterwards.
    if (m == LastTimeCheck) return;
    LastTimeCheck = m;
    // Minute 1 is odd but lies below 120 seconds, so the first payment comes at minute 3.
    if (t >= 120 && m % 2 == 1) roulette->AddChips(ChipsAt(t));
}

int WaveRouletteRule::ChipsAt(int wave) {
    // WaveHandler passes odd waves from 3 on: wave 3 gives 1 chip, wave 5 gives 2, waves 7 to 39
    // give 3, and wave 41 onwards gives 4.
    if (wave >= 41) return 4;
    if (wave >= 6) return 3;
    if (wave == 5) return 2;
    return 1;
}

void WaveRouletteRule::RuleBegin() {
    // A second subscription would pay each wave twice and overwrite the token needed to remove the
    // first.
    if (listening_) return;
    // The lambda holds this, so the subscription must end through RuleEnd before the rule object
    // goes away.
    listener_ = Vorlan::GameModes::ArenaWave::OnNumberUpdate().Add([this](int wave) { WaveHandler(wave); });
    listening_ = true;
}

void WaveRouletteRule::RuleEnd() {
    if (!listening_) return;
    Vorlan::GameModes::ArenaWave::OnNumberUpdate().Remove(listener_);
    listening_ = false;
}

void WaveRouletteRule::WaveHandler(int wave) {
    WaveRouletteController* roulette = WaveRouletteController::instance();
    // Wave 1 is odd but pays nothing. Each update is paid as it arrives, with no memory of waves
    // already paid.
    if (wave % 2 == 1 && wave > 1 && roulette) roulette->AddChips(ChipsAt(wave));
}

// ---------------------------------------------------------------- cells and buttons

void RouletteCell::Fields(Engine::FieldVisitor& v) {
    v.Field("m_IconImage", m_IconImage);
    v.Field("m_Background", m_Background);
    v.Field("m_SelectBackgroundSprite", m_SelectBackgroundSprite);
    v.Field("m_UnselectBackgroundSprite", m_UnselectBackgroundSprite);
}

Engine::RectTransform* RouletteCell::rectTransform() {
    // Looked up on first use and then kept, because the strip asks for it several times per cell
    // in each frame.
    if (!m_RectTransform) m_RectTransform = GetComponent<Engine::RectTransform>();
    return m_RectTransform.Get();
}

void RouletteCell::SetPrize(Roulette::Prize* prize) {
    m_Prize = prize;
    if (m_IconImage) m_IconImage->SetSprite(prize ? prize->Icon() : nullptr);
}

void RouletteCell::SetSelectState(bool selected) {
    // CheckSelectedCell calls this for the cells on each frame; the early return limits sprite
    // changes to the moments when the selection moves.
    if (selectState_ == (selected ? 1 : 0)) return;
    selectState_ = selected ? 1 : 0;
    if (m_Background)
        m_Background->SetSprite(selected ? m_SelectBackgroundSprite.Get() : m_UnselectBackgroundSprite.Get());
}

void LuckUpButton::Fields(Engine::FieldVisitor& v) {
    v.Field("m_IconImage", m_IconImage);
    v.Field("m_CurrentDiscribution", m_CurrentDiscribution);
    v.Field("m_LuckDiscribution", m_LuckDiscribution);
}

Engine::Button* LuckUpButton::Button() {
    if (!m_Button) m_Button = GetComponent<Engine::Button>();
    return m_Button.Get();
}

void LuckUpButton::SetLuckPrize(Roulette::Prize* prize, float current, float luck) {
    if (m_IconImage) m_IconImage->SetSprite(prize ? prize->Icon() : nullptr);
    if (m_CurrentDiscribution) m_CurrentDiscribution->SetText(PercentText(current) + "%");
    // The bonus is what ApplyLuck adds before it normalizes the whole distribution, so the
    // resulting chance need not be the plain sum of the two numbers shown.
    if (m_LuckDiscribution) m_LuckDiscribution->SetText("+" + PercentText(luck) + "%");
}

void GetPrizePanel::Fields(Engine::FieldVisitor& v) {
    v.Field("m_Icon", m_Icon);
    v.Field("m_PrizeName", m_PrizeName);
}

void GetPrizePanel::Show(Roulette::Prize* prize) {
    gameObject().SetActive(true);
    if (m_Icon) m_Icon->SetSprite(prize ? prize->Icon() : nullptr);
    if (m_PrizeName) m_PrizeName->SetText(prize ? prize->Description() : std::string());
}

// ---------------------------------------------------------------- the panel

void RoulettePanel::Fields(Engine::FieldVisitor& v) {
    v.Field("m_Description", m_Description);
    v.Field("SupportFinger", SupportFinger);
    v.Field("m_Slider", m_Slider);
    v.Field("m_LuckButton", m_LuckButton);
    v.Field("m_BackButton", m_BackButton);
    v.Field("m_GetPrizePanel", m_GetPrizePanel);
    v.Field("m_LuckPanel", m_LuckPanel);
    v.Field("LuckUpContainer", LuckUpContainer);
    v.Field("LuckIndicator", LuckIndicator);
    v.Field("m_Mask", m_Mask);
    v.Field("m_MovableContainer", m_MovableContainer);
    v.Field("m_MusicSource", m_MusicSource);
    v.Field("SelectPositionPercent", SelectPositionPercent);
    v.Field("m_TotalLenghtPerSlider", m_TotalLenghtPerSlider);
    v.Field("m_SpeedPerLenght", m_SpeedPerLenght);
    v.Field("CellPrefab", CellPrefab);
    v.Field("CellPoolCount", CellPoolCount);
    v.Field("LuckUpPrefab", LuckUpPrefab);
    v.Field("LuckUpPoolCount", LuckUpPoolCount);
}

namespace {
Engine::AnimationCurve CurveOf(const Engine::Json::Value& document, const char* what, const std::string& owner) {
    // A missing or malformed curve falls back to the default one instead of stopping Awake, so the
    // cells below are still collected.
    if (document.is_null()) return Engine::AnimationCurve();
    try {
        return Engine::AnimationCurve(document);
    } catch (const std::exception& e) {
        Engine::Debug::LogWarning("RoulettePanel '" + owner + "': " + what + ": " + e.what() + "; linear used");
        return Engine::AnimationCurve();
    }
}
}  // namespace

void RoulettePanel::Awake() {
    lengthCurve_ = CurveOf(m_TotalLenghtPerSlider, "m_TotalLenghtPerSlider", Name());
    speedCurve_ = CurveOf(m_SpeedPerLenght, "m_SpeedPerLenght", Name());
    // The order of the children becomes the order of the cells from left to right. Start takes the
    // cell width from the first entry, and the random filling needs the list too.
    MovableCells.clear();
    if (Engine::RectTransform* strip = m_MovableContainer.Get())
        for (Engine::Transform* child : strip->transform().Children())
            if (auto* cell = child->GetComponent<RouletteCell>()) MovableCells.emplace_back(cell);
}

void RoulettePanel::Start() {
    if (Engine::RectTransform* strip = m_MovableContainer.Get())
        if (Engine::RectTransform* window = strip->ParentRect()) {
            // The borders are in the coordinates of the strip's parent, the same ones in which
            // MoveContainer measures a cell's right edge. A rectangle with x -300 and width 600
            // gives -300 and 300.
            Engine::Rect r = window->GetRect();
            leftBorder = r.x;
            rightBorder = r.x + r.width;
        }
    // SelectPositionPercent works as a fraction: 0.5 of a mask 600 wide puts the selection point
    // at 300.
    if (Engine::RectTransform* mask = m_Mask.Get()) SelectOffset = mask->GetRect().width * SelectPositionPercent;
    // One width serves for all cells, so they must be equally wide. If it stays at zero, the spin
    // and recycling code skips its work that depends on the width.
    if (!MovableCells.empty())
        if (Engine::RectTransform* rt = MovableCells.front()->rectTransform()) CellSpace = rt->sizeDelta.x;
    Relayout();
}

void RoulettePanel::OnEnable() {
    // Opening the panel drops any length left from an earlier spin, so Update does not carry on
    // with it. The cells are filled from the distribution given by SetController; when that is
    // empty they keep their former prizes.
    RouletteResidualLenght = 0;
    ResetSlider();
    GenerateRandomCells();
    if (m_Description)
        m_Description->SetText("You have " + std::to_string(Controller() ? Controller()->Spins() : 0) + " spins");
    if (SupportFinger) SupportFinger->SetActive(true);
    if (LuckIndicator) LuckIndicator->gameObject().SetActive(false);
}

void RoulettePanel::SetController(RouletteController* controller) {
    m_Controller = controller;
    m_PrizesDistribution.clear();
    if (!controller) return;
    // The panel works on a copy, so ApplyLuck can change chances without touching the controller's
    // own distribution. It must be filled before the luck buttons are built, because they remember
    // indexes into it.
    if (PrizeDistribution* d = controller->Distribution()) m_PrizesDistribution = d->m_Distributions;
    GenerateLuckUpButtons(controller->LuckPrizes());
    Luck = false;
}

void RoulettePanel::ResetSlider() {
    RouletteController* controller = Controller();
    bool chips = controller && controller->Spins() > 0;
    if (Engine::Slider* slider = m_Slider.Get()) {
        // Setting the value without notification keeps the reset from being reported as a move by
        // the player.
        slider->SetValueWithoutNotify(0);
        slider->SetInteractable(chips);
    }
    // Without chips the luck button is left as it is. The back button returns in either case,
    // since BeginDrag may have hidden it.
    if (chips && m_LuckButton) m_LuckButton->SetActive(CanLuckUp());
    if (m_BackButton) m_BackButton->SetActive(true);
}

void RoulettePanel::GenerateRandomCells() {
    LastGeneratedPrize = nullptr;
    const auto& entries = m_PrizesDistribution;
    if (entries.empty()) return;
    for (const auto& ref : MovableCells) {
        RouletteCell* cell = ref.Get();
        if (!cell) continue;
        // Neighbours differ when the distribution has two prizes to alternate.
        int others = 0;
        // Counts the entries that differ from the previous cell. The choice is even among those
        // entries and ignores their probabilities, as these cells are only decoration.
        for (const auto& e : entries) others += e.Prize.Get() != LastGeneratedPrize ? 1 : 0;
        Roulette::Prize* prize = nullptr;
        if (others == 0) {
            prize =
                entries[static_cast<size_t>(Engine::Random::Range(0, static_cast<int>(entries.size())))].Prize.Get();
        } else {
            // The counter drops only on entries that qualify. With A, B, C and B last, two remain;
            // a pick of 1 passes A, skips B without counting and takes C.
            int pick = Engine::Random::Range(0, others);
            for (const auto& e : entries)
                if (e.Prize.Get() != LastGeneratedPrize && pick-- == 0) {
                    prize = e.Prize.Get();
                    break;
                }
        }
        // Kept beyond this loop: GenerateNextCell compares with it, so the first recycled cell
        // also differs from the strip's last one where possible.
        LastGeneratedPrize = prize;
        cell->SetPrize(prize);
    }
}

// ---- the slider's pointer

void RoulettePanel::MouseDown() {
    Engine::Slider* slider = m_Slider.Get();
    if (!slider) return;
    // A valid pull starts near the slider's beginning: a press at 0.15 is accepted, one at 0.6 is
    // not. A refused press sets the value back and disables the slider, so the handle cannot jump
    // to the pointer and start a spin.
    Fail = slider->Value() > 0.2f || !slider->Interactable();
    if (slider->Interactable()) {
        slider->SetEnabled(!Fail);
        if (Fail) slider->SetValueWithoutNotify(0);
    }
}

void RoulettePanel::MouseUp() {
    if (!Fail) return;
    Fail = false;
    if (Engine::Slider* slider = m_Slider.Get()) slider->SetEnabled(true);
}

void RoulettePanel::BeginDrag() {
    if (SupportFinger) SupportFinger->SetActive(false);
    // Kept apart from Fail because MouseUp clears Fail, possibly before EndDrag asks whether the
    // drag was valid.
    FailDrag = Fail;
    if (Fail) return;
    Engine::Slider* slider = m_Slider.Get();
    if (!slider) return;
    // The value is tested again because it may have grown between the press and the start of the
    // drag.
    if (slider->Value() > 0.2f) {
        FailDrag = true;
        if (slider->Interactable()) slider->SetValueWithoutNotify(0);
        slider->SetEnabled(false);
    } else {
        slider->SetEnabled(true);
        // A valid drag may become a spin, so the luck and back buttons go now and return with
        // ResetSlider.
        if (m_LuckButton) m_LuckButton->SetActive(false);
        if (m_BackButton) m_BackButton->SetActive(false);
    }
}

void RoulettePanel::EndDrag() {
    // The spin is tried first, while the slider still holds the pulled value, which sets the
    // length of the spin.
    if (!FailDrag) CheckSliderValue();
    MouseUp();
}

// ---- a spin

int RoulettePanel::IndexOfSelected() const {
    for (size_t i = 0; i < MovableCells.size(); ++i)
        if (MovableCells[i].Get() == SelectedCell.Get() && SelectedCell) return static_cast<int>(i);
    // With no cell selected, -1 makes the later index + 1 come to 0. The result holds only until
    // the next recycling, which shifts the positions.
    return -1;
}

float RoulettePanel::StripX() const { return m_MovableContainer ? m_MovableContainer->anchoredPosition.x : 0.0f; }

void RoulettePanel::SetStripX(float x) {
    if (m_MovableContainer) m_MovableContainer->anchoredPosition.x = x;
}

void RoulettePanel::Relayout() {
    for (size_t i = 0; i < MovableCells.size(); ++i)
        if (RouletteCell* cell = MovableCells[i].Get())
            if (Engine::RectTransform* rt = cell->rectTransform()) {
                // Anchoring to the left edge makes x count from the strip's left side. With cells
                // 100 wide and a pivot of 0.5, the cell at index 2 stands at 2 * 100 + 50 = 250.
                rt->anchorMin.x = rt->anchorMax.x = 0;
                rt->anchoredPosition.x = static_cast<float>(i) * CellSpace + CellSpace * rt->pivot.x;
            }
}

void RoulettePanel::CheckSliderValue() {
    Engine::Slider* slider = m_Slider.Get();
    RouletteController* controller = Controller();
    if (!slider || !slider->Interactable() || !controller) return;
    OnSpin.Raise();
    // The outcome is fixed here, before anything moves; the scrolling only has to bring this prize
    // under the selection point. OnSpin has been raised by then, even if no prize can be drawn.
    NeedPrize = PrizeProbabilitiesUtility::GetRandomPrize(m_PrizesDistribution);
    if (!NeedPrize) {
        // Nothing within reach can be given: the chip stays, nothing turns.
        Engine::Debug::LogWarning("The roulette has no prize that can be given");
        ResetSlider();
        return;
    }
    Engine::Debug::Log("You must get " + NeedPrize->Name());
    controller->SetSpins(controller->Spins() - 1);
    if (m_Description) m_Description->SetText("You have " + std::to_string(controller->Spins()) + " spins");

    RouletteCell* selected = SelectedCell.Get();
    // The distance from the selected cell's pivot to the selection point, positive when the cell
    // lies to the right. Adding it lets the spin be counted in whole cells from an aligned start.
    float a = 0;
    if (selected && selected->rectTransform())
        a = selected->rectTransform()->anchoredPosition.x - SelectOffset + StripX();
    int c = CellSpace > 0 ? static_cast<int>(std::floor(lengthCurve_.Evaluate(slider->Value()) / CellSpace)) : 0;
    RouletteCount = c;
    // The stop is shifted by up to 0.3 of a cell to look less regular. It stays under half a cell,
    // so the intended cell is still the nearest one.
    float r = Engine::Random::Range(-0.3f, 0.3f);
    // With cells 100 wide, a = 10, c = 20 and r = 0.2, the length is 10 + 21.2 * 100 = 2130. The
    // cell that stops at the point lies c + 1 places to the right of the one selected now.
    RouletteTotalLenght = RouletteResidualLenght = a + (static_cast<float>(c) + 1 + r) * CellSpace;
    slider->SetInteractable(false);
    // Becomes the number of cells to recycle before the one that carries the prize. With 9 cells,
    // index 4 selected and c = 20, it is 20 + 5 - 9 = 16, so the seventeenth recycled cell gets
    // NeedPrize. The length curve must give enough cells to keep this at zero or above: a negative
    // start never meets the zero test in MoveContainer, and the drawn prize is then not put on the
    // strip.
    RouletteCount += IndexOfSelected() + 1;
    RouletteCount -= static_cast<int>(MovableCells.size());
    if (m_MusicSource) m_MusicSource->Play();
}

void RoulettePanel::Update() {
    CheckSelectedCell();
    if (RouletteResidualLenght <= 0) return;
    // Speed depends on the length still to go, which lets the curve slow the strip near its end.
    // It must stay above zero until then, or the spin does not finish. Unscaled time keeps the
    // strip turning while game time is stopped.
    MoveContainer(Engine::Time::UnscaledDeltaTime() * speedCurve_.Evaluate(RouletteResidualLenght));
    if (RouletteResidualLenght <= 0) {
        // The prize and the chip count are settled before ResetSlider, which unlocks the slider
        // for the next spin according to the chips left.
        MoveFinish();
        RouletteResidualLenght = 0;
        ResetSlider();
    }
}

void RoulettePanel::CheckSelectedCell() {
    RouletteCell* best = nullptr;
    float bestDistance = 0;
    float strip = StripX();
    for (const auto& ref : MovableCells) {
        RouletteCell* cell = ref.Get();
        if (!cell || !cell->rectTransform()) continue;
        float d = std::fabs(SelectOffset - (cell->rectTransform()->anchoredPosition.x + strip));
        // The strict comparison keeps the earlier cell when two are equally near. An empty strip
        // leaves nothing selected.
        if (!best || d < bestDistance) {
            best = cell;
            bestDistance = d;
        }
    }
    SelectedCell = best;
    for (const auto& ref : MovableCells)
        if (RouletteCell* cell = ref.Get()) cell->SetSelectState(cell == best);
}

void RoulettePanel::MoveContainer(float step) {
    // The last step is cut to the length left, so the strip stops exactly where CheckSliderValue
    // planned, whatever the frame time.
    step = std::min(step, RouletteResidualLenght);
    float x = StripX() - step;
    RouletteResidualLenght -= step;
    if (CellSpace > 0) {
        // A long frame can push several cells past the border, so the test repeats until the first
        // cell is still visible.
        while (!MovableCells.empty()) {
            RouletteCell* cell = MovableCells.front().Get();
            Engine::RectTransform* rt = cell ? cell->rectTransform() : nullptr;
            // Without a rectangle the first cell cannot be measured or moved, and going on would
            // loop forever.
            if (!rt) break;
            float rightEdge = rt->anchoredPosition.x + (1 - rt->pivot.x) * CellSpace + x;
            if (rightEdge >= leftBorder) break;
            // The first cell leaves on the left and comes back on the right.
            Engine::Ref<RouletteCell> moved = MovableCells.front();
            MovableCells.erase(MovableCells.begin());
            MovableCells.push_back(moved);
            cell->transform().SetAsLastSibling();
            // The count is compared before it is lowered, so zero marks exactly one recycled cell
            // in a spin. LastGeneratedPrize is not changed by NeedPrize; the cells around it
            // differ because GenerateNextCell avoids that prize while it has another choice.
            cell->SetPrize(RouletteCount == 0 ? NeedPrize : GenerateNextCell());
            --RouletteCount;
            // Relayout moves the remaining cells one place left, and this shift cancels that on
            // screen. With cells 100 wide and x = -110, the second cell at 150 appears at 40;
            // afterwards it sits at 50 with x = -10, again at 40.
            x += CellSpace;
            Relayout();
        }
    }
    SetStripX(x);
}

Roulette::Prize* RoulettePanel::GenerateNextCell() {
    // Uniform over the entries that can be given and differ from the last
    // cell and the drawn prize; with too few distinct prizes the rules are
    // relaxed in turn (the drawn prize, then the last cell, then givable).
    const auto& entries = m_PrizesDistribution;
    // With only A and B, where A is drawn and B came last, the first pass finds nothing and the
    // second allows A, so the strip alternates. The last pass accepts any entry that has a prize;
    // null comes back only when there is none.
    for (int relax = 0; relax < 4; ++relax) {
        auto fits = [&](const PrizeProbability& e) {
            Roulette::Prize* p = e.Prize.Get();
            if (!p) return false;
            if (relax < 1 && p == NeedPrize) return false;
            if (relax < 2 && p == LastGeneratedPrize) return false;
            if (relax < 3 && !p->CanBeGiven()) return false;
            return true;
        };
        int count = 0;
        for (const auto& e : entries) count += fits(e) ? 1 : 0;
        if (count == 0) continue;
        int pick = Engine::Random::Range(0, count);
        // The test runs a second time here and has to agree with the count above, so CanBeGiven
        // must give steady answers within a call.
        for (const auto& e : entries)
            if (fits(e) && pick-- == 0) {
                LastGeneratedPrize = e.Prize.Get();
                return LastGeneratedPrize;
            }
    }
    return nullptr;
}

void RoulettePanel::MoveFinish() {
    // The cell under the point after the last step.
    CheckSelectedCell();
    RouletteCell* selected = SelectedCell.Get();
    RouletteController* controller = Controller();
    if (selected && selected->Prize()) {
        // The player gets what the cell under the point shows, so the strip and the reward agree
        // even if that cell does not hold NeedPrize.
        Roulette::Prize* prize = selected->Prize();
        // The spent chip and the prize reach the save file in one write.
        if (controller) controller->StoreChips(controller->Spins());
        prize->WillBeGiven();
        // Puts the economy values changed by the prize into the store before the save below.
        if (auto* economy = Game::Character::PlayerInfoManager::InstanceOrNull()) economy->SaveAllInfoValues();
        PersistantData::Save();
        if (m_GetPrizePanel) m_GetPrizePanel->Show(prize);
    } else if (controller) {
        // A spin that ends on a cell without a prize still uses up its chip.
        controller->StoreChips(controller->Spins());
        PersistantData::Save();
    }
    // Raised luck lasts for one finished spin. The controller's distribution is copied again,
    // which also undoes several boosts gathered before that spin.
    if (Luck) {
        if (LuckIndicator) LuckIndicator->gameObject().SetActive(false);
        Luck = false;
        m_PrizesDistribution.clear();
        if (controller && controller->Distribution())
            m_PrizesDistribution = controller->Distribution()->m_Distributions;
    }
}

// ---- luck-up

bool RoulettePanel::CanLuckUp() const {
    RouletteController* controller = Controller();
    if (!controller || !AdsManager::IsRewardReady()) return false;
    // One luck prize that can be given is enough to offer the button; GenerateLuckUpButtons hides
    // the others one by one.
    for (const LuckPrize& luck : controller->LuckPrizes())
        if (luck.Prize() && luck.Prize()->CanBeGiven()) return true;
    return false;
}

const std::vector<Engine::Ref<LuckUpButton>>& RoulettePanel::LuckUpButtons() {
    // A flag and not an empty list marks the search as done, so a container without buttons is not
    // searched again. Inactive buttons are included because unused ones are switched off.
    if (!luckUpButtonsFound_) {
        luckUpButtonsFound_ = true;
        if (Engine::Transform* container = LuckUpContainer.Get())
            for (LuckUpButton* b : container->GetGameObject()->GetComponentsInChildren<LuckUpButton>(true))
                luckUpButtons_.emplace_back(b);
    }
    return luckUpButtons_;
}

void RoulettePanel::GenerateLuckUpButtons(const std::vector<LuckPrize>& luckPrizes) {
    const auto& buttons = LuckUpButtons();
    for (size_t i = 0; i < buttons.size(); ++i) {
        LuckUpButton* button = buttons[i].Get();
        if (!button) continue;
        // Buttons and luck prizes are paired by position; buttons beyond the list, or whose prize
        // cannot be given now, are hidden.
        bool shown = i < luckPrizes.size() && luckPrizes[i].Prize() && luckPrizes[i].Prize()->CanBeGiven();
        button->gameObject().SetActive(shown);
        // Listeners of the previous controller must go, even from hidden buttons, or a click would
        // also apply an index meant for another distribution.
        if (Engine::Button* b = button->Button()) b->onClick.RemoveAllListeners();
        if (!shown) continue;
        int index = PrizeProbabilitiesUtility::IndexOf(m_PrizesDistribution, luckPrizes[i].Prize());
        if (index < 0) continue;
        float luck = luckPrizes[i].LuckDistribution();
        button->SetLuckPrize(luckPrizes[i].Prize(), m_PrizesDistribution[static_cast<size_t>(index)].Probability, luck);
        // The callback holds a Ref and not a bare pointer, because the panel may be gone before
        // the click or before the ad ends. The index and the bonus are copied for the same delay.
        if (Engine::Button* b = button->Button())
            b->onClick.AddListener([self = Engine::Ref<RoulettePanel>(this), index, luck] {
                RoulettePanel* panel = self.Get();
                if (!panel) return;
                AdsManager::ShowRewardAd([self, index, luck](AdsResult result) {
                    auto apply = [self, index, luck, result] {
                        if (RoulettePanel* live = self.Get()) live->ApplyLuck(index, luck, result);
                    };
                    // The result passes through the executer's queue when there is one, and is
                    // otherwise applied directly in the ad's callback.
                    if (auto* queue = Game::GlobalComponent::MainThreadExecuter::Instance())
                        queue->Run(apply);
                    else
                        apply();
                });
                if (panel->m_LuckPanel) panel->m_LuckPanel->SetActive(false);
                if (panel->m_LuckButton) panel->m_LuckButton->SetActive(false);
            });
    }
}

void RoulettePanel::ApplyLuck(int index, float luck, AdsResult result) {
    if (result != AdsResult::Finished) return;
    // The distribution may have been replaced or emptied while the ad was running, so the
    // remembered index is checked against its present size.
    if (index < 0 || static_cast<size_t>(index) >= m_PrizesDistribution.size()) return;
    PrizeProbability& entry = m_PrizesDistribution[static_cast<size_t>(index)];
    Roulette::Prize* prize = entry.Prize.Get();
    // The prize is read before the entry is overwritten. Normalizing afterwards brings the other
    // chances back into proportion with the raised one.
    entry = PrizeProbability(prize, entry.Probability + luck);
    PrizeProbabilitiesUtility::Normalize(m_PrizesDistribution);
    if (LuckIndicator) {
        LuckIndicator->SetSprite(prize ? prize->Icon() : nullptr);
        LuckIndicator->gameObject().SetActive(true);
    }
    // Tells MoveFinish to restore the controller's distribution after the next spin.
    Luck = true;
}

}  // namespace Roulette
