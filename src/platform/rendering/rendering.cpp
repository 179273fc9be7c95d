/*
 * Keeps the rendering state the game sets and computes the values it asks back, drawing nothing.
 * Quality levels are read from the world settings at their first use and, like the shader cache
 * and the fog settings, return to their defaults through runtime reset hooks. Camera projection
 * goes through viewport space: the screen conversions and rays are built on the two viewport-world
 * functions, which undo each other. A camera render passes a frame through the image filters on
 * its object into the target texture. Renderers share materials until one asks for its own copy.
 */
#include "platform/rendering.h"

#include "platform/storage.h"
#include "platform/web.h"

#include <algorithm>

#include <cmath>

namespace Engine {

namespace {
constexpr float kDegToRad = 3.14159265358979f / 180.f;

// `names` and `values` run in parallel: index i in both is level i, and `current` indexes both, so
// they must grow together.
struct QualityState {
    bool loaded = false;
    std::vector<std::string> names;
    std::vector<Json::Value> values;
    int current = 0;
};

// The raw store, without loading. The reset hook uses this one, since going through Quality()
// would read the settings just to discard them.
QualityState& QualityStore() {
    static QualityState q;
    return q;
}

// Registered at start-up, so that fog or an orientation set before the quality
// levels were first read is reset too.
const bool resetRegistered = (Runtime::AddResetHook([] {
                                  // Clears `loaded` too, so the next Quality() call reads the
                                  // world settings again.
                                  QualityStore() = QualityState{};
                                  RenderSettings::Reset();
                                  Screen::SetOrientation(ScreenOrientation::LandscapeLeft);
                              }),
                              true);

// Loads on first use, then hands out the same state. On return there is at least one level and
// `current` is a valid index, which the QualitySettings functions rely on without checking.
QualityState& Quality() {
    QualityState& q = QualityStore();
    if (!q.loaded) {
        // Set whether or not a runtime exists: a first call made without one settles on the
        // fallback levels until the next reset.
        q.loaded = true;
        const Json::Value* settings = Runtime::Exists() ? &Runtime::Current().WorldSettings() : nullptr;
        if (settings && settings->is_object() && settings->contains("quality")) {
            const Json::Value& qj = (*settings)["quality"];
            if (qj.contains("levels") && qj["levels"].is_array())
                for (auto& l : qj["levels"]) {
                    q.names.push_back(Json::ReadString(l, "name"));
                    // A level without values still gets an empty object, to keep the two lists the
                    // same length.
                    q.values.push_back(l.contains("values") ? l["values"] : Json::Value::object());
                }
            q.current = Json::ReadInt(qj, "default", 0);
        }
        // Also covers a "quality" table whose level list is absent or empty; its "default" still
        // applies to the fallback levels.
        if (q.names.empty())
            for (int i = 0; i < 10; ++i) {
                q.names.push_back("Level " + std::to_string(i));
                q.values.push_back(Json::Value::object());
            }
        // Checked after the fallback, when the final count is known. A bad default goes to level 0
        // and not to the nearest one: with three levels, a default of 7 gives 0, while
        // SetQualityLevel(7) gives 2.
        if (q.current < 0 || q.current >= static_cast<int>(q.names.size())) q.current = 0;
    }
    return q;
}
}  // namespace

// ---------------------------------------------------------------- screen

int Screen::Width() { return Storage::ScreenWidth(); }
int Screen::Height() { return Storage::ScreenHeight(); }
float Screen::Dpi() { return Storage::ScreenDpi(); }

// ---------------------------------------------------------------- materials

std::shared_ptr<Shader> Shader::Find(std::string_view name) {
    static std::unordered_map<std::string, std::shared_ptr<Shader>> shaders;
    static bool hooked = false;
    // The hook is added once, at the first call. A reset empties the cache, but shaders still held
    // by materials live on, so a later Find of the same name returns a different object.
    if (!hooked) {
        hooked = true;
        Runtime::AddResetHook([] { shaders.clear(); });
    }
    if (name.empty()) return nullptr;
    // Indexing creates a null entry for a new name, and the reference lets the next line fill it
    // in place.
    auto& s = shaders[std::string(name)];
    if (!s) s = std::make_shared<Shader>(Shader{std::string(name), true});
    return s;
}

std::shared_ptr<Texture> Texture::Load(std::string_view name) {
    Storage::TextureInfo info = Storage::LoadTexture(name);
    if (info.Empty()) return nullptr;
    // Only the size is kept. With no pixels, WritePng on such a texture returns false.
    return std::make_shared<Texture>(Texture{info.name, info.width, info.height, {}});
}

bool Texture::LoadImage(std::span<const uint8_t> png) {
    // Decoding goes into a local image, so a failure part-way cannot touch the texture's current
    // size or pixels.
    ImageData image;
    std::string error;
    if (!DecodePng(png, image, error)) {
        Debug::LogWarning("texture \"" + name + "\": " + error);
        return false;
    }
    width = image.width;
    height = image.height;
    rgba = std::move(image.rgba);
    return true;
}

void Texture::ReadPixels(const RenderTexture& source) {
    width = source.width;
    height = source.height;
    rgba = source.rgba;
}

bool Texture::WritePng(const std::string& path) const {
    // A 2 x 2 texture needs exactly 16 bytes. The empty test is still needed for 0 x 0, where both
    // sides are 0. The casts come before the multiplication so that large sizes do not overflow
    // int.
    if (rgba.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 4 || rgba.empty()) return false;
    return Storage::WritePng(path, width, height, rgba);
}

// A 32-bit FNV-1a hash. It needs no table, so ids are the same in every run and can be computed
// during static initialisation, as DefaultSkybox does. Reading bytes as unsigned keeps non-ASCII
// characters from being sign-extended.
int Shader::PropertyToID(std::string_view name) {
    uint32_t h = 2166136261u;
    for (unsigned char ch : name) h = (h ^ ch) * 16777619u;
    return static_cast<int>(h);
}

// `name` is declared before `shader_` and so is initialised first, while the parameter still holds
// the shader. Declaring them the other way round would read a moved-from pointer.
Material::Material(std::shared_ptr<Shader> shader)
    : name(shader ? shader->name : std::string()), shader_(std::move(shader)) {}

// A texture set to null still counts as present; a texture offset or scale alone does not.
bool Material::HasProperty(int id) const {
    return floats_.count(id) || colors_.count(id) || vectors_.count(id) || textures_.count(id);
}
// Each value type has its own map, so a value set as a colour is not found as a vector or float.
// Unset floats read as 0, colours as white and vectors as zero.
float Material::GetFloat(int id) const {
    auto it = floats_.find(id);
    return it == floats_.end() ? 0.f : it->second;
}
Color Material::GetColor(int id) const {
    auto it = colors_.find(id);
    return it == colors_.end() ? Color::White() : it->second;
}
Vector4 Material::GetVector(int id) const {
    auto it = vectors_.find(id);
    return it == vectors_.end() ? Vector4{} : it->second;
}
std::shared_ptr<Texture> Material::GetTexture(std::string_view n) const {
    auto it = textures_.find(Shader::PropertyToID(n));
    return it == textures_.end() ? nullptr : it->second;
}
Vector2 Material::GetTextureOffset(std::string_view n) const {
    auto it = offsets_.find(Shader::PropertyToID(n));
    return it == offsets_.end() ? Vector2{} : it->second;
}
Vector2 Material::GetTextureScale(std::string_view n) const {
    // An unset scale is 1, 1, so the texture is neither stretched nor collapsed; an unset offset
    // is zero.
    auto it = scales_.find(Shader::PropertyToID(n));
    return it == scales_.end() ? Vector2{1, 1} : it->second;
}

// ---------------------------------------------------------------- settings

void RenderSettings::Reset() {
    // These repeat the initial values in the header; change both together, or a reset will differ
    // from a fresh start.
    fog = false;
    fogMode = FogMode::Linear;
    fogColor = Color::Gray();
    fogStartDistance = 0;
    fogEndDistance = 300;
    fogDensity = 0.01f;
    // A new material, so whatever was set on the old sky, such as its rotation, is gone.
    skybox = DefaultSkybox();
}

std::shared_ptr<Material> RenderSettings::DefaultSkybox() {
    // Not through Shader::Find: this runs during static initialisation.
    auto m = std::make_shared<Material>(std::make_shared<Shader>(Shader{"Skybox/6 Sided", true}));
    // Stores the property explicitly, so HasProperty("_Rotation") is true from the start.
    m->SetFloat("_Rotation", 0);
    return m;
}

const std::vector<std::string>& QualitySettings::Names() { return Quality().names; }
int QualitySettings::GetQualityLevel() { return Quality().current; }
void QualitySettings::SetQualityLevel(int level) {
    // Clamps to the nearest level: with ten levels, -3 becomes 0 and 12 becomes 9.
    auto& q = Quality();
    if (level < 0) level = 0;
    if (level >= static_cast<int>(q.names.size())) level = static_cast<int>(q.names.size()) - 1;
    q.current = level;
}
float QualitySettings::Value(std::string_view key, float fallback) {
    auto& q = Quality();
    return Json::ReadFloat(q.values[q.current], key, fallback);
}

void Graphics::Blit(const RenderTexture& source, RenderTexture& destination, const Material* material) {
    destination.width = source.width;
    destination.height = source.height;
    // The material's only effect is its name here; a straight copy leaves the name empty and so
    // erases an earlier one.
    destination.lastCopiedFrom = material ? material->name : std::string();
    destination.rgba = source.rgba;
}

// ---------------------------------------------------------------- camera

void Camera::Fields(FieldVisitor& v) {
    v.Field("fieldOfView", fieldOfView_);
    v.Field("orthographic", orthographic_);
    v.Field("orthographicSize", orthographicSize_);
    v.Field("nearClipPlane", near_);
    v.Field("farClipPlane", far_);
    v.Field("depth", depth_);
    v.Field("cullingMask", cullingMask_);
    v.Field("clearFlags", clearFlags_);
    v.Field("backgroundColor", background_);
}

Camera* Camera::Main() {
    for (Camera* c : FindObjectsOfType<Camera>())
        if (c->CompareTag("MainCamera")) return c;
    return nullptr;
}

std::vector<Camera*> Camera::AllCameras() { return FindObjectsOfType<Camera>(); }

float Camera::Aspect() const {
    int h = PixelHeight();
    // A height of zero gives a square aspect instead of a division by zero.
    return h > 0 ? static_cast<float>(PixelWidth()) / static_cast<float>(h) : 1.f;
}

Matrix4x4 Camera::WorldToCameraMatrix() const {
    // Unit scale on purpose: the object's own scale must not affect the view, and
    // WorldToViewportPoint likewise undoes only position and rotation.
    return Matrix4x4::TRS(transform().Position(), transform().Rotation(), Vector3::One()).Inverse();
}

Matrix4x4 Camera::ProjectionMatrix() const {
    float a = Aspect();
    // The orthographic size is half the view's height: size 5 at aspect 2 spans -10..10 across and
    // -5..5 up.
    if (orthographic_)
        return Matrix4x4::Ortho(-orthographicSize_ * a, orthographicSize_ * a, -orthographicSize_, orthographicSize_,
                                near_, far_);
    return Matrix4x4::Perspective(fieldOfView_, a, near_, far_);
}

Vector3 Camera::WorldToViewportPoint(Vector3 world) const {
    // Moves the point into camera space, then divides by the half extents of the view at its
    // depth. With a field of view of 60 and depth 10, the half height is tan(30°) * 10, about
    // 5.77, so local y 5.77 maps to 1 and local y 0 to 0.5. Behind the camera the half extents
    // turn negative, which mirrors x and y.
    Vector3 local = Quaternion::Inverse(transform().Rotation()) * (world - transform().Position());
    float halfH, halfW;
    if (orthographic_) {
        halfH = orthographicSize_;
        halfW = halfH * Aspect();
    } else {
        // Perspective divide by depth; a point on the camera plane has no image.
        float z = std::fabs(local.z) > 1e-6f ? local.z : 1e-6f;
        halfH = std::tan(fieldOfView_ * 0.5f * kDegToRad) * z;
        halfW = halfH * Aspect();
    }
    return {local.x / halfW * 0.5f + 0.5f, local.y / halfH * 0.5f + 0.5f, local.z};
}

Vector3 Camera::ViewportToWorldPoint(Vector3 v) const {
    // The inverse of WorldToViewportPoint, so v.z must be the depth wanted. In perspective a depth
    // of 0 makes both extents 0, and every viewport point lands on the camera's position.
    float halfH = orthographic_ ? orthographicSize_ : std::tan(fieldOfView_ * 0.5f * kDegToRad) * v.z;
    float halfW = halfH * Aspect();
    Vector3 local{(v.x * 2 - 1) * halfW, (v.y * 2 - 1) * halfH, v.z};
    return transform().Position() + transform().Rotation() * local;
}

Vector3 Camera::ViewportToScreenPoint(Vector3 v) const {
    return {v.x * static_cast<float>(PixelWidth()), v.y * static_cast<float>(PixelHeight()), v.z};
}

Vector3 Camera::ScreenToViewportPoint(Vector3 s) const {
    float w = static_cast<float>(PixelWidth()), h = static_cast<float>(PixelHeight());
    // A view without width or height yields 0 on that axis, not infinity.
    return {w > 0 ? s.x / w : 0, h > 0 ? s.y / h : 0, s.z};
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const { return ViewportToScreenPoint(WorldToViewportPoint(world)); }
Vector3 Camera::ScreenToWorldPoint(Vector3 screen) const { return ViewportToWorldPoint(ScreenToViewportPoint(screen)); }

Ray Camera::ViewportPointToRay(Vector3 v) const {
    // The z passed in is ignored; the ray starts at the near distance.
    Vector3 origin = ViewportToWorldPoint({v.x, v.y, near_});
    // Orthographic rays are all parallel to the camera's forward axis; perspective rays spread out
    // from the camera's position.
    if (orthographic_) return Ray(origin, transform().Forward());
    return Ray(origin, origin - transform().Position());
}

Ray Camera::ScreenPointToRay(Vector3 s) const { return ViewportPointToRay(ScreenToViewportPoint(s)); }

std::array<Plane, 6> Camera::FrustumPlanes() const {
    // The order matters: the right-hand matrix applies first, taking world points to camera space
    // before projection.
    return CalculateFrustumPlanes(ProjectionMatrix() * WorldToCameraMatrix());
}

void Camera::Render() {
    ++renders_;
    // Pixels are filled in only for a target. Without one the filters still run, on a frame that
    // has a size but empty `rgba`.
    RenderTexture frame{PixelWidth(), PixelHeight(), {}, {}};
    if (target_ && frame.width > 0 && frame.height > 0) {
        // Nothing is drawn headless: the frame is the cleared background.
        auto byte = [](float v) { return static_cast<uint8_t>(std::clamp(v, 0.f, 1.f) * 255.f + 0.5f); };
        // Adding a half rounds to nearest: 0.5 becomes 128 and 1 becomes 255. The clamp keeps
        // brighter or negative colours from leaving the byte range.
        const uint8_t px[4] = {byte(background_.r), byte(background_.g), byte(background_.b), byte(background_.a)};
        frame.rgba.resize(static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height) * 4);
        for (size_t i = 0; i < frame.rgba.size(); i += 4)
            std::copy(px, px + 4, frame.rgba.begin() + static_cast<std::ptrdiff_t>(i));
    }
    for (auto& c : gameObject().Components())
        if (auto* f = dynamic_cast<ImageFilter*>(c.get()); f && c->Enabled()) {
            // The output starts as a copy of the input, so a filter that writes nothing passes the
            // image on unchanged.
            RenderTexture out{frame.width, frame.height, {}, frame.rgba};
            f->OnRenderImage(frame, out);
            // Each filter's output is the next one's input, so the order of the components decides
            // the result.
            frame = std::move(out);
        }
    if (target_) {
        target_->rgba = std::move(frame.rgba);
        target_->lastCopiedFrom = std::move(frame.lastCopiedFrom);
    }
}

// ---------------------------------------------------------------- renderers

void MaterialAsset::Fields(FieldVisitor& v) {
    v.Field("shader", shader);
    v.Field("color", color);
}

// Builds the material once. Later changes to the asset's `shader` or `color` fields do not reach
// it.
const std::shared_ptr<Material>& MaterialAsset::Get() {
    if (!material_) {
        // An emptied field falls back to "Standard", because Find returns null for an empty name.
        material_ = std::make_shared<Engine::Material>(Shader::Find(shader.empty() ? "Standard" : shader));
        // Replaces the shader's name, which the constructor put there.
        material_->name = Name();
        material_->SetColor(color);
    }
    return material_;
}

void Renderer::Fields(FieldVisitor& v) {
    v.Field("size", size_);
    v.Field("castShadows", shadows_);
    v.Field("material", materialAsset_);
}

void Renderer::Awake() {
    // A material set before Awake wins over the asset. An empty list and a null first slot both
    // count as having none.
    if (MaterialAsset* asset = materialAsset_.Get(); asset && !SharedMaterial()) SetSharedMaterial(asset->Get());
}

Bounds Renderer::WorldBounds() const {
    Vector3 s = transform().LossyScale();
    // A mirrored object has a negative scale; the absolute value keeps the size positive, so size
    // 1 at scale -2 gives 2. Rotation does not enter into it.
    return Bounds(transform().Position(),
                  {size_.x * std::fabs(s.x), size_.y * std::fabs(s.y), size_.z * std::fabs(s.z)});
}

// Replaces only the first slot and keeps the others. Clearing `ownCopy_` makes the next Material()
// call copy again, so the material given here is not changed through it.
void Renderer::SetSharedMaterial(std::shared_ptr<Engine::Material> m) {
    if (materials_.empty())
        materials_.push_back(std::move(m));
    else
        materials_[0] = std::move(m);
    ownCopy_ = false;
}

std::shared_ptr<Engine::Material> Renderer::Material() {
    if (materials_.empty()) return nullptr;
    // The first access gives this renderer a copy, so its changes stay its own.
    if (!ownCopy_ && materials_[0]) {
        // The copy has its own property values and keywords but still points to the same shader
        // and textures. A material named "Glass" yields "Glass (Instance)"; later calls return
        // that same copy.
        materials_[0] = std::make_shared<Engine::Material>(*materials_[0]);
        materials_[0]->name += " (Instance)";
        ownCopy_ = true;
    }
    return materials_[0];
}

void LineRenderer::SetPosition(int index, Vector3 p) {
    // An index outside the current count is ignored, so SetPositionCount must come first; reading
    // outside it gives the zero vector.
    if (index >= 0 && index < PositionCount()) points_[static_cast<size_t>(index)] = p;
}
Vector3 LineRenderer::GetPosition(int index) const {
    return index >= 0 && index < PositionCount() ? points_[static_cast<size_t>(index)] : Vector3{};
}

// ---------------------------------------------------------------- particles

void ParticleSystem::Fields(FieldVisitor& v) {
    v.Field("playOnAwake", playOnAwake_);
    v.Field("emission", emission_);
}

void ParticleSystem::OnEnable() {
    // Starting this way does not raise the play count, which counts Play calls only.
    if (playOnAwake_) playing_ = true;
}

std::vector<ParticleSystem*> ParticleSystem::Affected(bool withChildren) {
    // Play, Stop and Clear all take their systems from here, so the flag means the same for each
    // of them.
    if (!withChildren) return {this};
    return GetComponentsInChildren<ParticleSystem>(true);
}

void ParticleSystem::Play(bool withChildren) {
    for (auto* p : Affected(withChildren)) {
        p->playing_ = true;
        ++p->plays_;
    }
}

void ParticleSystem::Stop(bool withChildren, ParticleSystemStopBehavior behaviour) {
    for (auto* p : Affected(withChildren)) {
        p->playing_ = false;
        // Merely stopping leaves the live particles counted; clearing resets them but not the
        // emitted total.
        if (behaviour == ParticleSystemStopBehavior::StopEmittingAndClear) p->count_ = 0;
    }
}

void ParticleSystem::Clear(bool withChildren) {
    for (auto* p : Affected(withChildren)) p->count_ = 0;
}

// Records empty parameters, so LastEmit() no longer shows an earlier position or velocity.
void ParticleSystem::Emit(int count) { Emit(EmitParams{}, count); }

void ParticleSystem::Emit(const EmitParams& params, int count) {
    // A count of zero or less changes nothing, not even LastEmit(). Otherwise both counters rise,
    // playing or not: Emit(5), Clear(), Emit(3) leaves 3 live and 8 in total.
    if (count <= 0) return;
    count_ += count;
    emitted_ += count;
    lastEmit_ = params;
}

// ---------------------------------------------------------------- lights

void Light::Fields(FieldVisitor& v) {
    v.Field("type", type);
    v.Field("intensity", intensity);
    v.Field("range", range);
    v.Field("color", color);
}

// The material is not a content field; it stays null until code assigns it.
void Projector::Fields(FieldVisitor& v) { v.Field("fieldOfView", fieldOfView); }

// Registered as "Material", matching its KindName(), since the C++ class cannot share that name
// with Engine::Material.
ENGINE_REGISTER_NAMED(MaterialAsset, Material, {});
ENGINE_REGISTER(Camera, {});
ENGINE_REGISTER(MeshRenderer, {});
ENGINE_REGISTER(SkinnedMeshRenderer, {});
ENGINE_REGISTER(SpriteRenderer, {});
ENGINE_REGISTER(LineRenderer, {});
ENGINE_REGISTER(TrailRenderer, {});
ENGINE_REGISTER(ParticleSystem, {});
ENGINE_REGISTER(Light, {});
ENGINE_REGISTER(Projector, {});

}  // namespace Engine
