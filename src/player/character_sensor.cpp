/*
 * Looks for components on a touched collider's parents and acts on them. Greetings happen once on
 * entry, while vehicles and stations are handled on every stay callback, so their offers are
 * renewed as long as contact lasts.
 */
#include "player/character_sensor.h"

#include "ai/talking_object.h"
#include "player/player.h"
#include "player/player_interactions_manager.h"
#include "vehicles/drivable_vehicle.h"
#include "vehicles/metro.h"

void CharacterSensor::OnTriggerEnter(Engine::Collider& other) {
    auto* talker = other.GetComponentInParent<TalkingObject>();
    if (talker && talker->IsGreetingAvaible()) talker->TalkPhraseOfType(PhraseType::Greeting);
}

void CharacterSensor::OnTriggerStay(Engine::Collider& other) {
    PlayerInteractionsManager* access = PlayerInteractionsManager::Instance();
    Player* player = access ? access->Player() : nullptr;
    if (auto* vehicle = other.GetComponentInParent<Game::Vehicle::DrivableVehicle>()) {
        // While MoveToCar is set, a touched vehicle is counted as an obstacle and not offered.
        if (player && player->MoveToCar)
            vehicle->AddObstacle();
        else if (access)
            access->NewNearestVehicle(vehicle);
    }
    using Game::GlobalComponent::MetroManager;
    auto* station = other.GetComponentInParent<Game::GlobalComponent::Metro>();
    if (!station || (player && player->IsFlying()) || !MetroManager::InstanceExists()) return;
    if (access)
        if (Engine::GameObject* button = access->GetInMetroButton.Get()) button->SetActive(true);
    // Set even when there is no button to show; among overlapping stations the latest callback
    // wins.
    MetroManager::Instance().CurrentMetro = station;
}

ENGINE_REGISTER(CharacterSensor);
ENGINE_REGISTER(CharacterSource);
