// The win screen's stars: all hidden at creation, the first n shown on a win.
#pragma once

#include "platform/engine.h"

#include <vector>

namespace Game::UI {

class WinnerStarsController : public Engine::Component {
public:
    std::vector<Engine::Ref<Engine::GameObject>> Stars;

    void Fields(Engine::FieldVisitor& v) override { v.Field("Stars", Stars); }
    void Awake() override;
    // Shows the first n stars, at most as many as there are.
    void SetStarts(int n);
};

}  // namespace Game::UI
