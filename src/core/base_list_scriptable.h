// A data asset holding a designer list of items; item lists such as the stat
// icons derive from it and fill in the hooks they need.
#pragma once

#include "platform/engine.h"

#include <vector>

namespace Game::GlobalComponent {

template <class T>
class BaseListScriptable : public Engine::Asset {
public:
    std::vector<T> m_Details;

    // Out of range throws std::out_of_range.
    T& operator[](int index) { return m_Details.at(static_cast<size_t>(index)); }
    const T& operator[](int index) const { return m_Details.at(static_cast<size_t>(index)); }
    int Count() const { return static_cast<int>(m_Details.size()); }

    void Fields(Engine::FieldVisitor& v) override { v.Field("m_Details", m_Details); }

    // Assets live for the whole process, so only the enable pair is ever
    // called by the engine; the creation and destruction hooks are kept for
    // derived lists that call them themselves.
    virtual void Awake() {}
    void OnEnable() override {}
    void OnDisable() override {}
    virtual void OnDestroy() {}
};

}  // namespace Game::GlobalComponent
