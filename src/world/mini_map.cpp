/*
 * Builds the textured map plane and moves the map's own transform: over the target in small mode,
 * by the scroll and zoom axes in full-screen mode. Awake finds the layer number first, because the
 * plane and the camera's culling mask both depend on it. ChangeMapSize switches the mode that
 * Update follows, and SetHasSignal freezes both modes. Taps run as rays down from the map camera,
 * and a MarkButton they hit passes them to its mark. The snapshot class aims its own camera at the
 * same plane and writes a PNG.
 */
#include "world/mini_map.h"

#include "platform/input.h"
#include "platform/physics.h"
#include "platform/storage.h"
#include "platform/time/calendar.h"
#include "platform/ui.h"
#include "player/player.h"
#include "player/player_interactions_manager.h"
#include "vehicles/drivable_vehicle.h"
#include "world/mark_for_mini_map.h"

#include <cmath>

namespace {

// Height is left out, so the border check depends only on the place on the map.
float HorizontalDistance(Engine::Vector3 a, Engine::Vector3 b) {
    float dx = a.x - b.x, dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

// Positive angles turn an image counterclockwise while headings grow clockwise, so callers pass
// the negated heading: 90 becomes -90 and points right.
void SetScreenAngle(Engine::Image* image, float degrees) {
    if (image) image->transform().SetLocalEulerAngles(Engine::Vector3(0, 0, degrees));
}

// The number is shared by all maps and looked up once; -1 means not yet known. The reset hook
// restores -1, and `hooked` keeps it from being added twice.
void LookUpMapLayer() {
    static bool hooked = false;
    if (!hooked) {
        hooked = true;
        Engine::Runtime::AddResetHook([] { MiniMap::miniMapLayerNumber = -1; });
    }
    if (MiniMap::miniMapLayerNumber >= 0) return;
    int layer = Engine::LayerMask::NameToLayer(MiniMap::MiniMapLayerName);
    if (layer < 0) {
        Engine::Debug::LogWarning(std::string("MiniMap: no layer named \"") + MiniMap::MiniMapLayerName +
                                  "\"; the marks' layer is used");
        // Marks put their icons on this layer, so the camera's mask still includes them after a
        // failed lookup.
        layer = MarkForMiniMap::MMLayer;
    }
    MiniMap::miniMapLayerNumber = layer;
}

}  // namespace

// ---------------------------------------------------------------- map

void MiniMap::Fields(Engine::FieldVisitor& v) {
    v.Field("Target", Target);
    v.Field("GameCamera", GameCamera);
    v.Field("MiniMapCamera", MiniMapCamera);
    v.Field("WorldSpace", WorldSpace);
    v.Field("PlayerIcon", PlayerIcon);
    v.Field("VisibleAreaImage", VisibleAreaImage);
    v.Field("MiniMapOrthographicSize", MiniMapOrthographicSize);
    v.Field("FullMapOrthographicSize", FullMapOrthographicSize);
    v.Field("m_NoSignalPanel", m_NoSignalPanel);
    v.Field("ScrollSpeed", ScrollSpeed);
    v.Field("ZoomSpeed", ZoomSpeed);
    v.Field("MinOrthographicSize", MinOrthographicSize);
    v.Field("MaxOrthographicSize", MaxOrthographicSize);
    v.Field("UserMark", UserMark);
    v.Field("PlayerMark", PlayerMark);
    v.Field("MapTexture", MapTexture);
    v.Field("MapTextureResolution", MapTextureResolution);
    v.Field("tintColor", tintColor);
    v.Field("specularColor", specularColor);
    v.Field("emessiveColor", emessiveColor);
    v.Field("mapMaterial", mapMaterial);
}

void MiniMap::Awake() {
    LookUpMapLayer();
    // When the claim fails nothing below runs, so no second plane is built.
    if (!ClaimInstance(this, false, Duplicate::Keep)) return;
    if (Engine::Camera* camera = MiniMapCamera.Get()) camera->SetOrthographicSize(MiniMapOrthographicSize);
    // The player's mark belongs to the full map; ChangeMapSize turns it on.
    if (Engine::GameObject* mark = PlayerMark.Get()) mark->SetActive(false);
    BuildPlane();
}

void MiniMap::Start() {
    // A target assigned beforehand is kept; the hero is only the default.
    if (!Target) ResetTarget();
}

void MiniMap::BuildPlane() {
    // One bit per layer: layer 21 gives 1 << 21, and the camera draws that layer alone.
    if (Engine::Camera* camera = MiniMapCamera.Get()) camera->SetCullingMask(1 << miniMapLayerNumber);
    Engine::GameObject* made = Engine::CreatePrimitive(Engine::PrimitiveType::Plane);
    made->SetName("MiniMapPlane");
    // Without a WorldSpace rectangle the plane stays at the origin, 10 by 10 units.
    Engine::Vector3 at;
    Engine::Vector2 size(10, 10);
    if (Engine::RectTransform* space = WorldSpace.Get()) {
        // The plane stays where the rectangle lies, at the scene's root:
        // under the map it would move with the view.
        at = space->transform().Position();
        Engine::Rect r = space->GetRect();
        size = Engine::Vector2(r.width, r.height);
    }
    made->transform().SetPosition(at);
    made->transform().SetLocalRotation(Engine::Quaternion::Euler(0, 180, 0));
    // The plane primitive is 10 units wide at scale 1, so a width of 2000 needs a scale of 200.
    made->transform().SetLocalScale(Engine::Vector3(size.x / 10, 0.1f, size.y / 10));
    made->SetLayer(miniMapLayerNumber);
    if (auto* renderer = made->GetComponent<Engine::Renderer>()) {
        // Assigned before Material() is read, so the colours and texture below go to the material
        // now in use.
        if (Engine::MaterialAsset* asset = mapMaterial.Get()) renderer->SetSharedMaterial(asset->Get());
        if (std::shared_ptr<Engine::Material> material = renderer->Material()) {
            material->SetColor(tintColor);
            material->SetColor(ShaderSpecularColorPropertyName, specularColor);
            material->SetColor(ShaderEmissionPropertyName, emessiveColor);
            if (!MapTexture.empty())
                if (std::shared_ptr<Engine::Texture> texture = Engine::Texture::Load(MapTexture))
                    material->SetTexture("_MainTex", texture);
        }
    }
    plane = made;
}

// Orthographic size is half the view's height, hence half the width: a world 2000 wide allows 1000
// plus the border. It limits both the zoom and the scroll range in FullMapControl.
float MiniMap::LargestSize() const {
    float width = 10;
    if (const Engine::RectTransform* space = WorldSpace.Get()) width = space->GetRect().width;
    return width / 2 + AdditionalBorderSize;
}

Engine::Vector3 MiniMap::WorldSpaceCentre() const {
    if (const Engine::RectTransform* space = WorldSpace.Get()) return space->transform().Position();
    return {};
}

// With no manager or no hero the target becomes null, and Update then leaves the map where it is.
void MiniMap::ResetTarget() {
    PlayerInteractionsManager* access = PlayerInteractionsManager::Instance();
    Player* hero = access ? access->Player() : nullptr;
    Target = hero ? hero->GetGameObject() : nullptr;
}

// Target goes on naming the hero during a ride; the vehicle is substituted at each call, so
// getting out needs no reset. A target other than the hero is returned unchanged even while
// driving.
Engine::GameObject* MiniMap::CurrentTarget() const {
    Engine::GameObject* target = Target.Get();
    if (!target) return nullptr;
    PlayerInteractionsManager* access = PlayerInteractionsManager::InstanceOrNull();
    if (access && access->IsDrivingAVehicle()) {
        Player* hero = access->Player();
        if (hero && hero->GetGameObject() == target) return access->LastDrivableVehicle->GetGameObject();
    }
    return target;
}

Engine::GameObject* MiniMap::HeadingSource() const {
    if (Engine::GameObject* camera = GameCamera.Get()) return camera;
    return nullptr;
}

void MiniMap::Update() {
    Engine::GameObject* target = CurrentTarget();
    // This also blocks scrolling and zooming on the full map while there is no signal.
    if (!target || !m_hasSignal) return;
    if (IsFullScreen) {
        FullMapControl();
        return;
    }
    Engine::Vector3 p = target->transform().Position();
    // Height is held at 0, so a climbing target does not lift the map.
    transform().SetPosition(Engine::Vector3(p.x, 0, p.z));
    SetScreenAngle(PlayerIcon.Get(), -target->transform().EulerAngles().y);
    if (Engine::GameObject* camera = HeadingSource())
        SetScreenAngle(VisibleAreaImage.Get(), -camera->transform().EulerAngles().y);
}

// Works out the new zoom first, because the room left for scrolling depends on it, and then
// applies position and size together.
void MiniMap::FullMapControl() {
    Engine::Camera* camera = MiniMapCamera.Get();
    if (!camera) return;
    float h = Engine::VirtualInput::GetAxis(HorizontalScrollAxis);
    float v = Engine::VirtualInput::GetAxis(VerticalScrollAxis);
    float zoom = Engine::VirtualInput::GetAxis(ZoomAxis) * ZoomSpeed;
    float size = camera->OrthographicSize();
    float largest = LargestSize();
    float newSize = Engine::Mathf::Clamp(size + zoom, MinOrthographicSize, largest);
    Engine::Vector3 position = transform().Position();
    // Scaling by the current size makes the same input cover the same share of the view at any
    // zoom. The minus signs move the view against the input, as when dragging a sheet of paper.
    Engine::Vector3 proposed = position + Engine::Vector3(-h * ScrollSpeed * size, 0, -v * ScrollSpeed * size);
    Engine::Vector3 centre = WorldSpaceCentre();
    // The wider the view, the closer it must stay to the centre: with a largest size of 1000 and a
    // new size of 300 it may lie up to 700 away, and at full zoom-out 0. A scroll past that is
    // dropped whole, not shortened.
    if (HorizontalDistance(proposed, centre) > largest - newSize) {
        proposed = position;
        if (zoom > 0 && newSize < largest) {
            // Zooming out near the border pulls the view toward the centre.
            Engine::Vector3 flatCentre(centre.x, position.y, centre.z);
            // The step equals the zoom, matching the room that is lost: from size 300 to 310 the
            // limit falls from 700 to 690, and a view at 700 moves to 690. Keeping y in flatCentre
            // prevents a change of height.
            proposed = Engine::Vector3::MoveTowards(position, flatCentre, zoom);
        }
    }
    transform().SetPosition(proposed);
    camera->SetOrthographicSize(newSize);
}

void MiniMap::ChangeMapSize(bool fullScreen) {
    IsFullScreen = fullScreen;
    Engine::Camera* camera = MiniMapCamera.Get();
    // Each call sets the mode's default size, so a zoom chosen on the full map is not kept for the
    // next opening.
    if (camera) camera->SetOrthographicSize(fullScreen ? FullMapOrthographicSize : MiniMapOrthographicSize);
    Engine::GameObject* mark = PlayerMark.Get();
    if (!mark) return;
    if (fullScreen)
        if (Engine::GameObject* target = CurrentTarget()) {
            // Placed once, at opening: Update's full-screen branch does not move this mark, so it
            // shows where the target was when the map opened.
            mark->transform().SetPosition(target->transform().Position());
            // RotateIcon runs Init, so an icon not yet drawn is made here, before the mark is
            // activated.
            if (MarkForMiniMap* icon = mark->GetComponent<MarkForMiniMap>())
                icon->RotateIcon(target->transform().EulerAngles());
        }
    mark->SetActive(fullScreen);
}

// Asking for the present state returns early, so listeners hear real changes only.
void MiniMap::SetHasSignal(bool hasSignal) {
    if (hasSignal == m_hasSignal) return;
    m_hasSignal = hasSignal;
    if (Engine::Camera* camera = MiniMapCamera.Get()) {
        if (!hasSignal) {
            // One blank picture, so that the last view does not stay on the map.
            float nearClip = camera->NearClipPlane(), farClip = camera->FarClipPlane();
            // A depth range of 0 to 0.01 leaves practically nothing to draw, so the render yields
            // just the background. It has to happen before the camera's object is switched off
            // below.
            camera->SetNearClipPlane(0);
            camera->SetFarClipPlane(0.01f);
            camera->Render();
            // The far plane must come back: besides drawing, CastDown uses it as the length of its
            // ray.
            camera->SetNearClipPlane(nearClip);
            camera->SetFarClipPlane(farClip);
        }
        camera->gameObject().SetActive(hasSignal);
    }
    if (Engine::Image* panel = m_NoSignalPanel.Get()) panel->gameObject().SetActive(!hasSignal);
    // Raised last, so listeners find the flag, the camera and the panel already switched.
    OnChangeSignal.Raise(hasSignal);
}

// Shares the camera's mask and far plane, so a tap can only hit what the map camera is set to
// draw. The offset is added in world space to the camera's position. A missing camera counts as a
// miss.
bool MiniMap::CastDown(Engine::Vector3 offset, Engine::RaycastHit& hit) const {
    const Engine::Camera* camera = MiniMapCamera.Get();
    if (!camera) return false;
    return Engine::Physics::Raycast(camera->transform().Position() + offset, Engine::Vector3::Down(), hit,
                                    camera->FarClipPlane(), camera->CullingMask());
}

void MiniMap::LocateUserMark(Engine::Vector3 offset) {
    Engine::RaycastHit hit;
    Engine::GameObject* mark = UserMark.Get();
    // A miss leaves the mark where it was, shown or hidden.
    if (!mark || !CastDown(offset, hit)) return;
    mark->transform().SetPosition(hit.point);
    mark->SetActive(true);
}

// An icon's collider lies above the plane, so the ray meets it first. A tap on bare map hits the
// plane, which has no MarkButton, and nothing happens.
void MiniMap::MarkOnClick(Engine::Vector3 offset) {
    Engine::RaycastHit hit;
    if (!CastDown(offset, hit)) return;
    Engine::GameObject* go = hit.GetGameObject();
    if (MarkButton* button = go ? go->GetComponent<MarkButton>() : nullptr)
        if (MarkForMiniMap* mark = button->mark.Get()) mark->MarckOnClick();
}

// ---------------------------------------------------------------- mark button

void MarkButton::Init(MarkForMiniMap* m) { mark = m; }

void MarkButton::OnMarkClick() {
    if (MarkForMiniMap* m = mark.Get()) m->MarckOnClick();
}

// ---------------------------------------------------------------- snapshot tool

void SnapShotForMiniMap::Fields(Engine::FieldVisitor& v) {
    v.Field("SnapshotCamera", SnapshotCamera);
    v.Field("Resolution", Resolution);
}

// Prepares the camera for TakeSnapshot: centred on the plane at its own height, with a size that
// spans the plane's width. It throws before changing anything when there is no plane.
void SnapShotForMiniMap::CreateNewMinimapSnapshot(Engine::Vector2 size) {
    MiniMap* map = MiniMap::Instance();
    Engine::GameObject* mapPlane = map ? map->MapPlane() : nullptr;
    if (!mapPlane) throw std::runtime_error("Not find world space!");
    Resolution = size;
    Engine::Camera* camera = SnapshotCamera.Get();
    if (!camera) return;
    Engine::Transform& t = camera->transform();
    t.SetParent(&mapPlane->transform());
    Engine::Vector3 centre = mapPlane->transform().Position();
    t.SetPosition(Engine::Vector3(centre.x, t.Position().y, centre.z));
    camera->SetOrthographic(true);
    // Reverses the scaling in BuildPlane: a scale of 200 means 2000 units, and half of that, 1000,
    // is the orthographic size. The width fits exactly when the picture is square.
    camera->SetOrthographicSize(mapPlane->transform().LossyScale().x * 10 / 2);
}

// Renders once into a temporary texture and returns the written file's path, or an empty string
// without a camera or when writing fails.
std::string SnapShotForMiniMap::TakeSnapshot() {
    Engine::Camera* camera = SnapshotCamera.Get();
    if (!camera) return {};
    auto target = std::make_shared<Engine::RenderTexture>();
    target->width = static_cast<int>(Resolution.x);
    target->height = static_cast<int>(Resolution.y);
    std::shared_ptr<Engine::RenderTexture> previous = camera->TargetTexture();
    camera->SetTargetTexture(target);
    camera->Render();
    // The camera gets its former target back before the pixels are read, so later renders do not
    // go into the temporary texture.
    camera->SetTargetTexture(previous);
    Engine::Texture picture;
    picture.ReadPixels(*target);
    // The data folder, never the working directory the game happens to run in.
    std::string folder = Engine::Storage::ApplicationDataPath() + "/Assets";
    Engine::Storage::CreateDirectory(folder);
    std::string path = folder + "/newMap.png";
    if (!picture.WritePng(path)) {
        Engine::Debug::LogWarning("SnapShotForMiniMap: cannot write " + path);
        return {};
    }
    return path;
}

// Only composes a path and writes nothing. Fractions of the resolution are cut off: 1024.7 becomes
// 1024.
std::string SnapShotForMiniMap::SnapshotName() const {
    // "MapSnapshot_{0}_{1}x{2}_{3}": scene, width, height and local time.
    std::string time = Engine::DateTime::Now().ToString(Engine::DateTime::SnapshotFormat);
    return Engine::Storage::ApplicationDataPath() + "/Prefabs/Managers/MiniMap/Resources/MapSnapshot_" +
           Engine::SceneManager::GetActiveScene().Name() + "_" + std::to_string(static_cast<int>(Resolution.x)) + "x" +
           std::to_string(static_cast<int>(Resolution.y)) + "_" + time + ".png";
}

// The two entries let callers that know only a method name open and close the full map, with the
// flag already filled in.
ENGINE_REGISTER(MiniMap, {
    t.methods["OpenFullMap"] = [](Engine::Component& c) { static_cast<MiniMap&>(c).ChangeMapSize(true); };
    t.methods["CloseFullMap"] = [](Engine::Component& c) { static_cast<MiniMap&>(c).ChangeMapSize(false); };
});
ENGINE_REGISTER(MarkButton);
ENGINE_REGISTER(WorldSpaceForMiniMap);
ENGINE_REGISTER(MapLegendManager);
ENGINE_REGISTER(SnapShotForMiniMap);
