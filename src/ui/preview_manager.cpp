/*
 * Turns the item selected in the shop into a scene: it places the dummy, aims the camera and, for
 * items the dummy does not wear, spawns a model. ShowItem does the placing at once, while the
 * camera only receives a target through MoveCameraTo and travels there over later Update calls.
 * needToMove links the two: it is raised when the target or distance changes and dropped on
 * arrival.
 */
#include "ui/preview_manager.h"

#include "ui/game_item.h"
#include "ui/shop_elements.h"

namespace Game::Shop {

ENGINE_REGISTER(PreviewManager);

void PreviewManager::Fields(Engine::FieldVisitor& v) {
    v.Field("PreviewDummy", PreviewDummy);
    v.Field("PreviewCamera", PreviewCamera);
    v.Field("CameraLerpMult", CameraLerpMult);
    v.Field("CamPositions", CamPositions);
    v.Field("DummyPositions", DummyPositions);
    v.Field("ItemPositions", ItemPositions);
}

void PreviewManager::ShowItem(ShopItem* shopItem, bool showOrigin) {
    Items::GameItem* item = shopItem ? shopItem->GameItem.Get() : nullptr;
    if (!item) return;
    const auto& preview = item->PreviewVariables;
    if (Engine::Transform* dummy = PreviewDummy.Get()) {
        // The first matching anchor with a live transform is taken. Without one the dummy keeps
        // its present parent, and the offset below then applies relative to that parent.
        for (const auto& anchor : DummyPositions)
            if (anchor.DummyPosition == preview.DummyPosition && anchor.DummyTransform) {
                dummy->SetParent(anchor.DummyTransform.Get(), false);
                break;
            }
        dummy->SetLocalPosition(preview.PositionOffset);
    }
    MoveCameraTo(preview.CameraPosition, preview.AdditionalCameraDistance);
    // The former model goes even when the new item is worn by the dummy, so a model never stays
    // beside an item it does not belong to.
    if (Engine::GameObject* previous = currentPreviewObject.Get()) Engine::Destroy(previous);
    currentPreviewObject.Reset();
    // Weapons, clothes, accessories and abilities are shown on the dummy itself.
    using Items::ItemsTypes;
    bool onDummy = item->Type == ItemsTypes::Weapon || item->Type == ItemsTypes::Clothes ||
                   item->Type == ItemsTypes::Accessory || item->Type == ItemsTypes::Ability;
    if (!showOrigin && !onDummy) ShowDefaultPreview(item);
    currentPreviewAnim = preview.PreviewAnimation;
}

void PreviewManager::ShowDefaultPreview(Items::GameItem* item) {
    const auto& preview = item->PreviewVariables;
    Engine::GameObject* model = preview.PreviewModel.Get();
    if (!model) {
        Engine::Debug::Log("Невозможно отобразить предмет, т.к не задана превью модель!");
        return;
    }
    Engine::Transform* parent = nullptr;
    // There is no break here, so the last matching anchor wins; without a match the model is
    // created with no parent.
    for (const auto& anchor : ItemPositions)
        if (anchor.ItemPosition == preview.ItemPosition && anchor.ItemTransform) parent = anchor.ItemTransform.Get();
    Engine::GameObject* shown = Engine::Instantiate(model, parent, false);
    shown->transform().SetLocalPosition(preview.PositionOffset);
    shown->transform().SetLocalRotation(Engine::Quaternion::Identity());
    currentPreviewObject = shown;
}

void PreviewManager::MoveCameraTo(PreviewCameraPositions position, float addDistance) {
    Engine::Transform* target = nullptr;
    for (const auto& anchor : CamPositions)
        if (anchor.CamPosition == position && anchor.CamTransform) {
            target = anchor.CamTransform.Get();
            break;
        }
    // Asking again for the same target and distance does not restart the glide. If the preset has
    // no anchor the old target stays, but a new distance still moves the camera along its view.
    if ((target && target != cameraTargetTransform.Get()) || addDistance != currentAddCameraDistance) {
        if (target) cameraTargetTransform = target;
        currentAddCameraDistance = addDistance;
        needToMove = true;
    }
}

void PreviewManager::Update() {
    if (needToMove) MoveCamera(Engine::Time::FixedDeltaTime());
}

void PreviewManager::MoveCamera(float dt) {
    Engine::Transform* camera = PreviewCamera.Get();
    Engine::Transform* target = cameraTargetTransform.Get();
    if (!camera || !target) {
        needToMove = false;
        return;
    }
    // A positive distance puts the goal behind the target, against the camera's own view
    // direction. That direction changes while the camera turns, so the goal is worked out afresh
    // on each call.
    Engine::Vector3 goal = target->Position() - camera->Forward() * currentAddCameraDistance;
    bool moving = Engine::Vector3::Distance(camera->Position(), goal) > 0.01f;
    // Each call covers a share of the remaining way: a step of 0.02 with a multiplier of 5 covers
    // a tenth. Such a glide only approaches its goal, hence the 0.01 tolerance here and the
    // tolerance of 1 for the angle.
    if (moving) camera->SetPosition(Engine::Vector3::Lerp(camera->Position(), goal, dt * CameraLerpMult));
    bool turning = Engine::Quaternion::Angle(camera->Rotation(), target->Rotation()) > 1;
    if (turning)
        camera->SetRotation(Engine::Quaternion::Slerp(camera->Rotation(), target->Rotation(), dt * CameraLerpMult));
    needToMove = moving || turning;
}

}  // namespace Game::Shop
