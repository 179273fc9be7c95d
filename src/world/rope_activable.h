// What a world object does when the hero's rope pulls it, instead of moving:
// every component of the pulled object that implements this is activated.
#pragma once

#include "platform/engine.h"

#include <vector>

class IRopeActivable {
public:
    virtual ~IRopeActivable() = default;
    virtual void Activate(Engine::GameObject* activator) = 0;

    // Every such component on the object, in order.
    static std::vector<IRopeActivable*> On(const Engine::GameObject& go) {
        std::vector<IRopeActivable*> found;
        for (Engine::Component* c : go.GetComponents<Engine::Component>())
            if (auto* a = dynamic_cast<IRopeActivable*>(c)) found.push_back(a);
        return found;
    }
};
