/*
 * Reuses objects instead of creating and destroying them, with one pool per template name. A take
 * detaches a vacant copy, activates it and runs Init; a return runs the callbacks, deactivates the
 * copy, runs DeInit and puts it back under the pool's wrapper. The copies_ records tie this
 * together: they hold a copy's pool, whether it is in use and which take it is on. A take that
 * empties a pool queues a refill, worked off from FixedUpdate. Objects placed in a scene share the
 * bookkeeping but belong to no pool.
 */
#include "core/pool_manager.h"

#include "core/game_manager.h"
#include "platform/text.h"

#include <algorithm>

namespace Game::GlobalComponent {

ENGINE_REGISTER(PoolManager);

// ---------------------------------------------------------------- PoolEventProcessor

void PoolEventProcessor::Add(Engine::GameObject* copy, const PoolEvent& callback) {
    auto& list = beforeReturnToPoolEvent_[copy];
    // The same callback added twice for a copy runs once.
    if (std::find(list.begin(), list.end(), callback) == list.end()) list.push_back(callback);
}

void PoolEventProcessor::Run(Engine::GameObject* copy) {
    auto it = beforeReturnToPoolEvent_.find(copy);
    if (it == beforeReturnToPoolEvent_.end() || it->second.empty()) return;
    // The copy's entry and both lists' memory are kept for its next trip, so
    // a warm pool's callbacks allocate nothing; a callback may add new ones.
    std::vector<PoolEvent> callbacks;
    // After the two swaps the registered callbacks are in the local list and the copy's entry is
    // empty, so one added during this run waits for the copy's next return. spare_ is empty
    // meanwhile, so a nested Run cannot touch this list.
    callbacks.swap(spare_);
    callbacks.swap(it->second);
    // Last added, first run.
    for (auto c = callbacks.rbegin(); c != callbacks.rend(); ++c) {
        try {
            (*c)(copy);
        } catch (...) {
            // A failing callback must not keep the copy out of its pool.
        }
    }
    callbacks.clear();
    if (callbacks.capacity() > spare_.capacity()) spare_.swap(callbacks);
}

size_t PoolEventProcessor::Count(Engine::GameObject* copy) const {
    auto it = beforeReturnToPoolEvent_.find(copy);
    return it == beforeReturnToPoolEvent_.end() ? 0 : it->second.size();
}

// ---------------------------------------------------------------- PoolManager

void PoolManager::Awake() {
    ClaimInstance(this, false, Duplicate::Keep);
    slowUpdateProc_.emplace([this] { DebugListing(); }, 10.0f);
    autoFillUpdateProc_.emplace([this] { AutoFill(); }, 0.6f);
    activeItems_.reserve(256);
    fillRequests_.reserve(16);
    // Objects placed in a loaded scene start their lives as taken copies do:
    // every active object with pooled components (the outermost one: its
    // children are its parts) counts as a copy in use of no pool and gets its
    // Init, in scene order, once the scene's Awake and OnEnable hooks have run
    // and before its Start. Its return (below) leaves it inactive where it is.
    // The player is the exception: his own set-up starts his life.
    Engine::SceneManager::sceneLoaded().AddFor(this, [this](Engine::Scene scene, Engine::LoadSceneMode) {
        // A second manager may exist beside the live one; only the live one registers placed
        // objects, or their Init would run twice.
        if (InstanceOrNull() != this) return;
        auto initPlaced = [this](auto& self, Engine::GameObject& object) -> void {
            if (!object.ActiveInHierarchy() || object.CompareTag("Player")) return;
            // The address alone proves nothing, since a new object can get the address of a
            // destroyed one; the record counts only if its own reference still leads to this
            // object.
            if (auto known = copies_.find(&object); known != copies_.end() && known->second.self.Get() == &object)
                return;
            bool pooled = false;
            for (const auto& c : object.Components())
                if (dynamic_cast<const IInitable*>(c.get())) pooled = true;
            if (!pooled) {
                Engine::Transform* t = object.GetTransform();
                for (int i = 0; i < t->ChildCount(); ++i) self(self, *t->GetChild(i)->GetGameObject());
                return;
            }
            // The null config marks a copy that belongs to no pool, and ReturnToPool branches on
            // it.
            CopyRecord& placed = copies_[&object] = CopyRecord{nullptr, nullptr, true, &object, 1};
            ListInUse(&object, placed);
            if (IsDebug) debugItemsInUse_[&object] = Engine::Time::TimeSinceLevelLoad();
            ++ItemInUseCount;
            // An Init may add components: the list is read afresh.
            for (size_t i = 0; i < object.Components().size(); ++i)
                if (auto* initable = dynamic_cast<IInitable*>(object.Components()[i].get())) initable->Init();
        };
        for (Engine::GameObject* root : scene.GetRootGameObjects()) initPlaced(initPlaced, *root);
    });
}

void PoolManager::FixedUpdate() {
    slowUpdateProc_->ProceedOnFixedUpdate();
    autoFillUpdateProc_->ProceedOnFixedUpdate();
}

// Finds the record of a copy that is out of its pool. The pointer serves only as a key and is not
// dereferenced, so the address of a destroyed object may be passed and gives null.
PoolManager::CopyRecord* PoolManager::InUse(const Engine::GameObject* copy) {
    if (!copy) return nullptr;
    auto it = copies_.find(copy);
    if (it == copies_.end() || it->second.self.Get() != copy) return nullptr;
    return it->second.inUse ? &it->second : nullptr;
}

const PoolManager::CopyRecord* PoolManager::InUse(const Engine::GameObject* copy) const {
    return const_cast<PoolManager*>(this)->InUse(copy);
}

bool PoolManager::IsInUse(const Engine::GameObject* copy) const { return InUse(copy) != nullptr; }

void PoolManager::ListInUse(Engine::GameObject* copy, CopyRecord& record) {
    constexpr size_t LeastCompaction = 16;
    // Holes are squeezed out only when they exceed 16 and make up more than half of the list, so
    // the cost is spread over many returns. With 40 entries, 20 holes are left alone; 21 trigger a
    // pass that leaves at most 19 entries.
    if (activeHoles_ > LeastCompaction && 2 * activeHoles_ > activeItems_.size()) {
        // Copies destroyed behind the pool's back read as null and go too.
        size_t to = 0;
        for (size_t from = 0; from < activeItems_.size(); ++from) {
            Engine::GameObject* live = activeItems_[from].Get();
            if (!live) continue;
            activeItems_[to] = activeItems_[from];
            // The entries have moved, so each record must learn its new index, or UnlistInUse
            // would fall back to searching the whole list.
            if (auto it = copies_.find(live); it != copies_.end() && it->second.self.Get() == live)
                it->second.activePlace = to;
            ++to;
        }
        activeItems_.resize(to);
        activeHoles_ = 0;
    }
    record.activePlace = activeItems_.size();
    activeItems_.push_back(copy);
}

// Empties the slot instead of erasing it, so the indexes kept in the other records stay right. The
// remembered index is tried first; the search is for when it no longer names this copy.
void PoolManager::UnlistInUse(const Engine::GameObject* copy, const CopyRecord& record) {
    size_t at = record.activePlace;
    if (at >= activeItems_.size() || !activeItems_[at].Names(copy))
        at = size_t(std::find_if(activeItems_.begin(), activeItems_.end(),
                                 [copy](const Engine::Ref<Engine::GameObject>& r) { return r.Names(copy); }) -
                    activeItems_.begin());
    if (at == activeItems_.size()) return;
    activeItems_[at].Reset();
    ++activeHoles_;
}

// Pools are keyed by name alone: a second template of the same name shares the first one's pool,
// and its initialCount is ignored. The component types that get Init and DeInit are fixed here
// from the template, so a type added later to a single copy is not called.
void PoolManager::InitPoolingPrefab(Engine::GameObject* prefab, int initialCount) {
    if (!prefab) throw std::invalid_argument("No template to make a pool of");
    const std::string& name = prefab->Name();
    if (storage_.count(name)) return;
    if (name.find("(Clone)") != std::string::npos) throw std::runtime_error("Prefab based objects are only allowed");

    PoolConfig config;
    config.Prefab = prefab;
    config.InitialCount = initialCount;
    for (const auto& c : prefab->Components()) {
        const Engine::Component& component = *c;
        if (dynamic_cast<const IInitable*>(&component)) config.InitableComponents.emplace_back(typeid(component));
    }
    Engine::GameObject* wrapper = Engine::GameObject::Create(name + "_Pool", GetTransform());
    wrapper->GetTransform()->SetPosition(Engine::Vector3::Zero());
    config.Wrapper = wrapper;

    VacantList& vacant = storage_[name];
    // The config must be in its final place before copies are made, because each copy's record
    // keeps the address of the config and of the vacant list.
    PoolConfig& stored = poolConfigsByName_[name] = std::move(config);
    // A negative maximum would become a huge size in the cast.
    vacant.reserve(static_cast<size_t>(std::max(stored.MaximumCount, 0)));
    for (int i = 0; i < initialCount; ++i) vacant.push_back(MakeCopy(stored, vacant));
}

// Makes an inactive copy under the wrapper and records it as not in use. The caller has to put it
// in the vacant list.
Engine::GameObject* PoolManager::MakeCopy(PoolConfig& config, VacantList& vacant) {
    Engine::GameObject* copy = Engine::Instantiate(config.Prefab.Get(), config.Wrapper->GetTransform(), true);
    copy->GetTransform()->SetPosition(Engine::Vector3::Zero());
    copy->SetActive(false);
    copies_[copy] = CopyRecord{&config, &vacant, false, copy};
    ++TotalItemsCount;
    return copy;
}

Engine::GameObject* PoolManager::GetFromPool(Engine::GameObject* prefab, Engine::Vector3 position,
                                             Engine::Quaternion rotation) {
    if (!prefab) throw std::invalid_argument("No template to take from the pool");
    if (!storage_.count(prefab->Name())) InitPoolingPrefab(prefab, 2);
    return GetFromPoolNotInitable(prefab->Name(), position, rotation);
}

// Adds one vacant copy if the limit allows and returns how many were made. The limit covers copies
// in use and vacant together: with a maximum of 10 and 8 in use, a pool with 1 vacant grows, while
// one with 2 does not. The warning is given only when the copies in use alone reach the maximum.
int PoolManager::FillStep(PoolFillRequest& request) {
    PoolConfig& config = *request.Config;
    if (config.ItemsInUse >= config.MaximumCount) {
        Engine::Debug::LogWarning(
            Engine::TextFormat::Format("PoolManager: pool, named {0} exceed maximum object count {1}",
                                       config.Prefab ? config.Prefab->Name() : std::string(), config.MaximumCount));
        return 0;
    }
    if (config.ItemsInUse + static_cast<int>(request.VacantObjects->size()) >= config.MaximumCount) return 0;
    request.VacantObjects->push_back(MakeCopy(config, *request.VacantObjects));
    return 1;
}

// Despite its name this runs Init on the copy. It throws for an unknown pool, and also when
// nothing is vacant and the maximum is reached; CanTake tells beforehand.
Engine::GameObject* PoolManager::GetFromPoolNotInitable(const std::string& poolName, Engine::Vector3 position,
                                                        Engine::Quaternion rotation) {
    auto vacantIt = storage_.find(poolName);
    if (vacantIt == storage_.end()) throw std::runtime_error("No such pool named " + poolName);
    VacantList& vacant = vacantIt->second;
    PoolConfig& config = poolConfigsByName_.at(poolName);
    // Copies destroyed behind the pool's back (with their scene) are dropped here.
    std::erase_if(vacant, [](const Engine::Ref<Engine::GameObject>& r) { return !r; });
    if (vacant.empty()) {
        PoolFillRequest now{&vacant, &config, 1};
        FillStep(now);
        if (vacant.empty()) throw std::runtime_error("No such pool named " + poolName);
    }
    // The copy returned last is taken first.
    Engine::GameObject* copy = vacant.back().Get();
    copy->GetTransform()->SetParent(nullptr, true);
    copy->GetTransform()->SetPositionAndRotation(position, rotation);
    CopyRecord& taken = copies_.at(copy);
    taken.inUse = true;
    // A new number for each take makes a delayed return left over from an earlier one
    // recognisable.
    ++taken.take;
    ListInUse(copy, taken);
    if (IsDebug) debugItemsInUse_[copy] = Engine::Time::TimeSinceLevelLoad();
    vacant.pop_back();
    // For example, a pool that starts with 2 copies is emptied by the second take and asks for 3
    // more.
    if (vacant.empty()) fillRequests_.push_back(PoolFillRequest{&vacant, &config, 3});

    ++config.ItemsInUse;
    // The copy is off the vacant list and counted by now, because activation and Init run other
    // components' code, which may use this pool again.
    copy->SetActive(true);
    for (const std::type_index& type : config.InitableComponents)
        for (const auto& c : copy->Components()) {
            Engine::Component& component = *c;
            if (std::type_index(typeid(component)) == type)
                if (auto* initable = dynamic_cast<IInitable*>(&component)) initable->Init();
        }
    ++ItemInUseCount;
    return copy;
}

// Makes at most one copy per call, so a refill of 3 takes three calls and its cost is spread out.
void PoolManager::AutoFill() {
    if (fillRequests_.empty()) return;
    PoolFillRequest& first = fillRequests_.front();
    int made = FillStep(first);
    first.ToFillCount -= made;
    if (made > 0) {
        if (first.ToFillCount <= 0) fillRequests_.erase(fillRequests_.begin());
        return;
    }
    // A pool that cannot grow gives up its waiting requests: kept first, they
    // would stop every other pool's refill for the rest of the scene. A later
    // take that empties the pool asks again.
    PoolConfig* full = first.Config;
    std::erase_if(fillRequests_, [full](const PoolFillRequest& r) { return r.Config == full; });
}

// True means the copy is back or was already lying under the manager; false means null or an
// object the pool does not hold. A second return of a pooled copy therefore does no work.
bool PoolManager::ReturnToPool(Engine::GameObject* copy) {
    if (!copy) return false;
    CopyRecord* record = InUse(copy);
    if (!record) return copy->GetTransform()->IsChildOf(GetTransform());

    // The callbacks see the copy still active and still recorded as in use.
    eventProcessor_.Run(copy);
    copy->SetActive(false);
    if (!record->config) {
        // Placed in its scene (no pool's copy): it stays there, out of play.
        for (size_t i = 0; i < copy->Components().size(); ++i)
            if (auto* initable = dynamic_cast<IInitable*>(copy->Components()[i].get())) initable->DeInit();
        // This reads the record, so it has to come before the erase.
        UnlistInUse(copy, *record);
        if (IsDebug) debugItemsInUse_.erase(copy);
        copies_.erase(copy);
        --ItemInUseCount;
        return true;
    }
    PoolConfig& config = *record->config;
    --config.ItemsInUse;
    for (const std::type_index& type : config.InitableComponents)
        for (const auto& c : copy->Components()) {
            Engine::Component& component = *c;
            if (std::type_index(typeid(component)) == type)
                if (auto* initable = dynamic_cast<IInitable*>(&component)) initable->DeInit();
        }

    record->inUse = false;
    UnlistInUse(copy, *record);
    if (IsDebug) debugItemsInUse_.erase(copy);
    // Listed as vacant only after DeInit, so that a take made from within DeInit cannot hand out
    // this half-cleared copy.
    record->vacant->push_back(copy);

    Engine::Vector3 zero = Engine::Vector3::Zero();
    copy->GetTransform()->SetParent(config.Wrapper ? config.Wrapper->GetTransform() : nullptr, true);
    copy->GetTransform()->SetPosition(zero);
    --ItemInUseCount;
    return true;
}

// On false nothing is scheduled, and the copy stays as it is until someone returns it.
bool PoolManager::ReturnToPoolWithDelay(Engine::GameObject* copy, float delay) {
    const CopyRecord* record = InUse(copy);
    if (!record || !GetGameObject()->ActiveInHierarchy()) return false;
    StartRoutine(ReturnLater(copy, record->take, delay));
    return true;
}

Engine::Routine PoolManager::ReturnLater(Engine::Ref<Engine::GameObject> copy, uint64_t take, float delay) {
    co_await Engine::WaitForSeconds(delay);
    // A copy that went back and was taken again meanwhile belongs to its new user.
    const CopyRecord* record = copy ? InUse(copy.Get()) : nullptr;
    // If the delay was started on take 5 and the copy is now on take 6, nothing happens.
    if (record && record->take == take) ReturnToPool(copy.Get());
}

// Accepted only while the copy is in use, as its next return uses the callback up.
bool PoolManager::AddBeforeReturnEvent(Engine::GameObject* copy, const PoolEventProcessor::PoolEvent& callback) {
    if (!copy || !InUse(copy)) return false;
    eventProcessor_.Add(copy, callback);
    return true;
}

// Null for a vacant copy and for an object placed in the scene.
Engine::GameObject* PoolManager::PrefabOf(Engine::GameObject* copy) const {
    const CopyRecord* record = InUse(copy);
    return record && record->config ? record->config->Prefab.Get() : nullptr;
}

const PoolManager::PoolConfig* PoolManager::Config(const std::string& poolName) const {
    auto it = poolConfigsByName_.find(poolName);
    return it == poolConfigsByName_.end() ? nullptr : &it->second;
}

bool PoolManager::CanTake(const Engine::GameObject* prefab) const {
    if (!prefab) return false;
    auto vacant = storage_.find(prefab->Name());
    // No pool yet counts as yes, since GetFromPool creates one on first use.
    if (vacant == storage_.end()) return true;
    for (const Engine::Ref<Engine::GameObject>& copy : vacant->second)
        if (copy) return true;
    const PoolConfig& config = poolConfigsByName_.at(prefab->Name());
    return config.ItemsInUse < config.MaximumCount;
}

// Copies destroyed while vacant are still counted until the next take from the pool drops them.
size_t PoolManager::VacantCount(const std::string& poolName) const {
    auto it = storage_.find(poolName);
    return it == storage_.end() ? 0 : it->second.size();
}

void PoolManager::DebugListing() {
    if (!IsDebug) return;
    DebugArray.clear();
    std::string text;
    for (const auto& [object, time] : debugItemsInUse_) {
        // A key here may outlive its object, so it goes through InUse, and the live pointer is
        // taken from the record.
        const CopyRecord* record = InUse(object);
        if (!record) continue;
        Engine::GameObject* live = record->self.Get();
        DebugArray.emplace_back(live);
        text += Engine::TextFormat::ToString(time) + " " + live->ToString() + "\n";
    }
    if (GameManager::ShowDebugs) Engine::Debug::Log(text);
}

}  // namespace Game::GlobalComponent
