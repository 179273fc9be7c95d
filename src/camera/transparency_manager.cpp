/*
 * Fades the material of objects reported through UpdateObject and brings its alpha back once the
 * reports stop. A report adds an entry or refreshes its timer; Update moves the alpha toward
 * TransparencyMax while reports are fresh, then back to the remembered value, and drops the entry.
 * The alpha belongs to a shared material that several listed objects may use, so fading,
 * remembering and removal work per material. Quitting or destroying the manager restores what is
 * still faded.
 */
#include "camera/transparency_manager.h"

#include "camera/camera_instance.h"
#include "platform/rendering.h"

#include <algorithm>

namespace Game::Character {

namespace {

Engine::Ref<TransparencyManager> instance;
// The variable exists only to register the hook during static initialisation; the hook clears the
// reference on a runtime reset.
[[maybe_unused]] bool resetHooked = (Engine::Runtime::AddResetHook([] { instance.Reset(); }), true);

// Null stands for no object, no renderer or no material. SetMaterialAlpha ignores it and GetAlpha
// reports it as opaque.
std::shared_ptr<Engine::Material> MaterialOf(const Engine::GameObject* object) {
    if (!object) return nullptr;
    const auto* renderer = object->GetComponent<Engine::MeshRenderer>();
    return renderer ? renderer->SharedMaterial() : nullptr;
}

void SetMaterialAlpha(Engine::Material* material, float alpha) {
    if (material) material->SetColor(material->GetColor().WithAlpha(alpha));
}

}  // namespace

TransparencyManager* TransparencyManager::Instance() {
    if (TransparencyManager* m = instance.Get()) return m;
    return Utils::CameraInstance::CreateInstance<TransparencyManager>("TransparencyManager");
}

// Unlike Instance this creates nothing, so the result can be null.
TransparencyManager* TransparencyManager::Existing() { return instance.Get(); }

void TransparencyManager::Fields(Engine::FieldVisitor& v) {
    v.Field("TransparencyMax", TransparencyMax);
    v.Field("TransparencyFadeOut", TransparencyFadeOut);
    v.Field("TransparencyFadeIn", TransparencyFadeIn);
}

void TransparencyManager::Awake() {
    instance = this;
    objects.clear();
    // Room for the occluders of a busy street, so that a new report rarely grows the list.
    objects.reserve(32);
    moved_.reserve(32);
}

float TransparencyManager::GetAlpha(const Engine::GameObject* object) {
    std::shared_ptr<Engine::Material> material = MaterialOf(object);
    return material ? material->GetColor().a : 1.0f;
}

void TransparencyManager::SetAlpha(const Engine::GameObject* object, float alpha) {
    SetMaterialAlpha(MaterialOf(object).get(), alpha);
}

const TransparencyManager::Entry* TransparencyManager::Find(const Engine::GameObject* object) const {
    for (const Entry& e : objects)
        if (e.object.Get() == object) return &e;
    return nullptr;
}

// except is the index of the asking entry, which would otherwise find itself.
bool TransparencyManager::Shared(const Engine::Material* material, size_t except) const {
    if (!material) return false;
    for (size_t i = 0; i < objects.size(); ++i)
        if (i != except && objects[i].material.get() == material) return true;
    return false;
}

void TransparencyManager::UpdateObject(Engine::GameObject* object) {
    if (!object) return;
    for (Entry& e : objects)
        if (e.object.Get() == object) {
            e.state.fadeIn = true;
            e.state.fadeoutTimer = 0;
            return;
        }
    Entry entry;
    entry.object = object;
    entry.material = MaterialOf(object);
    entry.state.originalAlpha = GetAlpha(object);
    // The material may be mid-fade for another object: its unfaded alpha is that entry's.
    for (const Entry& e : objects)
        if (entry.material && e.material == entry.material) {
            // If the first object has taken the material from 1 down to 0.3, reading it now would
            // record 0.3, and the material would never return to full.
            entry.state.originalAlpha = e.state.originalAlpha;
            break;
        }
    objects.push_back(std::move(entry));
}

void TransparencyManager::Update() {
    float dt = Engine::Time::DeltaTime();
    // An object gone while listed: its material gets its alpha back unless another entry still fades it.
    for (size_t i = objects.size(); i-- > 0;)
        if (!objects[i].object) {
            if (!Shared(objects[i].material.get(), i))
                SetMaterialAlpha(objects[i].material.get(), objects[i].state.originalAlpha);
            // Walking from the back keeps the indices still to be visited valid after an erase.
            objects.erase(objects.begin() + static_cast<std::ptrdiff_t>(i));
        }
    for (Entry& e : objects) {
        // Counts the time since the last report, so an object still in the way must be reported
        // again before fadeoutTimerMax passes.
        e.state.fadeoutTimer += dt;
        if (e.state.fadeoutTimer > fadeoutTimerMax) e.state.fadeIn = false;
    }
    moved_.clear();
    for (size_t i = 0; i < objects.size(); ++i) {
        Entry& e = objects[i];
        const Engine::Material* material = e.material.get();
        if (material) {
            // A material moves once per frame, through its first entry; a second SmoothDamp in the
            // same frame would speed up the fade.
            if (std::find(moved_.begin(), moved_.end(), material) != moved_.end()) continue;
            moved_.push_back(material);
        }
        bool inTheWay = e.state.fadeIn;
        // One fresh report keeps the whole material faded. Looking at later entries is enough,
        // because an earlier one with this material would have put it in moved_.
        for (size_t j = i + 1; j < objects.size() && material && !inTheWay; ++j)
            inTheWay = objects[j].material.get() == material && objects[j].state.fadeIn;
        float current = GetAlpha(e.object.Get());
        if (inTheWay) {
            // Fading in means toward TransparencyMax, with TransparencyFadeIn as the smoothing
            // time.
            SetAlpha(e.object.Get(), Engine::Mathf::SmoothDamp(current, TransparencyMax, e.state.fadeVelocity,
                                                               TransparencyFadeIn, Engine::Mathf::Infinity, dt));
            continue;
        }
        float next = Engine::Mathf::SmoothDamp(current, e.state.originalAlpha, e.state.fadeVelocity,
                                               TransparencyFadeOut, Engine::Mathf::Infinity, dt);
        // SmoothDamp closes in ever more slowly, so the last bit is snapped to the exact original
        // alpha.
        if (Engine::Mathf::Abs(next - e.state.originalAlpha) < FadeEndTolerance) {
            SetAlpha(e.object.Get(), e.state.originalAlpha);
            // The entry leaves with every other entry of its material; the pass ends here.
            std::shared_ptr<Engine::Material> done = e.material;
            // The erase leaves e referring to another entry or to none, which is why the material
            // was copied to done first. Materials further down the list get their turn next frame.
            objects.erase(objects.begin() + static_cast<std::ptrdiff_t>(i));
            if (done) std::erase_if(objects, [&](const Entry& other) { return other.material == done; });
            return;
        }
        SetAlpha(e.object.Get(), next);
    }
}

void TransparencyManager::RestoreAll() {
    // Entries sharing a material carry the same originalAlpha, so writing it more than once does
    // no harm.
    for (const Entry& e : objects) SetMaterialAlpha(e.material.get(), e.state.originalAlpha);
    objects.clear();
}

void TransparencyManager::OnApplicationQuit() { RestoreAll(); }

void TransparencyManager::OnDestroy() {
    RestoreAll();
    // Another manager may have taken over instance in its Awake; that reference must survive this
    // one's end.
    if (instance.Get() == this) instance.Reset();
}

ENGINE_REGISTER(TransparencyManager);

}  // namespace Game::Character
