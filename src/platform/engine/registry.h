// The type registry: component and asset types by name for content and
// copies, with the methods each type makes callable by name.
#pragma once

#include "platform/engine/component.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>

namespace Engine {

// ---------------------------------------------------------------- registry

class ComponentRegistry {
public:
    // Makes a type loadable from content under a name.
    static void Add(const std::string& name, ComponentType* type);
    // Finds names passed to Add and returns null for others. A type known through TypeOf alone is
    // not found here.
    static const ComponentType* Find(std::string_view name);
    // Every name registered, sorted (the fuzz targets load each type).
    static std::vector<std::string> Names();
    // Makes the record on first use and returns the same one afterwards, whether or not the type
    // has been registered under a name.
    template <class T>
    static ComponentType& TypeOf();
};

namespace RegistryDetail {
std::string DefaultTypeName(const std::type_info& t);
ComponentType& TypeByInfo(const std::type_info& t, const std::function<void(ComponentType&)>& init);

// The type of &T::Update names the class that declares the function, so it differs from
// Component's as soon as T or a base in between overrides it. A class derived from a Door with its
// own Update gets the bit too. The hooks must be accessible and not overloaded in T. The frame
// loop lists a component only for hooks whose bit is set.
template <class T>
uint32_t HookMaskOf() {
    uint32_t m = 0;
    if constexpr (!std::is_same_v<decltype(&T::Update), void (Component::*)()>) m |= HookUpdate;
    if constexpr (!std::is_same_v<decltype(&T::FixedUpdate), void (Component::*)()>) m |= HookFixedUpdate;
    if constexpr (!std::is_same_v<decltype(&T::LateUpdate), void (Component::*)()>) m |= HookLateUpdate;
    if constexpr (!std::is_same_v<decltype(&T::OnGUI), void (Component::*)()>) m |= HookOnGUI;
    using CollisionHook = void (Component::*)(const Collision&);
    using TriggerHook = void (Component::*)(Collider&);
    // Enter and Exit share one bit, so overriding either is enough; Stay has its own.
    if constexpr (!std::is_same_v<decltype(&T::OnCollisionEnter), CollisionHook> ||
                  !std::is_same_v<decltype(&T::OnCollisionExit), CollisionHook>)
        m |= HookCollisions;
    if constexpr (!std::is_same_v<decltype(&T::OnCollisionStay), CollisionHook>) m |= HookCollisionStay;
    if constexpr (!std::is_same_v<decltype(&T::OnTriggerEnter), TriggerHook> ||
                  !std::is_same_v<decltype(&T::OnTriggerExit), TriggerHook>)
        m |= HookTriggers;
    if constexpr (!std::is_same_v<decltype(&T::OnTriggerStay), TriggerHook>) m |= HookTriggerStay;
    return m;
}
}  // namespace RegistryDetail

template <class T>
ComponentType& ComponentRegistry::TypeOf() {
    // The static reference is set once, so later calls skip the map lookup.
    static ComponentType& type = RegistryDetail::TypeByInfo(typeid(T), [](ComponentType& t) {
        if constexpr (std::is_base_of_v<Component, T>) {
            // Other types still get a record with name and hooks, but their factory stays empty
            // and AddComponent throws for them.
            if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>)
                t.createComponent = [] { return std::unique_ptr<Component>(new T()); };
            t.hooks = RegistryDetail::HookMaskOf<T>();
        } else if constexpr (std::is_base_of_v<Asset, T>) {
            if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>)
                t.createAsset = [] { return std::unique_ptr<Asset>(new T()); };
        }
    });
    return type;
}

// Registers a component or asset type under its name for content and copies,
// with its methods callable by name:
//   ENGINE_REGISTER(Door, { t.methods["Open"] = ENGINE_METHOD(Door, Open); });
template <class T>
struct TypeRegistrar {
    TypeRegistrar(const char* name, void (*extra)(ComponentType&)) {
        ComponentType& t = ComponentRegistry::TypeOf<T>();
        // Replaces the default name before the extra step runs. A type registered twice is found
        // under both names, while its record carries the later one.
        t.name = name;
        if (extra) extra(t);
        ComponentRegistry::Add(name, &t);
    }
};

// The cast is unchecked, so Type must be the component's own class or a base of it.
#define ENGINE_METHOD(Type, Name) [](::Engine::Component& c) { static_cast<Type&>(c).Name(); }
// Name becomes both the registered string and part of a variable name, so it must be a plain
// identifier, used once per scope. The body is variadic because it may contain commas.
#define ENGINE_REGISTER_NAMED(Type, Name, ...)                    \
    static ::Engine::TypeRegistrar<Type> engineRegistrar_##Name { \
#Name, [](::Engine::ComponentType& t) { \
                                                                     (void)t;                       \
                                                                     __VA_ARGS__;                   \
                                                                 }                         \
    }
#define ENGINE_REGISTER(Type, ...) ENGINE_REGISTER_NAMED(Type, Type, __VA_ARGS__)

}  // namespace Engine
