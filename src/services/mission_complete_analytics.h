// Reports the completion of the first three missions to analytics.
#pragma once

#include "core/singleton.h"
#include "platform/engine.h"

#include <string>

class MissionCompleteAnalytics : public Engine::Component,
                                 public Game::GlobalComponent::Singleton<MissionCompleteAnalytics> {
public:
    static MissionCompleteAnalytics* Instance() { return InstanceOrNull(); }

    void Awake() override { ForceInstance(this); }

    // "Start workin'", "Rope Practice" and "First shooting" send their events; other titles nothing.
    void OnComplete(const std::string& title);
};
