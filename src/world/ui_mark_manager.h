// Screen target marks: HUD icons that sit over a world target, or at the edge
// of the view pointing toward it when it is off screen. The manager owns one
// static mark (the marked quest's target, with a distance label) and any
// number of dynamic marks. A search process, hosted by a SearchProcessing
// component that a quest task creates, keeps dynamic marks on the nearest
// pooled objects of one kind that pass the task's condition.
#pragma once

#include "core/pool_manager.h"
#include "core/singleton.h"
#include "core/slow_update_proc.h"
#include "platform/engine.h"
#include "platform/rendering.h"
#include "platform/ui.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

class MiniMap;

// One entry of the list asset: how marks of a type look.
struct MarkDetails {
    std::string markType;
    Engine::Ref<Engine::Sprite> icon;
    Engine::Color color = Engine::Color::White();
    Engine::Vector3 scale = Engine::Vector3::One();
    // Raised above the target.
    Engine::Vector2 offset;
    float hideDistance = 3;

    void Fields(Engine::FieldVisitor& v) {
        v.Field("markType", markType);
        v.Field("icon", icon);
        v.Field("color", color);
        v.Field("scale", scale);
        v.Field("offset", offset);
        v.Field("hideDistance", hideDistance);
    }
};

class MarkListBase : public Engine::Asset {
public:
    std::vector<MarkDetails> m_Details;

    void Fields(Engine::FieldVisitor& v) override { v.Field("m_Details", m_Details); }
    const MarkDetails& operator[](int index) const { return m_Details.at(static_cast<size_t>(index)); }
    int Count() const { return static_cast<int>(m_Details.size()); }
    // The index of the first entry of the type, or -1.
    int GetIndexByType(const std::string& type) const;
    // The first entry of the type, or null.
    const MarkDetails* GetMarkByType(const std::string& type) const;
};

// The view of a mark: its rectangle, its icon and a fading group over it.
class UIMarkViewBase : public Engine::Component {
public:
    Engine::Ref<Engine::RectTransform> m_Rect;
    Engine::Ref<Engine::Image> m_Image;
    Engine::Ref<Engine::CanvasGroup> m_Group;

    void Fields(Engine::FieldVisitor& v) override;

    // Found on the view's object on first use.
    Engine::RectTransform* Rect();
    Engine::Color IconColor() const;
    void SetIconColor(Engine::Color color);
    void SetIconSprite(Engine::Sprite* sprite);
    // The group's alpha: 0 when hiding, 1 otherwise.
    void Hide(bool hide);
    bool Hidden() const;
    // The distance to the target, for views that show it.
    virtual void SetDistance(float) {}
};

// A view with a distance label and a pulsing colour.
class UIMarkView : public UIMarkViewBase {
public:
    Engine::Ref<Engine::Text> m_DistanceLabel;
    Engine::Color m_ColorA = Engine::Color::White();
    Engine::Color m_ColorB = Engine::Color::White();
    // A curve of unscaled time: how far the colour is toward m_ColorB.
    Engine::Json::Value m_Curve;
    int lastDistance = -1;

    void Fields(Engine::FieldVisitor& v) override;
    void Awake() override;
    void Update() override;
    // "12 M": the whole part of the distance, rewritten only when it changes.
    void SetDistance(float distance) override;

private:
    Engine::AnimationCurve curve_;
};

// One mark: its view, what it follows and when it hides.
struct MarkContainer {
    Engine::Ref<UIMarkViewBase> mark;
    Engine::Ref<Engine::Transform> target;
    // The mark hides nearer than this.
    float MinDistanceView = 3;
    // z is always 0.
    Engine::Vector3 offset;

    Engine::Transform* Target() const { return target.Get(); }
    void SetupMark(const MarkDetails& details);
    // Clears the target and destroys the view.
    void FreeResources();
    void Fields(Engine::FieldVisitor& v);
};

class UIMarkManager : public Engine::Component, public Game::GlobalComponent::Singleton<UIMarkManager> {
public:
    // The game camera; the main camera when not set.
    Engine::Ref<Engine::Camera> m_Camera;
    // Set up in the scene with its own view.
    MarkContainer m_StaticMark;
    // Where marks may stand, in viewport units.
    Engine::Rect m_RectView{0.1f, 0.1f, 0.8f, 0.8f};
    // While it is active no mark shows.
    Engine::Ref<Engine::GameObject> m_DialogWindow;
    Engine::Vector3 viewportPos;
    Engine::Vector3 CenterViewPort{0.5f, 0.5f, 0};
    Engine::Ref<MarkListBase> m_MarksData;
    // Parent of the dynamic views, switched on and off with the manager.
    Engine::Ref<Engine::Transform> m_MarkParent;
    Engine::Ref<UIMarkViewBase> m_UIMarkSimplePrefab;

    static UIMarkManager& Instance() { return RequireInstance("UIMarkManager is not initialized"); }
    static bool InstanceExist() { return HasInstance(); }

    void Awake() override { ForceInstance(this); }
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void Update() override;
    void Fields(Engine::FieldVisitor& v) override;

    Engine::Transform* TargetStaticMark() const { return m_StaticMark.target.Get(); }
    void SetTargetStaticMark(Engine::Transform* target) { m_StaticMark.target = target; }
    // Shows or hides the static mark's view object, only when that changes.
    void ActivateStaticMark(bool active);
    bool StaticMarkActive() const { return staticMarkActive; }

    // A mark of the type with its details from the list asset; an unknown
    // type is a setup error and makes no mark.
    MarkContainer* AddDinamicMark(Engine::Transform* target, const std::string& type);
    void RemoveDinamicMarks(MarkContainer* container);
    // The dynamic marks; removed ones stay as empty slots until the next frame.
    const std::vector<std::unique_ptr<MarkContainer>>& DinamicMarks() const { return m_DinamicMarks; }
    // No dialog window is open.
    bool IsCanViewMark() const;

    // Where a target's mark stands, in viewport units (depth 0): inside the
    // rectangle as projected, else where the line from the centre crosses
    // its border. None without a target or a camera.
    std::optional<Engine::Vector3> MarkViewportPoint(const MarkContainer& mark);
    // The same for a target projected at p with its offset and at q without:
    // inside the rectangle (edges included) as it is, in front but outside
    // on the border toward it, behind on the border away from q.
    Engine::Vector3 ViewportPlacement(Engine::Vector3 p, Engine::Vector3 q) const;
    // From the player's position (or the camera's centre of view) to the target; 0 without one.
    float DistanceTo(const Engine::Transform* target);

private:
    Engine::Camera* GameCamera();
    void UpdateStaticMark();
    void UpdateDynamicMarks();
    void Place(MarkContainer& mark);
    Engine::Vector3 BorderPoint(Engine::Vector3 from, Engine::Vector3 to) const;

    bool staticMarkActive = false;
    std::vector<std::unique_ptr<MarkContainer>> m_DinamicMarks;
    Engine::Ref<MiniMap> signalSource;
    Engine::ListenerId signalListener = 0;
};

class ISeachProcess {
public:
    virtual ~ISeachProcess() = default;
    virtual void Initialize() = 0;
    virtual void Processing() = 0;
    virtual void Release() = 0;
};

namespace SearchDetail {
// Where the marks are counted from: the player's position, or the origin without one.
Engine::Vector3 PlayerPosition();
}  // namespace SearchDetail

// Orders components by the squared distance of their objects to the player, nearest first.
template <class T>
struct DistanceComparer {
    Engine::Vector3 playerPosition;
    bool operator()(const T* a, const T* b) const {
        return (a->transform().Position() - playerPosition).SqrMagnitude() <
               (b->transform().Position() - playerPosition).SqrMagnitude();
    }
};

// Keeps up to countMarks dynamic marks on the nearest in-use pooled objects
// with a T that pass the condition. It looks at the first C_ARRAY_SIZE
// objects in the pool's order of use only.
template <class T>
class SearchProcess : public ISeachProcess {
public:
    static constexpr size_t C_ARRAY_SIZE = 200;

    int countMarks = 10;
    std::string markType = "Kill";
    // Accepts all when empty.
    std::function<bool(T*)> Condition;

    SearchProcess() = default;
    explicit SearchProcess(std::function<bool(T*)> condition) : Condition(std::move(condition)) {}

    // The array and the marks, without targets; a mark type the list asset
    // lacks raises, and the marks made before stay listed for Release.
    void Initialize() override {
        comparer = DistanceComparer<T>{};
        m_Founded.assign(C_ARRAY_SIZE, nullptr);
        containersMarks.clear();
        if (!UIMarkManager::InstanceExist()) return;
        UIMarkManager& marks = UIMarkManager::Instance();
        containersMarks.reserve(static_cast<size_t>(std::max(countMarks, 0)));
        for (int i = 0; i < countMarks; ++i) containersMarks.push_back(marks.AddDinamicMark(nullptr, markType));
    }

    void Processing() override {
        // The marks belong to the manager and go with it.
        if (!UIMarkManager::InstanceExist()) containersMarks.clear();
        Game::GlobalComponent::PoolManager* pool = Game::GlobalComponent::PoolManager::InstanceOrNull();
        int found = pool ? pool->GetItemInUse(std::span<T*>(m_Founded)) : 0;
        comparer.playerPosition = SearchDetail::PlayerPosition();
        auto first = m_Founded.begin();
        std::sort(first, first + found, comparer);
        size_t next = 0;
        for (int i = 0; i < found && next < containersMarks.size(); ++i) {
            T* candidate = m_Founded[static_cast<size_t>(i)];
            if (Condition && !Condition(candidate)) continue;
            if (MarkContainer* mark = containersMarks[next++]) mark->target = &candidate->transform();
        }
        for (; next < containersMarks.size(); ++next)
            if (MarkContainer* mark = containersMarks[next]) mark->target = nullptr;
    }

    void Release() override {
        if (UIMarkManager::InstanceExist())
            for (MarkContainer* mark : containersMarks) UIMarkManager::Instance().RemoveDinamicMarks(mark);
        containersMarks.clear();
    }

    const std::vector<MarkContainer*>& Marks() const { return containersMarks; }

private:
    std::vector<T*> m_Founded;
    std::vector<MarkContainer*> containersMarks;
    DistanceComparer<T> comparer;
};

// Hosts one search process; a quest task creates it on an object of its own
// ("SearchProcessing_" + the task's kind) and destroys it when the task ends.
class SearchProcessing : public Engine::Component {
public:
    std::unique_ptr<ISeachProcess> process;

    // Starts the hosted process: its marks now, its search every 0.3 s of
    // physics steps from the first step. A process that fails to start has
    // its marks removed and the error goes on to the caller; the host stays
    // idle.
    void Init();
    void FixedUpdate() override;
    void OnDestroy() override;

    bool IsInit() const { return isInit; }

    static constexpr float SearchPeriod = 0.3f;

private:
    std::optional<Game::GlobalComponent::SlowUpdateProc> updateProcess;
    bool isInit = false;
};
