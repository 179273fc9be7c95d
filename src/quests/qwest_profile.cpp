#include "quests/qwest_profile.h"

#include "core/base_profile.h"

namespace Game::GlobalComponent::Qwest {

void TrainingManager::ClearCompletedTrainingsInfo() { BaseProfile::ClearArray("CompletedTrainingsArray"); }

void ArenaTutorial::ClearAll() { PersistantData::DeleteKey("ArenaTutorial"); }

}  // namespace Game::GlobalComponent::Qwest
