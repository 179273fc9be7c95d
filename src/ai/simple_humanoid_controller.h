// The calm controllers: the walker that turns towards its move point and lets
// the walk animation carry it, and the pedestrian that walks the sidewalk
// graph lane by lane. A hit turns either into the fighter.
#pragma once

#include "ai/base_npc.h"
#include "core/slow_update_proc.h"

#include <optional>

namespace Game::Traffic {
struct RoadPoint;
}

class DummyNPCSensor;

class SimpleHumanoidController : public BaseControllerNPC {
public:
    bool DebugLog_SimpleHumanoidController = false;
    float StoppingDistance = 1;
    float RotateSpeed = 1;
    Engine::Ref<DummyNPCSensor> ObstacleSensor;
    Engine::Vector3 MovePoint;

    bool IsMoving() const { return isMoving; }

    void Init(BaseNPC* controlledNPC) override;
    void DeInit() override;
    void Update() override;
    void Fields(Engine::FieldVisitor& v) override;

    void SetMovePoint(Engine::Vector3 point) { MovePoint = point; }
    void MoveToPoint(Engine::Vector3 point);
    void StayOnPosition();
    void LerpLookToPoint(Engine::Vector3 point);
    // Any hit makes the NPC a fighter, whoever the disturber is.
    void BecomeSmartOnHit(HitEntity* disturber);

protected:
    bool isMoving = false;
    // The status whose hits this walker listens to.
    Engine::Ref<BaseStatusNPC> subscribedStatus;
};

class PedestrianHumanoidController : public SimpleHumanoidController {
public:
    static constexpr float StayTimeout = 4;

    void Awake() override;
    void FixedUpdate() override;

    void Init(BaseNPC* controlledNPC) override;
    void DeInit() override;
    // The route the traffic gives a pedestrian it spawns on a lane.
    void InitPedestrianPath(const Game::Traffic::RoadPoint* from, const Game::Traffic::RoadPoint* to, int line);
    void RecalcMovePoint();

    const Game::Traffic::RoadPoint* CurrentFromPoint() const { return currentFromPoint; }
    const Game::Traffic::RoadPoint* CurrentToPoint() const { return currentToPoint; }
    int CurrentLine() const { return currentLine; }

private:
    void SlowUpdate();

    std::optional<Game::GlobalComponent::SlowUpdateProc> slowUpdateProc;
    // Graph records live as long as their scene's traffic manager.
    const Game::Traffic::RoadPoint* currentFromPoint = nullptr;
    const Game::Traffic::RoadPoint* currentToPoint = nullptr;
    int currentLine = 1;
    float stayingTime = 0;
};
