// World markers that place one pooled object at their own place; the
// controllable kind lets another component choose the object.
#pragma once

#include "platform/engine.h"

class ObjectRespawner : public Engine::Component {
public:
    // What to place.
    Engine::Ref<Engine::GameObject> ObjectPrefab;

    void Fields(Engine::FieldVisitor& v) override { v.Field("ObjectPrefab", ObjectPrefab); }
};

class ControlableObjectRespawner : public ObjectRespawner {};
