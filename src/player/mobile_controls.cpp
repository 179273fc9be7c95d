/*
 * Stands in for on-screen controls by answering each query with a neutral value, whatever name is
 * asked for. Instance hands out the registered layer or has one created, and Awake does the
 * registering.
 */
#include "player/mobile_controls.h"

#include "camera/camera_instance.h"

namespace Game::Character::Input {

MobileControls* MobileControls::Instance() {
    if (MobileControls* layer = InstanceOrNull()) return layer;
    return Utils::CameraInstance::CreateInstance<MobileControls>("MobileControls");
}

// Only one layer is ever registered; a second one never tracks touches.
void MobileControls::Awake() {
    ClaimInstance(this, false, Duplicate::Keep);
    isPanning = false;
}

bool MobileControls::GetButton(std::string_view) const { return false; }
bool MobileControls::GetButtonDown(std::string_view) const { return false; }
bool MobileControls::GetButtonUp(std::string_view) const { return false; }
float MobileControls::GetAxis(std::string_view) const { return 0; }
float MobileControls::GetZoom(std::string_view) const { return 0; }
float MobileControls::GetRotation(std::string_view) const { return 0; }
Engine::Vector2 MobileControls::GetPan(std::string_view) {
    // Even a pan query resets the flag, so a true value set from outside lasts until the next
    // GetPan.
    isPanning = false;
    return {};
}

ENGINE_REGISTER(MobileControls);

}  // namespace Game::Character::Input
