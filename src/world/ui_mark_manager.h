// Screen target marks: one static mark (the marked quest's target) and any
// number of dynamic marks, and the search processes that keep dynamic marks on
// the nearest pooled objects of one kind that pass a quest task's condition.
#pragma once

#include "core/pool_manager.h"
#include "core/singleton.h"
#include "core/slow_update_proc.h"
#include "platform/engine.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

struct MarkDetails {
    std::string markType;
    Engine::Color color = Engine::Color::White();
    Engine::Vector3 scale = Engine::Vector3::One();
    Engine::Vector2 offset;
    float hideDistance = 3;

    void Fields(Engine::FieldVisitor& v) {
        v.Field("markType", markType);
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
    // The index of the first entry of the type, or -1.
    int GetIndexByType(const std::string& type) const;
};

// One mark: its view, what it follows and when it hides.
struct MarkContainer {
    Engine::Ref<Engine::GameObject> mark;
    Engine::Ref<Engine::Transform> target;
    std::string markType;
    float MinDistanceView = 3;
    Engine::Vector3 offset;

    Engine::Transform* Target() const { return target.Get(); }
    void SetupMark(const MarkDetails& details);
    void FreeResources();
};

class UIMarkManager : public Engine::Component, public Game::GlobalComponent::Singleton<UIMarkManager> {
public:
    // The static mark's view, set up in the scene.
    Engine::Ref<Engine::GameObject> m_StaticMarkView;
    Engine::Ref<MarkListBase> m_MarksData;
    Engine::Ref<Engine::Transform> m_MarkParent;
    Engine::Ref<Engine::GameObject> m_UIMarkSimplePrefab;

    static UIMarkManager& Instance() { return RequireInstance("UIMarkManager is not initialized"); }
    static bool InstanceExist() { return HasInstance(); }

    void Awake() override { ForceInstance(this); }
    void Update() override;
    void Fields(Engine::FieldVisitor& v) override;

    Engine::Transform* TargetStaticMark() const { return m_StaticMark.target.Get(); }
    void SetTargetStaticMark(Engine::Transform* target) { m_StaticMark.target = target; }
    // Shows or hides the static mark's view, only when that changes.
    void ActivateStaticMark(bool active);
    bool StaticMarkActive() const { return staticMarkActive; }

    // A mark of the type with its details from the list asset; an unknown
    // type is a setup error and makes no mark.
    MarkContainer* AddDinamicMark(Engine::Transform* target, const std::string& type);
    void RemoveDinamicMarks(MarkContainer* container);
    // The dynamic marks; removed ones stay as empty slots until the next frame.
    const std::vector<std::unique_ptr<MarkContainer>>& DinamicMarks() const { return m_DinamicMarks; }

private:
    MarkContainer m_StaticMark;
    bool staticMarkActive = false;
    std::vector<std::unique_ptr<MarkContainer>> m_DinamicMarks;
};

class ISeachProcess {
public:
    virtual ~ISeachProcess() = default;
    virtual void Initialize() = 0;
    virtual void Processing() = 0;
    virtual void Release() = 0;
};

namespace SearchDetail {
// Where the marks are counted from: the player, or the origin without one.
Engine::Vector3 PlayerPosition();
}  // namespace SearchDetail

// Keeps up to countMarks dynamic marks on the nearest in-use pooled objects
// with a T that pass the condition.
template <class T>
class SearchProcess : public ISeachProcess {
public:
    static constexpr size_t C_ARRAY_SIZE = 200;

    int countMarks = 10;
    std::string markType = "Kill";
    std::function<bool(T*)> Condition;

    SearchProcess() = default;
    explicit SearchProcess(std::function<bool(T*)> condition) : Condition(std::move(condition)) {}

    void Initialize() override {
        m_Founded.assign(C_ARRAY_SIZE, nullptr);
        containersMarks.clear();
        if (!UIMarkManager::InstanceExist()) return;
        UIMarkManager& marks = UIMarkManager::Instance();
        for (int i = 0; i < countMarks; ++i) containersMarks.push_back(marks.AddDinamicMark(nullptr, markType));
    }

    void Processing() override {
        // The marks belong to the manager and go with it.
        if (!UIMarkManager::InstanceExist()) containersMarks.clear();
        Game::GlobalComponent::PoolManager* pool = Game::GlobalComponent::PoolManager::InstanceOrNull();
        int found = pool ? pool->GetItemInUse(std::span<T*>(m_Founded)) : 0;
        Engine::Vector3 from = SearchDetail::PlayerPosition();
        auto first = m_Founded.begin();
        std::sort(first, first + found, [from](const T* a, const T* b) {
            return (a->transform().Position() - from).SqrMagnitude() <
                   (b->transform().Position() - from).SqrMagnitude();
        });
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
};

// Hosts one search process; a quest task creates it on an object of its own
// and destroys it when the task ends.
class SearchProcessing : public Engine::Component {
public:
    std::unique_ptr<ISeachProcess> process;

    // Starts the hosted process: its marks now, its search every 0.3 s of physics steps.
    void Init();
    void FixedUpdate() override;
    void OnDestroy() override;

    bool IsInit() const { return isInit; }

private:
    std::optional<Game::GlobalComponent::SlowUpdateProc> updateProcess;
    bool isInit = false;
};
