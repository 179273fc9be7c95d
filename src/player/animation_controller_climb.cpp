// The wall-climb and vault stages of the hero's locomotion: in the air next
// to a wall the hero grabs it, climbs, is lifted over the top edge or jumps
// off; on the ground a jump in front of a low or medium obstacle vaults it.
#include "camera/camera_manager.h"
#include "camera/tweener.h"
#include "combat/weapon_controller.h"
#include "player/animation_controller.h"
#include "player/climbing_sensors.h"
#include "player/rope.h"

#include <cmath>

using Engine::Quaternion;
using Engine::Vector3;

// Combines two sources about a wall. WallClimbCheck polls the sensors and sets hasWall and the
// WallClimb state, while collision contacts passed to FaceTheWall build wallNormal, which turns
// the hero and directs the push of JumpOffTheWall. ClimbingMotion then steers by the facing and
// the reverseTurn flag left by the last contact. Vaults run separately: ObstacleCheck arms a
// trigger and a velocity, and ClimbEnd returns to defAnimState. The slope test takes the cosine to
// straight up, so the default 0.5 accepts normals between 60 and 120 degrees from it.
bool AnimationController::IsClimbAngle(Vector3 normal) const {
    return std::fabs(Vector3::Dot(normal, Vector3::Up())) < climbDotParameter;
}

void AnimationController::SetHasWall(bool on) {
    // Lets the camera hear of changes only, though WallClimbCheck calls this on each pass.
    if (on == hasWall) return;
    hasWall = on;
    if (auto* cameras = Game::Character::CameraManager::Existing())
        if (CameraMode* mode = cameras->GetCurrentCameraMode()) mode->SetCameraConfigMode(on ? "WallClimb" : "Default");
}

void AnimationController::WallClimbCheck() {
    Engine::Rigidbody* body = rbody.Get();
    if (animOnGround) {
        SetHasWall(false);
    } else if (ClimbingSensors* sensors = climbingSensors.Get()) {
        bool wall = false, top = false;
        sensors->CheckWall(wall, top);
        SetHasWall(wall);
        bool rising = body && body->Velocity().y > 0;
        // A jump on the way up swaps to fists and skips the grab for this step.
        if (input.jump && hasWall && rising) {
            if (auto* weapons = weaponController.Get()) weapons->ActivateFists();
        } else if (top && animState == AnimState::WallClimb && !tweening) {
            // Over the top edge: the top sensor's place, two thirds of a metre on.
            Vector3 local = sensors->TopPoint ? sensors->TopPoint->LocalPosition() : Vector3();
            // The offset is in the hero's own frame, so without a top sensor the goal is simply
            // 0.67 ahead.
            Vector3 goal = transform().TransformPoint(local + Vector3(0, 0, 1 / 1.5f));
            // Blocks a second lift and a new grab until the 0.2 s move calls back.
            tweening = true;
            Engine::Ref<AnimationController> self = this;
            Game::Character::Utils::Tweener::Instance()->MoveTo(&transform(), goal, 0.2f, [self] {
                if (AnimationController* c = self.Get()) c->tweening = false;
            });
        } else if (hasWall && !tweening && !input.jump && ropeState != RopeShootState::FlyStarting) {
            ropeState = RopeShootState::Default;
            animState = AnimState::WallClimb;
            if (body) body->SetUseGravity(false);
            strafeAmount = input.inputMove.x;
            forwardAmount = input.inputMove.y;
            if (::Rope* line = rope.Get(); line && line->RopeEnabled()) line->Disable();
        }
    }
    if (animState != AnimState::WallClimb) return;
    // The normal stays zero until a contact reports one; a jump before that has no direction and
    // the hero keeps climbing while the wall is there.
    if (input.jump && wallNormal != Vector3())
        JumpOffTheWall();
    else if (animOnGround || !hasWall)
        animState = AnimState::Move;
}

void AnimationController::JumpOffTheWall() {
    animState = defAnimState;
    // Without this the next WallClimbCheck could find the same wall and grab it again.
    if (ClimbingSensors* sensors = climbingSensors.Get()) sensors->DisableSensorsForJumpOffTheWall();
    if (Engine::Rigidbody* body = rbody.Get())
        body->AddForce(wallNormal * jumpOffTheWallForce, Engine::ForceMode::Impulse);
}

void AnimationController::FaceTheWall(const Engine::Collision& collision) {
    wallNormal = Vector3();
    reverseTurn = false;
    for (const Engine::ContactPoint& contact : collision.contacts) {
        // In a corner of two walls at right angles the dot product is 0, so reverseTurn is set and
        // ClimbingMotion drops its forward push. This must precede the addition below, or a
        // contact would be compared with itself.
        if (wallNormal != Vector3() && Vector3::Dot(contact.normal, wallNormal) < 0.8f) reverseTurn = true;
        if (IsClimbAngle(contact.normal)) wallNormal = wallNormal + contact.normal;
    }
    if (wallNormal == Vector3() || !hasWall) return;
    wallNormal = wallNormal.Normalized();
    transform().SetRotation(Quaternion::LookRotation(-wallNormal, transform().Up()));
    if (Engine::Rigidbody* body = rbody.Get()) body->SetRotation(transform().Rotation());
}

void AnimationController::ClimbingMotion(Engine::Animator& a, Engine::Rigidbody& body) {
    Vector3 local = transform().InverseTransformDirection(a.Velocity());
    // Sideways and vertical speed come from the clip; the forward part is replaced by a steady
    // push towards the wall the hero faces.
    local.z = reverseTurn ? 0 : climbingForwardSpeed;
    body.SetVelocity(transform().TransformDirection(local));
}

void AnimationController::ObstacleMotion(Engine::Animator& a, Engine::Rigidbody& body) {
    float dt = Engine::Time::DeltaTime();
    if (dt <= 0) return;
    // Root motion becomes a speed: 0.05 m in a 0.02 s step gives 2.5 m/s. The vertical part stays
    // with the physics.
    Vector3 v = a.DeltaPosition() / dt;
    v.y = body.Velocity().y;
    body.SetVelocity(Vector3(v.x, v.y, v.z));
}

void AnimationController::ObstacleCheck() {
    if (!CanClimb()) return;
    obstacle = ObstacleHelper::FindObstacle(transform().Position(), transform().Forward(), MaxmaxHeightObstacle,
                                            MaxmaxHeightObstacle, obstaclesLayerMask);
    if (obstacle.Type == ObstacleType::None || obstacle.Type == ObstacleType::ObstacleHigh) return;
    animState = AnimState::Obstacle;
    bool medium = obstacle.Type == ObstacleType::ObstacleMedium;
    climbTrigger = medium ? "ClimbMedium" : "ClimbLow";
    climbTriggerHash = Engine::Animator::StringToHash(climbTrigger);
    climbVelocity = medium ? advancedSettings.climbVelocityMedium : advancedSettings.climbVelocityLow;
    Vector3 face = -obstacle.WallNormal;
    // Only the yaw may follow the wall, or a sloped face would tilt the hero. A vertical normal
    // leaves no heading, so the vault goes on without a turn.
    face.y = 0;
    if (face == Vector3()) return;
    Quaternion yaw = Quaternion::Euler(0, Quaternion::LookRotation(face.Normalized()).EulerAngles().y, 0);
    Game::Character::Utils::Tweener::Instance()->RotateTo(&transform(), yaw, 0.3f);
}

void AnimationController::ClimbEnd() {
    // In flight this is Fly, otherwise Move.
    animState = defAnimState;
    if (Engine::Rigidbody* body = rbody.Get()) body->SetUseGravity(true);
    if (Engine::Collider* c = coll.Get()) c->SetEnabled(true);
}
