/*
 * Shows short-lived coloured spheres in the scene from a fixed pool of slots. Sphere fills or
 * refills a slot with a frame count, and Update counts it down and hides the marker, which leaves
 * it ready for reuse. The markers hang under one root object made in Awake, so the Enabled switch
 * hides or shows them together. The shared instance is set in Awake and created on demand.
 */
#include "camera/debug_draw.h"

#include "camera/camera_instance.h"
#include "platform/physics.h"
#include "platform/rendering.h"

#include <algorithm>
#include <memory>

namespace Game::Character::Utils {

namespace {
Engine::Ref<DebugDraw> instance;
// Enabled is static and outlives a run, so the reset restores it along with the instance.
[[maybe_unused]] bool resetHooked = (Engine::Runtime::AddResetHook([] {
                                         instance.Reset();
                                         DebugDraw::Enabled = true;
                                     }),
                                     true);

void Paint(Engine::GameObject& marker, Engine::Color color) {
    if (auto* renderer = marker.GetComponent<Engine::MeshRenderer>())
        if (auto material = renderer->SharedMaterial()) material->SetColor(color);
}
}  // namespace

DebugDraw* DebugDraw::Instance() {
    if (DebugDraw* d = instance.Get()) return d;
    return CameraInstance::CreateInstance<DebugDraw>("DebugDraw");
}

void DebugDraw::Awake() {
    instance = this;
    debugRoot = Engine::GameObject::Create("DebugRoot", &transform());
}

void DebugDraw::OnDestroy() {
    if (instance.Get() == this) instance.Reset();
}

void DebugDraw::Update() {
    if (Engine::GameObject* root = debugRoot.Get(); root && root->ActiveSelf() != Enabled) root->SetActive(Enabled);
    for (DbgObject& slot : dbgObjects) {
        Engine::GameObject* marker = slot.obj.Get();
        if (!marker) continue;
        // Counts before testing: a time of 1 survives the next update at 0 and is hidden by the
        // one after, at -1.
        if (--slot.timer < 0 && marker->ActiveSelf()) marker->SetActive(false);
    }
}

void DebugDraw::Sphere(Engine::Vector3 pos, float scale, Engine::Color color, int time) {
    // The slot passed in must hold a live marker, since the reference is taken without a check.
    auto reuse = [&](DbgObject& slot) {
        Engine::GameObject& marker = *slot.obj.Get();
        marker.SetActive(true);
        marker.transform().SetPosition(pos);
        marker.transform().SetLocalScale({scale, scale, scale});
        slot.timer = time;
        Paint(marker, color);
    };
    for (DbgObject& slot : dbgObjects)
        if (Engine::GameObject* marker = slot.obj.Get(); marker && !marker->ActiveSelf()) return reuse(slot);
    DbgObject* empty = nullptr;
    for (DbgObject& slot : dbgObjects)
        if (!slot.obj.Get()) empty = &slot;
    if (empty) {
        Engine::GameObject* marker = Engine::CreatePrimitive(Engine::PrimitiveType::Sphere);
        if (auto* collider = marker->GetComponent<Engine::Collider>()) Engine::DestroyImmediate(collider);
        marker->transform().SetParent(debugRoot.Get() ? &debugRoot->transform() : &transform());
        marker->transform().SetPosition(pos);
        // Each marker gets its own material, so painting a reused one recolours no other.
        auto material = std::make_shared<Engine::Material>(Engine::Shader::Find("VertexLit"));
        material->SetColor(color);
        marker->GetComponent<Engine::MeshRenderer>()->SetSharedMaterial(std::move(material));
        empty->obj = marker;
        empty->timer = time;
        return;
    }
    std::stable_sort(dbgObjects.begin(), dbgObjects.end(),
                     [](const DbgObject& a, const DbgObject& b) { return a.timer < b.timer; });
    // No slot is empty here, so the front one after sorting holds a live marker, the one nearest
    // its end.
    reuse(dbgObjects.front());
}

ENGINE_REGISTER(DebugDraw);

}  // namespace Game::Character::Utils
