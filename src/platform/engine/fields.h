// Designer fields: the one description of a component's or asset's values
// that loads content, copies templates and remaps references, and the error
// type of the engine and of bad content.
#pragma once

#include "platform/handle.h"
#include "platform/json.h"
#include "platform/math.h"

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

namespace Engine {

class GameObject;

// ---------------------------------------------------------------- errors

// An error of the engine or of bad content; the text says what and where.
class EngineError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// ---------------------------------------------------------------- fields

// Visits the designer fields of a component, an asset or a nested record.
// The same description loads content, copies templates and remaps references.
class FieldVisitor {
public:
    virtual ~FieldVisitor() = default;

    virtual void Value(const char* name, bool& v) = 0;
    virtual void Value(const char* name, int& v) = 0;
    virtual void Value(const char* name, int64_t& v) = 0;
    virtual void Value(const char* name, float& v) = 0;
    virtual void Value(const char* name, double& v) = 0;
    virtual void Value(const char* name, std::string& v) = 0;
    virtual void Value(const char* name, Vector2& v) = 0;
    virtual void Value(const char* name, Vector3& v) = 0;
    virtual void Value(const char* name, Vector4& v) = 0;
    virtual void Value(const char* name, Quaternion& v) = 0;
    virtual void Value(const char* name, Color& v) = 0;
    // Free-form JSON kept as given (curves, tables a component reads itself).
    virtual void Value(const char* name, Json::Value& v) = 0;

    // A reference to an object, a component or an asset. `resolve` turns the
    // object a path names into the referenced thing (the object, its
    // transform, or its component of the field's type); `accepts` tells
    // whether a thing can stand in the field.
    struct RefAccess {
        std::function<Object*()> get;
        std::function<void(Object*)> set;
        std::function<Object*(GameObject*)> resolveOnObject;
        std::function<Object*(Object*)> accept;
    };
    virtual void Reference(const char* name, const RefAccess& ref) = 0;

    // Lists and nested records: the visitor decides the size on load.
    virtual size_t BeginList(const char* name, size_t currentSize) = 0;
    virtual void ListItem(size_t index) = 0;
    virtual void EndList() = 0;
    virtual bool BeginRecord(const char* name) = 0;
    virtual void EndRecord() = 0;

    template <class T>
    void Field(const char* name, T& v);

    template <class T>
    void Field(const char* name, std::vector<T>& list) {
        size_t n = BeginList(name, list.size());
        list.resize(n);
        for (size_t i = 0; i < n; ++i) {
            ListItem(i);
            Field(nullptr, list[i]);
        }
        EndList();
    }
};

namespace FieldDetail {
template <class T>
concept HasFields = requires(T t, FieldVisitor& v) {
    t.Fields(v);
};
template <class T>
struct IsRef : std::false_type {};
template <class T>
struct IsRef<Ref<T>> : std::true_type {
    using Target = T;
};
Object* ResolveOnObject(GameObject* go, const std::type_info& target, Object* (*cast)(Object*));
}  // namespace FieldDetail

template <class T>
void FieldVisitor::Field(const char* name, T& v) {
    if constexpr (std::is_enum_v<T>) {
        int i = static_cast<int>(v);
        Value(name, i);
        v = static_cast<T>(i);
    } else if constexpr (FieldDetail::IsRef<T>::value) {
        using Target = typename FieldDetail::IsRef<T>::Target;
        RefAccess a;
        a.get = [&v]() -> Object* { return v.Get(); };
        a.set = [&v](Object* o) { v = Ref<Target>(dynamic_cast<Target*>(o)); };
        a.accept = [](Object* o) -> Object* { return dynamic_cast<Target*>(o); };
        a.resolveOnObject = [](GameObject* go) -> Object* {
            return FieldDetail::ResolveOnObject(go, typeid(Target),
                                                [](Object* o) -> Object* { return dynamic_cast<Target*>(o); });
        };
        Reference(name, a);
    } else if constexpr (FieldDetail::HasFields<T>) {
        if (BeginRecord(name)) {
            v.Fields(*this);
            EndRecord();
        }
    } else {
        Value(name, v);
    }
}

}  // namespace Engine
