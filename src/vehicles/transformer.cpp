/*
 * Prepares a robot for folding into a car and puts it back to rest. Init looks up the components
 * the transformation needs and hides the in-between model and the growing collider, and DeInit
 * stops the routines and hides both again. The inited flag joins the two: once Init has run,
 * further calls return at once until DeInit clears it.
 */
#include "vehicles/transformer.h"

#include "ai/base_npc.h"
#include "platform/log.h"
#include "player/animation_controller.h"
#include "player/dont_go_through_things.h"
#include "player/hit_entity.h"

void Transformer::Start() {
    int terrain = Engine::LayerMask::NameToLayer("Terrain");
    // The layer index becomes a one-bit mask, so index 8 gives 256. A negative index means no such
    // layer and leaves the mask 0, since shifting by it would be undefined.
    bigDynamicLayer = terrain >= 0 ? 1 << terrain : 0;
    // Has no effect if Init already ran, so a form chosen before Start is kept.
    Init(TransformerForm::Robot);
}

void Transformer::Init(TransformerForm form) {
    if (inited) return;
    if (DebugLog) Engine::Debug::Log("Заинициэйтился");
    Engine::GameObject* robot = robotModel.Get();
    if (robot) robot->SetActive(true);
    currentForm = form;

    // An animator on this object wins; the robot model's is only the fallback.
    Engine::Animator* animator = GetComponent<Engine::Animator>();
    if (!animator && robot) animator = robot->GetComponentInChildren<Engine::Animator>(true);
    mainAnimator = animator;
    Engine::GameObject* between = transformationModel.Get();
    transformAnimator = between ? between->GetComponentInChildren<Engine::Animator>(true) : nullptr;
    mainController = GetComponent<AnimationController>();
    baseNpc = GetComponent<BaseNPC>();
    owner = GetComponentInChildren<HitEntity>(true);
    dontGoThroughThings = GetComponent<DontGoThroughThings>();
    rb = GetComponent<Engine::Rigidbody>();

    if (between) between->SetActive(false);
    if (Engine::BoxCollider* box = transformationCollider.Get()) {
        // A later Init finds the box emptied (or half grown by a fold cut
        // short); the design is what the first one read.
        if (!colliderDesignKept_) {
            trColSize = box->Size();
            trColCenter = box->Center();
            colliderDesignKept_ = true;
        }
        box->SetSize(Engine::Vector3());
        box->gameObject().SetActive(false);
    }
    inited = true;
}

// Leaves currentForm and the robot model as they are. The kept collider design also survives, so
// the next Init does not read the emptied box.
void Transformer::DeInit() {
    StopAllRoutines();
    transformating = false;
    if (Engine::BoxCollider* box = transformationCollider.Get()) box->gameObject().SetActive(false);
    if (Engine::GameObject* between = transformationModel.Get()) between->SetActive(false);
    inited = false;
}

void Transformer::Fields(Engine::FieldVisitor& v) {
    v.Field("DebugLog", DebugLog);
    v.Field("currentForm", currentForm);
    v.Field("robotModel", robotModel);
    v.Field("transformationModel", transformationModel);
    v.Field("timeToTPose", timeToTPose);
    v.Field("timeToTransformation", timeToTransformation);
    v.Field("carPrefab", carPrefab);
    v.Field("carOffset", carOffset);
    v.Field("transformationCollider", transformationCollider);
    v.Field("isPlayer", isPlayer);
    v.Field("animationDirection", animationDirection);
    v.Field("SpaceCheckMask", SpaceCheckMask);
    v.Field("transformationTryCD", transformationTryCD);
}

ENGINE_REGISTER(Transformer);
