// The object pool: every object spawned from a template at run time is taken
// from here and given back, never created and destroyed in play.
#pragma once

#include "core/singleton.h"
#include "core/slow_update_proc.h"
#include "platform/engine.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace Game::GlobalComponent {

// Pooled components: Init when taken (after activation), DeInit when returned
// (after deactivation).
class IInitable {
public:
    virtual ~IInitable() = default;
    virtual void Init() = 0;
    virtual void DeInit() = 0;
};

class PoolEventProcessor {
public:
    // A callback run just before a copy returns. Registering the same
    // PoolEvent object twice for a copy keeps one entry.
    class PoolEvent {
    public:
        PoolEvent() = default;
        PoolEvent(std::function<void(Engine::GameObject*)> fn)  // NOLINT: made from any callable
            : fn_(std::make_shared<std::function<void(Engine::GameObject*)>>(std::move(fn))) {}
        void operator()(Engine::GameObject* copy) const {
            if (fn_ && *fn_) (*fn_)(copy);
        }
        explicit operator bool() const { return fn_ && *fn_; }
        bool operator==(const PoolEvent& o) const { return fn_ == o.fn_; }

    private:
        std::shared_ptr<std::function<void(Engine::GameObject*)>> fn_;
    };

    void Add(Engine::GameObject* copy, const PoolEvent& callback);
    // Last registered first; an error of a callback is swallowed; the list is then emptied.
    void Run(Engine::GameObject* copy);
    size_t Count(Engine::GameObject* copy) const;

private:
    std::unordered_map<const Engine::GameObject*, std::vector<PoolEvent>> beforeReturnToPoolEvent_;
    std::vector<PoolEvent> spare_;
};

class PoolManager : public Engine::Component, public Singleton<PoolManager> {
public:
    struct PoolConfig {
        Engine::Ref<Engine::GameObject> Prefab;
        int InitialCount = 2;
        int MaximumCount = 100;
        std::vector<std::type_index> InitableComponents;
        Engine::Ref<Engine::GameObject> Wrapper;
        int ItemsInUse = 0;
    };
    using VacantList = std::vector<Engine::Ref<Engine::GameObject>>;
    struct PoolFillRequest {
        VacantList* VacantObjects = nullptr;
        PoolConfig* Config = nullptr;
        int ToFillCount = 0;
    };

    bool IsDebug = false;
    std::vector<Engine::Ref<Engine::GameObject>> DebugArray;
    int TotalItemsCount = 0;
    int ItemInUseCount = 0;

    static PoolManager& Instance() { return RequireInstance("PoolManager is not initialized"); }

    void Fields(Engine::FieldVisitor& v) override { v.Field("IsDebug", IsDebug); }
    void Awake() override;
    void FixedUpdate() override;

    void InitPoolingPrefab(Engine::GameObject* prefab, int initialCount = 2);
    void InitPoolingPrefab(Engine::Component* prefab, int initialCount = 2) {
        InitPoolingPrefab(prefab ? prefab->GetGameObject() : nullptr, initialCount);
    }

    Engine::GameObject* GetFromPool(Engine::GameObject* prefab) {
        return GetFromPool(prefab, Engine::Vector3::Zero(), Engine::Quaternion::Identity());
    }
    Engine::GameObject* GetFromPool(Engine::GameObject* prefab, Engine::Vector3 position, Engine::Quaternion rotation);
    // The copy's T of a template's T component (the component's object names the pool).
    template <class T>
    T* GetFromPool(T* prefabComponent, Engine::Vector3 position = {},
                   Engine::Quaternion rotation =
                       Engine::Quaternion::Identity()) requires(std::is_base_of_v<Engine::Component, T>) {
        if (!prefabComponent) throw std::invalid_argument("No template to take from the pool");
        Engine::GameObject* copy = GetFromPool(prefabComponent->GetGameObject(), position, rotation);
        return copy->GetComponent<T>();
    }
    // The copy's T of a template object.
    template <class T>
    T* GetFromPool(Engine::GameObject* prefab, Engine::Vector3 position = {},
                   Engine::Quaternion rotation = Engine::Quaternion::Identity()) {
        return GetFromPool(prefab, position, rotation)->GetComponent<T>();
    }

    // Takes from an existing pool by name; calls Init like every take.
    Engine::GameObject* GetFromPoolNotInitable(const std::string& poolName, Engine::Vector3 position,
                                               Engine::Quaternion rotation);

    bool ReturnToPool(Engine::GameObject* copy);
    bool ReturnToPool(Engine::Component* part) { return ReturnToPool(part ? part->GetGameObject() : nullptr); }
    bool ReturnToPoolWithDelay(Engine::GameObject* copy, float delay);
    bool ReturnToPoolWithDelay(Engine::Component* part, float delay) {
        return ReturnToPoolWithDelay(part ? part->GetGameObject() : nullptr, delay);
    }
    bool AddBeforeReturnEvent(Engine::GameObject* copy, const PoolEventProcessor::PoolEvent& callback);
    bool AddBeforeReturnEvent(Engine::Component* part, const PoolEventProcessor::PoolEvent& callback) {
        return AddBeforeReturnEvent(part ? part->GetGameObject() : nullptr, callback);
    }
    Engine::GameObject* PrefabOf(Engine::GameObject* copy) const;

    // Fills `out` from its start with the T of each copy in use that has one, in take order.
    template <class T>
    int GetItemInUse(std::span<T*> out) const {
        size_t n = 0;
        for (const auto& ref : activeItems_) {
            if (n >= out.size()) break;
            if (Engine::GameObject* go = ref.Get())
                if (T* c = go->GetComponent<T>()) out[n++] = c;
        }
        return static_cast<int>(n);
    }

    // Inspection.
    const PoolConfig* Config(const std::string& poolName) const;
    size_t VacantCount(const std::string& poolName) const;
    size_t PendingFillRequests() const { return fillRequests_.size(); }
    bool IsInUse(const Engine::GameObject* copy) const;
    // Whether a take of the template would succeed now: a live vacant copy,
    // or room under the pool's maximum (a template without a pool has room).
    bool CanTake(const Engine::GameObject* prefab) const;
    bool CanTake(const Engine::Component* prefab) const { return prefab && CanTake(prefab->GetGameObject()); }

private:
    // Every copy this manager made, vacant or in use: taking and returning
    // only flip its record, so a warm pool allocates nothing.
    struct CopyRecord {
        PoolConfig* config;
        VacantList* vacant;
        bool inUse;
        Engine::Ref<Engine::GameObject> self;  // tells a live copy from a new object at a freed address
        // Counts the takes, so that a delayed return acts only on the take that asked for it.
        uint64_t take = 0;
        size_t activePlace = 0;  // in activeItems_, while in use
    };
    Engine::GameObject* MakeCopy(PoolConfig& config, VacantList& vacant);
    int FillStep(PoolFillRequest& request);
    CopyRecord* InUse(const Engine::GameObject* copy);
    const CopyRecord* InUse(const Engine::GameObject* copy) const;
    void AutoFill();
    void DebugListing();
    // The copies in use in take order: a return empties its entry without a
    // search over the others; the empty entries go in one pass, which keeps
    // the order, once they are half the list, when a copy is taken.
    void ListInUse(Engine::GameObject* copy, CopyRecord& record);
    void UnlistInUse(const Engine::GameObject* copy, const CopyRecord& record);
    Engine::Routine ReturnLater(Engine::Ref<Engine::GameObject> copy, uint64_t take, float delay);

    std::unordered_map<std::string, VacantList> storage_;
    std::unordered_map<const Engine::GameObject*, CopyRecord> copies_;
    std::vector<Engine::Ref<Engine::GameObject>> activeItems_;  // empty entries read as null
    size_t activeHoles_ = 0;
    std::unordered_map<const Engine::GameObject*, float> debugItemsInUse_;
    std::unordered_map<std::string, PoolConfig> poolConfigsByName_;
    std::vector<PoolFillRequest> fillRequests_;
    PoolEventProcessor eventProcessor_;
    std::optional<SlowUpdateProc> slowUpdateProc_;
    std::optional<SlowUpdateProc> autoFillUpdateProc_;
};

}  // namespace Game::GlobalComponent
