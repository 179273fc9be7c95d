/*
 * Builds a one-line description of the current camera mode and prints it only when the text
 * differs from the last one seen. Comparing the rounded text keeps changes too small to show from
 * printing.
 */
#include "app/camera_report.h"

#include "camera/camera_manager.h"
#include "camera/third_person_camera_mode.h"
#include "platform/text.h"
#include "platform/time.h"

namespace App {

std::string CameraReport::Describe() {
    Game::Character::CameraManager* manager = Game::Character::CameraManager::Existing();
    CameraMode* mode = manager ? manager->GetCurrentCameraMode() : nullptr;
    if (!mode) return {};
    std::string line = "mode " + Game::Character::Modes::TypeName(mode->Type());
    if (const Game::Character::Config* store = mode->Configuration())
        line += ", configuration \"" + store->GetCurrentMode() + "\"";
    // Tenths of a metre: the camera eases toward the answer every frame.
    if (const auto* follow = dynamic_cast<const Game::Character::Modes::ThirdPersonCameraMode*>(mode))
        line += ", allowed distance " + Engine::TextFormat::ToString(follow->collisionDistance, "F1") + " m";
    return line;
}

void CameraReport::AfterFrame() {
    std::string line = Describe();
    if (line == last_) return;
    // An empty line is remembered too, so a camera that goes away and comes back unchanged is told
    // again.
    last_ = line;
    if (!line.empty()) std::fprintf(out_, "[%8.3f] camera  %s\n", Engine::Time::TimeSinceStart(), line.c_str());
}

}  // namespace App
