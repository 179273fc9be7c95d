// Inspector decorations and gizmos. They change only how a scene editor shows
// a field or an object; this engine has no editor, so they carry their data and
// do nothing. The gizmo components are registered so that scenes holding them load.
#pragma once

#include "platform/engine.h"

#include <array>
#include <string>
#include <string_view>

namespace Engine {
class Collider;
}

namespace Game::GlobalComponent {

// A field that holds a scene name.
struct SceneAttribute {};

// A text field restricted to one of the lists below, named by ValidTagsContainerName.
struct SelectiveStringAttribute {
    std::string ValidTagsContainerName;
};

struct SelectiveStringTagsContainer {
    static constexpr std::array<std::string_view, 6> MarkType = {"None", "Pickup", "Kill", "Enter", "Exit", "Use"};
};

struct SeparatorAttribute {
    std::string title;
};

// Shown read-only.
struct ShowOnlyAttribute {};

struct InspectorButtonAttribute {
    static constexpr float kDefaultButtonWidth = 150;
    std::string MethodName;
    float ButtonWidth = kDefaultButtonWidth;
};

class DrawGizmoOnTransform : public Engine::Component {};

// Would draw `mesh` in `Color` over the collider while selected in an editor.
class ColliderValueGizmo : public Engine::Component {
public:
    Engine::Ref<Engine::Collider> collider;
    std::string mesh;
    Engine::Color Color = Engine::Color(1, 1, 1, 1);

    void Fields(Engine::FieldVisitor& v) override;
};

}  // namespace Game::GlobalComponent
