/*
 * Places HUD marks over world targets and feeds them from periodic searches. Each frame the
 * manager decides for the static mark and then for every dynamic one whether it shows, projects
 * the target to the viewport, moves the point to the border rectangle if needed and converts it to
 * the view's anchored position. Containers belong to the manager; search processes keep plain
 * pointers to them and only change their targets. SearchProcessing drives such a process from
 * physics steps and releases its marks when destroyed.
 */
#include "world/ui_mark_manager.h"

#include "core/gameplay_utils.h"
#include "player/player_interactions_manager.h"
#include "world/mini_map.h"

#include <cmath>

using Game::GlobalComponent::FastMath;

// ---------------------------------------------------------------- list asset

int MarkListBase::GetIndexByType(const std::string& type) const {
    for (size_t i = 0; i < m_Details.size(); ++i)
        if (m_Details[i].markType == type) return static_cast<int>(i);
    return -1;
}

const MarkDetails* MarkListBase::GetMarkByType(const std::string& type) const {
    int index = GetIndexByType(type);
    // The pointer leads into m_Details, so it holds only until that vector is changed.
    return index < 0 ? nullptr : &m_Details[static_cast<size_t>(index)];
}

// ---------------------------------------------------------------- views

void UIMarkViewBase::Fields(Engine::FieldVisitor& v) {
    v.Field("m_Rect", m_Rect);
    v.Field("m_Image", m_Image);
    v.Field("m_Group", m_Group);
}

Engine::RectTransform* UIMarkViewBase::Rect() {
    if (!m_Rect) m_Rect = GetComponent<Engine::RectTransform>();
    return m_Rect.Get();
}

Engine::Color UIMarkViewBase::IconColor() const {
    const Engine::Image* image = m_Image.Get();
    return image ? image->GetColor() : Engine::Color::White();
}

void UIMarkViewBase::SetIconColor(Engine::Color color) {
    if (Engine::Image* image = m_Image.Get()) image->SetColor(color);
}

void UIMarkViewBase::SetIconSprite(Engine::Sprite* sprite) {
    if (Engine::Image* image = m_Image.Get()) image->SetSprite(sprite);
}

// Only the alpha changes, so the view object stays active. Without a group the call does nothing
// and Hidden reports false.
void UIMarkViewBase::Hide(bool hide) {
    if (Engine::CanvasGroup* group = m_Group.Get()) group->SetAlpha(hide ? 0.f : 1.f);
}

bool UIMarkViewBase::Hidden() const {
    const Engine::CanvasGroup* group = m_Group.Get();
    return group && group->Alpha() == 0;
}

void UIMarkView::Fields(Engine::FieldVisitor& v) {
    UIMarkViewBase::Fields(v);
    v.Field("m_DistanceLabel", m_DistanceLabel);
    v.Field("m_ColorA", m_ColorA);
    v.Field("m_ColorB", m_ColorB);
    v.Field("m_Curve", m_Curve);
}

void UIMarkView::Awake() {
    // No curve in the data leaves the default one in place, and one that cannot be parsed is
    // logged instead of stopping the view.
    if (m_Curve.is_null()) return;
    try {
        curve_ = Engine::AnimationCurve(m_Curve);
    } catch (const std::exception& e) {
        Engine::Debug::LogWarning("UIMarkView '" + Name() + "': m_Curve: " + e.what() + "; linear used");
    }
}

void UIMarkView::Update() {
    // Unscaled time keeps the pulse running when game time is slowed or paused. The colour is
    // written every frame, so it replaces the one SetupMark gave this kind of view.
    SetIconColor(Engine::Color::Lerp(m_ColorA, m_ColorB, curve_.Evaluate(Engine::Time::UnscaledTime())));
}

void UIMarkView::SetDistance(float distance) {
    // The fraction is cut off, so 12.9 shows as "12 M". The remembered value starts at -1, which
    // lets a first distance of 0 be written.
    int whole = static_cast<int>(distance);
    if (whole == lastDistance) return;
    lastDistance = whole;
    if (Engine::Text* label = m_DistanceLabel.Get()) label->SetText(std::to_string(whole) + " M");
}

// ---------------------------------------------------------------- container

void MarkContainer::Fields(Engine::FieldVisitor& v) {
    v.Field("mark", mark);
    v.Field("target", target);
    v.Field("MinDistanceView", MinDistanceView);
    v.Field("offset", offset);
}

void MarkContainer::SetupMark(const MarkDetails& details) {
    // Distance and offset are taken over before the view is checked, so a container without a view
    // still has them.
    MinDistanceView = details.hideDistance;
    offset = Engine::Vector3(details.offset.x, details.offset.y, 0);
    UIMarkViewBase* view = mark.Get();
    if (!view) return;
    view->SetIconSprite(details.icon.Get());
    view->SetIconColor(details.color);
    view->transform().SetLocalScale(details.scale);
}

void MarkContainer::FreeResources() {
    target = nullptr;
    if (UIMarkViewBase* view = mark.Get()) Engine::Destroy(view->GetGameObject());
    mark = nullptr;
}

// ---------------------------------------------------------------- manager

void UIMarkManager::Fields(Engine::FieldVisitor& v) {
    v.Field("m_Camera", m_Camera);
    v.Field("m_StaticMark", m_StaticMark);
    // The rectangle passes through a vector as x, y, width and height, and is copied back so that
    // a visitor that writes values also reaches m_RectView.
    Engine::Vector4 rect(m_RectView.x, m_RectView.y, m_RectView.width, m_RectView.height);
    v.Field("m_RectView", rect);
    m_RectView = Engine::Rect(rect.x, rect.y, rect.z, rect.w);
    v.Field("m_DialogWindow", m_DialogWindow);
    v.Field("CenterViewPort", CenterViewPort);
    v.Field("m_MarksData", m_MarksData);
    v.Field("m_MarkParent", m_MarkParent);
    v.Field("m_UIMarkSimplePrefab", m_UIMarkSimplePrefab);
}

void UIMarkManager::Start() {
    // Without a signal the marks go off with the map.
    if (MiniMap* map = MiniMap::Instance()) {
        // The map is remembered so that OnDestroy removes the listener from the same one, or does
        // nothing if it is gone.
        signalSource = map;
        signalListener = map->OnChangeSignal.AddFor(this, [this](bool hasSignal) { SetEnabled(hasSignal); });
    }
}

void UIMarkManager::OnDestroy() {
    if (MiniMap* map = signalSource.Get()) map->OnChangeSignal.Remove(signalListener);
}

void UIMarkManager::OnEnable() {
    if (Engine::Transform* views = m_MarkParent.Get())
        if (views != &transform()) views->gameObject().SetActive(true);
}

void UIMarkManager::OnDisable() {
    if (Engine::Transform* views = m_MarkParent.Get())
        if (views != &transform()) views->gameObject().SetActive(false);
}

void UIMarkManager::ActivateStaticMark(bool active) {
    if (active == staticMarkActive) return;
    staticMarkActive = active;
    if (UIMarkViewBase* view = m_StaticMark.mark.Get()) view->gameObject().SetActive(active);
}

MarkContainer* UIMarkManager::AddDinamicMark(Engine::Transform* target, const std::string& type) {
    const MarkListBase* data = m_MarksData.Get();
    const MarkDetails* details = data ? data->GetMarkByType(type) : nullptr;
    // Thrown before anything is created, also when no list asset is set, so a failed call leaves
    // no half-made mark behind.
    if (!details) throw std::invalid_argument("UIMarkManager: no mark details of the type '" + type + "'");
    // Each container has its own allocation, so the returned pointer stays valid when the vector
    // grows. It dies with RemoveDinamicMarks or with the manager.
    auto container = std::make_unique<MarkContainer>();
    if (UIMarkViewBase* sample = m_UIMarkSimplePrefab.Get())
        if (Engine::GameObject* view = Engine::Instantiate(sample->GetGameObject(), m_MarkParent.Get(), false))
            container->mark = view->GetComponent<UIMarkViewBase>();
    container->target = target;
    container->SetupMark(*details);
    m_DinamicMarks.push_back(std::move(container));
    return m_DinamicMarks.back().get();
}

void UIMarkManager::RemoveDinamicMarks(MarkContainer* container) {
    // The slot is emptied but not erased, so the other slots keep their places until Update
    // sweeps. A null or unknown container matches nothing and is ignored.
    for (auto& slot : m_DinamicMarks)
        if (slot && slot.get() == container) {
            slot->FreeResources();
            slot.reset();
            return;
        }
}

bool UIMarkManager::IsCanViewMark() const {
    const Engine::GameObject* dialog = m_DialogWindow.Get();
    return !dialog || !dialog->ActiveInHierarchy();
}

Engine::Camera* UIMarkManager::GameCamera() {
    if (!m_Camera) m_Camera = Engine::Camera::Main();
    return m_Camera.Get();
}

float UIMarkManager::DistanceTo(const Engine::Transform* target) {
    if (!target) return 0;
    // With neither a player manager nor a camera, the distance is measured from the world origin.
    Engine::Vector3 from;
    if (PlayerInteractionsManager* access = PlayerInteractionsManager::InstanceOrNull()) {
        from = access->GetPlayerPosition();
    } else if (Engine::Camera* camera = GameCamera()) {
        from = camera->ViewportToWorldPoint(Engine::Vector3(0.5f, 0.5f, 0.5f));
    }
    return Engine::Vector3::Distance(from, target->Position());
}

void UIMarkManager::Update() {
    UpdateStaticMark();
    UpdateDynamicMarks();
    // The sweep comes after the loop over the marks, which therefore has to skip empty slots.
    std::erase_if(m_DinamicMarks, [](const std::unique_ptr<MarkContainer>& m) { return !m; });
}

void UIMarkManager::UpdateStaticMark() {
    UIMarkViewBase* view = m_StaticMark.mark.Get();
    if (!view) return;
    if (!IsCanViewMark()) {
        view->Hide(true);
        return;
    }
    float d = DistanceTo(m_StaticMark.Target());
    // A limit of 0 or less turns the distance test off. A missing target measures 0, so with a
    // positive limit it hides the mark here.
    if (m_StaticMark.MinDistanceView > 0 && d < m_StaticMark.MinDistanceView) {
        view->Hide(true);
        return;
    }
    view->Hide(false);
    Place(m_StaticMark);
    view->SetDistance(d);
}

void UIMarkManager::UpdateDynamicMarks() {
    bool canView = IsCanViewMark();
    for (const auto& slot : m_DinamicMarks) {
        if (!slot) continue;
        MarkContainer& mark = *slot;
        UIMarkViewBase* view = mark.mark.Get();
        if (!view) continue;
        Engine::Transform* target = mark.Target();
        // Checked every frame, so a target that is switched off between two searches loses its
        // mark at once.
        bool show = canView && target && target->gameObject().ActiveInHierarchy();
        if (show && mark.MinDistanceView > 0 && DistanceTo(target) < mark.MinDistanceView) show = false;
        view->Hide(!show);
        if (show) Place(mark);
    }
}

Engine::Vector3 UIMarkManager::BorderPoint(Engine::Vector3 from, Engine::Vector3 to) const {
    // The zero vector is read as "no crossing" unless the rectangle contains the origin, where it
    // could be a real point. With the default rectangle the fallback is (0.5, 0.1).
    Engine::Vector3 crossing = FastMath::LineIntersectionRect(from, to, m_RectView);
    // No crossing (a direction of zero length): the middle of the bottom edge,
    // rather than the screen's corner that the zero vector would stand for.
    if (crossing == Engine::Vector3::Zero() && !m_RectView.Contains(Engine::Vector2()))
        return Engine::Vector3(m_RectView.x + m_RectView.width / 2, m_RectView.YMin(), 0);
    return crossing;
}

Engine::Vector3 UIMarkManager::ViewportPlacement(Engine::Vector3 p, Engine::Vector3 q) const {
    Engine::Vector3 chosen;
    if (p.z >= 0) {
        // With the defaults, a target in front at (1.5, 0.5) is off to the right, and the line
        // from the centre puts its mark at (0.9, 0.5).
        chosen = FastMath::PointInRect(p, m_RectView) ? p : BorderPoint(CenterViewPort, p);
    } else {
        // A point behind the camera is projected mirrored, so the way to the target is opposite to
        // q. For q at (0.7, 0.5) the direction is (-0.2, 0); stretched to length 20 it ends far
        // outside the rectangle, and the mark stands on the left border at (0.1, 0.5).
        Engine::Vector3 away = CenterViewPort - Engine::Vector3(q.x, q.y, 0);
        away.z = 0;
        chosen = BorderPoint(CenterViewPort, CenterViewPort + FastMath::SetVectorLength(away, 20));
    }
    chosen.z = 0;
    return chosen;
}

std::optional<Engine::Vector3> UIMarkManager::MarkViewportPoint(const MarkContainer& mark) {
    const Engine::Transform* target = mark.Target();
    Engine::Camera* camera = GameCamera();
    if (!target || !camera) return std::nullopt;
    // Projected as the camera projects: divided by the signed depth, so a
    // point behind the camera comes out mirrored.
    Engine::Vector3 p = camera->WorldToViewportPoint(target->Position() + mark.offset);
    // Only a point behind the camera needs the second projection, as the branch for points in
    // front never reads q.
    Engine::Vector3 q = p.z >= 0 ? p : camera->WorldToViewportPoint(target->Position());
    return ViewportPlacement(p, q);
}

void UIMarkManager::Place(MarkContainer& mark) {
    std::optional<Engine::Vector3> point = MarkViewportPoint(mark);
    UIMarkViewBase* view = mark.mark.Get();
    Engine::RectTransform* rect = view ? view->Rect() : nullptr;
    // Without a point or a rectangle the view stays where it was, and viewportPos keeps the last
    // point computed.
    if (!point || !rect) return;
    viewportPos = *point;
    Engine::Vector3 screen = GameCamera()->ViewportToScreenPoint(viewportPos);
    // The view's pivot goes to the screen point.
    Engine::RectTransform* parentRect = rect->ParentRect();
    Engine::Vector2 screenSize = Engine::Canvas::ScreenSize();
    Engine::Rect pr = parentRect ? parentRect->ScreenRect() : Engine::Rect(0, 0, screenSize.x, screenSize.y);
    Engine::Vector2 scale = parentRect ? parentRect->ScreenScale() : Engine::Vector2(1, 1);
    // An anchored position counts from a reference point: the anchors laid out in the parent's
    // screen rectangle and blended by the pivot. In a 1920 by 1080 parent at the origin with scale
    // 2, and anchors and pivot at 0.5, that point is (960, 540). A mark at viewport (0.9, 0.5) of
    // a screen that size is at (1728, 540), giving (768 / 2, 0) = (384, 0).
    Engine::Vector2 amin(pr.x + pr.width * rect->anchorMin.x, pr.y + pr.height * rect->anchorMin.y);
    Engine::Vector2 amax(pr.x + pr.width * rect->anchorMax.x, pr.y + pr.height * rect->anchorMax.y);
    Engine::Vector2 pivotAt(amin.x + (amax.x - amin.x) * rect->pivot.x, amin.y + (amax.y - amin.y) * rect->pivot.y);
    // A parent scaled to zero has no usable conversion, so the division is avoided and the mark is
    // not moved.
    if (scale.x == 0 || scale.y == 0) return;
    rect->SetAnchoredPosition(Engine::Vector2((screen.x - pivotAt.x) / scale.x, (screen.y - pivotAt.y) / scale.y));
}

// ---------------------------------------------------------------- search

Engine::Vector3 SearchDetail::PlayerPosition() {
    PlayerInteractionsManager* access = PlayerInteractionsManager::InstanceOrNull();
    return access ? access->GetPlayerPosition() : Engine::Vector3();
}

void SearchProcessing::Init() {
    // Repeated calls do nothing once the process runs, so its marks are not created twice.
    if (!process || isInit) return;
    try {
        process->Initialize();
    } catch (...) {
        // Marks made before the failure are still listed in the process, and this gives them back.
        process->Release();
        throw;
    }
    // Set only after success, so after a failure FixedUpdate stays idle and OnDestroy does not
    // release a second time.
    isInit = true;
    updateProcess.emplace([this] { process->Processing(); }, SearchPeriod);
}

void SearchProcessing::FixedUpdate() {
    if (isInit && updateProcess) updateProcess->ProceedOnFixedUpdate();
}

void SearchProcessing::OnDestroy() {
    // Gives the marks back to the manager, which would otherwise keep showing them after the
    // search has ended.
    if (isInit && process) process->Release();
}

ENGINE_REGISTER(MarkListBase);
ENGINE_REGISTER(UIMarkViewBase);
ENGINE_REGISTER(UIMarkView);
ENGINE_REGISTER(UIMarkManager);
ENGINE_REGISTER(SearchProcessing);
