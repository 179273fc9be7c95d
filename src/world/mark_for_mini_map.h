// A mark that puts its object on the mini-map: an icon on the map layer that
// follows the object, and, when the object lies beyond the small map's edge,
// an arrow on a circle inside the edge that points at it instead. Owners show
// and hide a mark by enabling and disabling the component: it draws while
// enabled and hides (alpha 0) while disabled.
#pragma once

#include "platform/engine.h"
#include "platform/rendering.h"

class MiniMap;

namespace Engine {
class Sprite;
}

namespace Game::GlobalComponent {
class Metro;
}

class MarkForMiniMap : public Engine::Component {
public:
    // Without an arrow image no arrow is ever shown.
    Engine::Ref<Engine::Sprite> IconImage;
    Engine::Ref<Engine::Sprite> ArrowImage;
    // The arrow points at the object. The arrow shows at any distance beyond
    // the edge, or, without FullMapArrow, only nearer than NotFullMapVisibleRange.
    bool RotateArrow = true;
    bool FullMapArrow = true;
    float NotFullMapVisibleRange = 0;
    Engine::Color Color = Engine::Color::White();
    float IconScale = 20;
    float ArrowScale = 90;
    // A height offset that orders overlapping icons.
    float SortLayer = 0;
    bool blinkIcon = false;
    float blinkTime = 0.5f;
    bool isBlinkVisible = true;
    float lastBlinkTime = 0;

    Engine::Ref<Engine::GameObject> drawedIcon;
    Engine::Ref<Engine::GameObject> drawedArrow;
    Engine::Ref<Engine::SpriteRenderer> drawedIconSprite;
    Engine::Ref<Engine::SpriteRenderer> drawedArrowSprite;
    // The icon is drawn and follows the object.
    bool drawing = false;
    float iconY = 0;
    // The map's target, refreshed every frame; the map plane; the arrow's radius.
    Engine::Ref<Engine::GameObject> target;
    Engine::Ref<Engine::Transform> parent;
    float visibleRange = 0;
    Engine::Ref<MiniMap> miniMap;

    static constexpr int MMLayer = 21;
    static constexpr float MarkVisibleOffset = 13;
    static constexpr float ScaleCounterReduction = 8;

    void Fields(Engine::FieldVisitor& v) override;
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void OnDestroy() override;

    // Takes the map and its plane and draws the icon; false (nothing drawn)
    // while there is no map plane yet: the mark draws at its first need once
    // there is one.
    bool Init();
    virtual void DrawIcon();
    virtual void MarckOnClick() {}
    void DrawArrow(Engine::Vector3 position, bool draw);
    void ShowIcon();
    void HideIcon();
    void RotateIcon(Engine::Vector3 eulerAngles);
    void ScaleControll();

    bool Drawn() const { return drawedIcon.Get() != nullptr; }
    bool Drawing() const { return drawing; }
    // What the owner asked for last: shown (enabled) or hidden.
    bool Shown() const { return shown; }
    // The edge arrow's step, run at the end of every frame while enabled.
    void ArrowStep();

protected:
    // A drawn part's sprite and colour, alpha from `alpha`.
    void Paint(Engine::SpriteRenderer* renderer, float alpha) const;

private:
    Engine::Routine ArrowRoutine();
    void Blink();
    bool shown = false;
    Engine::RoutineHandle arrowRoutine;
};

// A metro station's mark: clickable on the map, coloured for the metro map,
// it chooses the destination or starts the ride.
class MetroMarkForMiniMap : public MarkForMiniMap {
public:
    Engine::Ref<Game::GlobalComponent::Metro> MainMetro;
    static constexpr float ColliderScaleRate = 2;

    void Fields(Engine::FieldVisitor& v) override;
    void DrawIcon() override;
    void MarckOnClick() override;

    // The chosen destination (green), the station the player is at (yellow
    // and red) and a plain one (white).
    void Select();
    void SetCurrent();
    void DisableSelected();
    // Back to the mark's own sprite and scale, in white.
    void SetNormalSprite(Engine::Sprite* sprite);
    void SetMetroSprite(Engine::Sprite* sprite);
    Engine::Color IconColor() const;

private:
    void SetIconColor(Engine::Color color);
};
