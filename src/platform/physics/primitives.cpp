/*
 * Builds a ready game object for a basic shape in one pass for name and render size and a second
 * for the matching collider, then adds a renderer that uses the shared default material.
 */
#include "platform/physics.h"
#include "platform/rendering.h"

namespace Engine {

namespace {

// One material for every primitive, as content-less objects share it; a
// fresh runtime starts with a fresh one.
std::shared_ptr<Material> DefaultMaterial() {
    static std::shared_ptr<Material> material;
    static bool hooked = false;
    if (!hooked) {
        hooked = true;
        // The hook only empties the pointer; the next call finds it null and builds a new
        // material.
        Runtime::AddResetHook([] { material.reset(); });
    }
    if (!material) {
        material = std::make_shared<Material>(Shader::Find("Standard"));
        material->name = "Default-Material";
    }
    return material;
}

}  // namespace

GameObject* CreatePrimitive(PrimitiveType type) {
    const char* name = "Cube";
    Vector3 size = Vector3::One();
    switch (type) {
    case PrimitiveType::Sphere: name = "Sphere"; break;
    case PrimitiveType::Capsule:
        name = "Capsule";
        size = {1, 2, 1};
        break;
    case PrimitiveType::Cube: break;
    case PrimitiveType::Plane:
        name = "Plane";
        // Has to match the mesh corners below, which run from -5 to 5 on X and Z at height 0.
        size = {10, 0, 10};
        break;
    }
    GameObject* go = GameObject::Create(name);
    switch (type) {
    case PrimitiveType::Sphere: go->AddComponent<SphereCollider>()->SetRadius(0.5f); break;
    case PrimitiveType::Capsule: {
        auto* c = go->AddComponent<CapsuleCollider>();
        c->SetRadius(0.5f);
        c->SetHeight(2);
        c->SetDirection(1);
        break;
    }
    case PrimitiveType::Cube: go->AddComponent<BoxCollider>()->SetSize(Vector3::One()); break;
    case PrimitiveType::Plane:
        // Both triangles are wound so that (b - a) x (c - a) points to +Y, the upper side.
        go->AddComponent<MeshCollider>()->SetMesh({{-5, 0, -5}, {5, 0, -5}, {5, 0, 5}, {-5, 0, 5}}, {0, 2, 1, 0, 3, 2});
        break;
    }
    auto* renderer = go->AddComponent<MeshRenderer>();
    renderer->SetSize(size);
    renderer->SetSharedMaterial(DefaultMaterial());
    return go;
}

}  // namespace Engine
