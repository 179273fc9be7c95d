// The collectible sets: which elements the player took for good, saved as one
// flag per element under "Collections".
#pragma once

#include "core/singleton.h"
#include "platform/engine.h"

#include <map>
#include <vector>

class CollectionPickUpsManager : public Engine::Component,
                                 public Game::GlobalComponent::Singleton<CollectionPickUpsManager> {
public:
    enum class CollectionTypes : int32_t { Biceps = 0, Rope = 1, Hook = 2 };

    // One flag per element, true once taken.
    std::vector<bool> collectinBools;
    // Elements of each kind, and the taken ones.
    std::map<CollectionTypes, int> totalAmmount;
    std::map<CollectionTypes, int> countAmmount;
    // True once the counts above are filled in; OnManagerInitAction is raised
    // at that moment, so a later listener reads the counts at once.
    bool initialized = false;
    Engine::Event<> OnManagerInitAction;
    // An element of the kind was taken.
    Engine::Event<CollectionTypes> OnElementTakenEvent;

    // Found in the scene on first use; null when there is none.
    static CollectionPickUpsManager* Instance() { return InstanceOrFind(); }

    void Awake() override { ClaimInstance(this, false, Duplicate::Keep); }

    // Stores the flags (each store writes the save file).
    void SaveCollections() const;
};
