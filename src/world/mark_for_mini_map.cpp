/*
 * Draws an object's icon under the map plane and moves it along with the object. Init is the gate:
 * until it finds a map plane, the mark only remembers in `shown` what was asked, and Update draws
 * it later. Update also stores the map's target, which the end-of-frame routine reads to choose
 * between icon and edge arrow by their alphas. The metro variant makes its icon tappable and turns
 * taps into calls on MetroManager.
 */
#include "world/mark_for_mini_map.h"

#include "platform/physics.h"
#include "platform/ui.h"
#include "vehicles/metro.h"
#include "world/mini_map.h"

#include <cmath>

// ---------------------------------------------------------------- mark

void MarkForMiniMap::Fields(Engine::FieldVisitor& v) {
    v.Field("IconImage", IconImage);
    v.Field("ArrowImage", ArrowImage);
    v.Field("RotateArrow", RotateArrow);
    v.Field("FullMapArrow", FullMapArrow);
    v.Field("NotFullMapVisibleRange", NotFullMapVisibleRange);
    v.Field("Color", Color);
    v.Field("IconScale", IconScale);
    v.Field("ArrowScale", ArrowScale);
    v.Field("SortLayer", SortLayer);
    v.Field("blinkIcon", blinkIcon);
    v.Field("blinkTime", blinkTime);
}

void MarkForMiniMap::Awake() {
    Init();
    // A mark made disabled hides, as one disabled later does.
    if (!Enabled()) HideIcon();
}

// Once an icon exists this returns at once, so callers can use it as a test. The parent and iconY
// must be set before DrawIcon, which reads both.
bool MarkForMiniMap::Init() {
    if (Drawn()) return true;
    MiniMap* map = MiniMap::Instance();
    Engine::GameObject* plane = map ? map->MapPlane() : nullptr;
    if (!plane) return false;
    miniMap = map;
    parent = &plane->transform();
    // An orthographic size of 50 gives an arrow circle of radius 37, inside the view's edge.
    visibleRange = map->MiniMapOrthographicSize - MarkVisibleOffset;
    // The added 1 lifts a mark with SortLayer 0 off the plane; a plane at height 0 and SortLayer 2
    // give 3.
    iconY = SortLayer + plane->transform().Position().y + 1;
    DrawIcon();
    return Drawn();
}

// Overwrites the whole renderer colour from Color, so a lasting tint has to be stored in Color. A
// null renderer is skipped, which lets callers paint an arrow that was never made.
void MarkForMiniMap::Paint(Engine::SpriteRenderer* renderer, float alpha) const {
    if (renderer) renderer->color = Color.WithAlpha(alpha);
}

void MarkForMiniMap::DrawIcon() {
    if (Drawn() || !parent) return;
    Engine::GameObject* icon = Engine::GameObject::Create("MapIcon", parent.Get());
    Engine::Vector3 p = transform().Position();
    icon->transform().SetPosition(Engine::Vector3(p.x, iconY, p.z));
    // Sprites stand upright by default; this lays the icon flat for a camera looking down.
    icon->transform().SetRotation(Engine::Quaternion::Euler(90, 0, 0));
    icon->transform().SetLocalScale(Engine::Vector3(IconScale, IconScale, IconScale));
    icon->SetLayer(MMLayer);
    auto* renderer = icon->AddComponent<Engine::SpriteRenderer>();
    if (Engine::Sprite* sprite = IconImage.Get()) renderer->sprite = sprite->Name();
    Paint(renderer, Color.a);
    drawedIcon = icon;
    drawedIconSprite = renderer;
    drawing = true;
}

void MarkForMiniMap::OnEnable() {
    ShowIcon();
    // An arrow image assigned while the mark is enabled takes effect at the next enable.
    if (ArrowImage) arrowRoutine = StartRoutine(ArrowRoutine());
}

void MarkForMiniMap::OnDisable() {
    HideIcon();
    if (arrowRoutine) StopRoutine(arrowRoutine);
    arrowRoutine = {};
}

// The icon and arrow hang under the map plane, not under this object, so they would outlive it.
void MarkForMiniMap::OnDestroy() {
    if (Engine::GameObject* icon = drawedIcon.Get()) Engine::Destroy(icon);
    if (Engine::GameObject* arrow = drawedArrow.Get()) Engine::Destroy(arrow);
}

void MarkForMiniMap::ShowIcon() {
    // Read before Init and the assignments below, which set both flags.
    bool wasShowing = shown && drawing;
    shown = true;
    if (!Init()) return;
    drawing = true;
    // Owners may show a shown mark every frame: the blinking goes on.
    if (blinkIcon && !wasShowing) {
        isBlinkVisible = true;
        lastBlinkTime = Engine::Time::TimeSinceStart();
        drawedIcon->SetActive(true);
    }
    Paint(drawedIconSprite.Get(), 1);
    // The arrow turns opaque as well, until ArrowStep next picks one of the two.
    Paint(drawedArrowSprite.Get(), 1);
}

void MarkForMiniMap::HideIcon() {
    // Cleared even when nothing is drawn, or Update would draw the mark once a map appears.
    shown = false;
    if (!Drawn()) return;
    // Stops ArrowStep too, which would otherwise paint the icon back to alpha 1.
    drawing = false;
    Paint(drawedIconSprite.Get(), 0);
    Paint(drawedArrowSprite.Get(), 0);
}

void MarkForMiniMap::Blink() {
    // Game time: a paused game stops the blinking.
    float now = Engine::Time::TimeSinceStart();
    // With blinkTime 0.5 the icon is on for half a second and off for half. The small tolerance
    // accepts an interval that rounding left just short.
    if (now - lastBlinkTime < blinkTime - 1e-6f) return;
    lastBlinkTime = now;
    isBlinkVisible = !isBlinkVisible;
    // Blinking switches the object and hiding changes the alpha, so neither undoes the other.
    drawedIcon->SetActive(isBlinkVisible);
}

void MarkForMiniMap::Update() {
    MiniMap* map = miniMap.Get();
    if (!Drawn()) {
        // The map came after the mark: it draws now, as it was last asked.
        if (!shown || !Init()) return;
        ShowIcon();
        // Init has just set miniMap, so the value read at the top is stale.
        map = miniMap.Get();
    }
    // Stored before the early return below, so the target stays current while the mark is hidden.
    target = map ? map->CurrentTarget() : nullptr;
    if (blinkIcon && shown) Blink();
    if (!drawing) return;
    Engine::Vector3 p = transform().Position();
    drawedIcon->transform().SetPosition(Engine::Vector3(p.x, iconY, p.z));
    ScaleControll();
}

// On the full map icons grow with the zoom, so that they stay readable: IconScale 20 and a camera
// size of 400 give 20 + 400 / 8 = 70. On the small map the scale returns to IconScale.
void MarkForMiniMap::ScaleControll() {
    Engine::GameObject* icon = drawedIcon.Get();
    if (!icon) return;
    float scale = IconScale;
    if (MiniMap* map = miniMap.Get(); map && map->IsFullScreen)
        if (Engine::Camera* camera = map->MiniMapCamera.Get())
            scale += camera->OrthographicSize() / ScaleCounterReduction;
    icon->transform().SetLocalScale(Engine::Vector3(scale, scale, scale));
}

// Waiting for the end of the frame lets ArrowStep use the positions and target that this frame's
// updates left. The loop has no exit of its own; OnDisable stops it.
Engine::Routine MarkForMiniMap::ArrowRoutine() {
    while (true) {
        co_await Engine::WaitForEndOfFrame();
        ArrowStep();
    }
}

void MarkForMiniMap::ArrowStep() {
    MiniMap* map = miniMap.Get();
    Engine::GameObject* from = target.Get();
    if (!drawing || !map || !from) return;
    Engine::Vector3 a = from->transform().Position(), b = transform().Position();
    // Distance is measured on the ground, with world z as the second component; height plays no
    // part.
    Engine::Vector2 towards(b.x - a.x, b.z - a.z);
    float d = towards.Magnitude();
    // With a radius of 37 and an object 60 east and 80 north, d is 100, the direction is (0.6,
    // 0.8) and the arrow sits 22.2 east and 29.6 north of the target. Without FullMapArrow and
    // with a range of 90 the icon would stay instead. For a non-negative radius the first test
    // also keeps the division from meeting zero.
    if (d > visibleRange && !map->IsFullScreen && (FullMapArrow || d < NotFullMapVisibleRange)) {
        Engine::Vector2 dir = towards / d;
        DrawArrow(Engine::Vector3(a.x + dir.x * visibleRange, iconY, a.z + dir.y * visibleRange), true);
        Paint(drawedIconSprite.Get(), 0);
    } else {
        DrawArrow(Engine::Vector3(), false);
        Paint(drawedIconSprite.Get(), 1);
    }
}

void MarkForMiniMap::DrawArrow(Engine::Vector3 position, bool draw) {
    if (!draw) {
        Paint(drawedArrowSprite.Get(), 0);
        return;
    }
    // The arrow is made on first need, so marks that stay within the radius never create one.
    if (!drawedArrow) {
        if (!parent) return;
        Engine::GameObject* arrow = Engine::GameObject::Create("ArrowIcon", parent.Get());
        arrow->transform().SetLocalScale(Engine::Vector3(ArrowScale, ArrowScale, ArrowScale));
        arrow->SetLayer(MMLayer);
        auto* renderer = arrow->AddComponent<Engine::SpriteRenderer>();
        if (Engine::Sprite* sprite = ArrowImage.Get()) renderer->sprite = sprite->Name();
        drawedArrow = arrow;
        drawedArrowSprite = renderer;
    }
    Engine::Transform& t = drawedArrow->transform();
    t.SetPosition(position);
    if (RotateArrow) {
        // LookAt also tilts the arrow by the height difference, so only its heading is used below.
        t.LookAt(transform().Position());
        // Laid flat, facing up, its heading kept.
        t.SetEulerAngles(Engine::Vector3(90, t.EulerAngles().y, 0));
    }
    Paint(drawedArrowSprite.Get(), 1);
}

void MarkForMiniMap::RotateIcon(Engine::Vector3 eulerAngles) {
    if (!Init()) return;
    drawedIcon->transform().SetLocalEulerAngles(Engine::Vector3(0, 180, eulerAngles.y));
}

// ---------------------------------------------------------------- station mark

void MetroMarkForMiniMap::Fields(Engine::FieldVisitor& v) {
    MarkForMiniMap::Fields(v);
    v.Field("MainMetro", MainMetro);
}

// Init reaches this override through the virtual call, so an icon is tappable from the moment it
// is drawn.
void MetroMarkForMiniMap::DrawIcon() {
    MarkForMiniMap::DrawIcon();
    Engine::GameObject* icon = drawedIcon.Get();
    if (!icon) return;
    // Taps on the map reach the station through its icon.
    auto* box = icon->AddComponent<Engine::BoxCollider>();
    // Local units, multiplied by the icon's scale: at scale 20 the box covers 40 by 40. It is thin
    // along the sprite's normal, which is vertical once the icon lies flat.
    box->SetSize(Engine::Vector3(ColliderScaleRate, ColliderScaleRate, 0.01f));
    icon->AddComponent<MarkButton>()->Init(this);
}

// Storing Color makes the tint survive later Paint calls. The renderer keeps its own alpha, so
// recolouring a hidden icon does not reveal it.
void MetroMarkForMiniMap::SetIconColor(Engine::Color color) {
    Color = color;
    if (Engine::SpriteRenderer* renderer = drawedIconSprite.Get()) renderer->color = color.WithAlpha(renderer->color.a);
}

Engine::Color MetroMarkForMiniMap::IconColor() const { return Color; }

void MetroMarkForMiniMap::Select() { SetIconColor(Engine::Color::Green()); }

void MetroMarkForMiniMap::SetCurrent() { SetIconColor(Engine::Color::Yellow() + Engine::Color::Red()); }

void MetroMarkForMiniMap::DisableSelected() { SetIconColor(Engine::Color::White()); }

// A null sprite keeps the stored IconImage and puts it back on the renderer.
void MetroMarkForMiniMap::SetNormalSprite(Engine::Sprite* sprite) {
    if (sprite) IconImage = sprite;
    if (Engine::SpriteRenderer* renderer = drawedIconSprite.Get()) {
        renderer->sprite = IconImage ? IconImage->Name() : std::string();
        renderer->transform().SetLocalScale(Engine::Vector3(IconScale, IconScale, IconScale));
    }
    SetIconColor(Engine::Color::White());
}

// Changes the renderer alone; IconImage stays, so SetNormalSprite can restore it.
void MetroMarkForMiniMap::SetMetroSprite(Engine::Sprite* sprite) {
    if (Engine::SpriteRenderer* renderer = drawedIconSprite.Get()) renderer->sprite = sprite ? sprite->Name() : "";
}

// The first tap on a station makes it the terminus and a second tap on the same one starts the
// ride. Taps outside the metro are ignored.
void MetroMarkForMiniMap::MarckOnClick() {
    using Game::GlobalComponent::MetroManager;
    using Game::GlobalComponent::MetroPanel;
    if (!MetroManager::InstanceExists()) return;
    MetroManager& manager = MetroManager::Instance();
    if (!manager.InMetro) return;
    Game::GlobalComponent::Metro* station = MainMetro.Get();
    // Without the null test an unset MainMetro would equal an unset terminus and start a ride.
    if (station && station == manager.TerminusMetro.Get())
        manager.TakeTheSubway();
    else
        manager.SetTerminus(station);
    if (MetroPanel* panel = MetroPanel::InstanceOrNull(); panel && panel->gameObject().ActiveInHierarchy())
        panel->CheckSelected();
}

ENGINE_REGISTER(MarkForMiniMap);
ENGINE_REGISTER(MetroMarkForMiniMap);
