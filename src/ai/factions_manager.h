// What the application core needs of the faction relations so far; the NPC
// issue completes the manager in place.
#pragma once

namespace Game::Character {

class FactionsManager {
public:
    // Clears both saved relation arrays ("PlayerRelationsFactions", "PlayerRelationsValues").
    static void ClearPlayerRelations();
};

}  // namespace Game::Character
