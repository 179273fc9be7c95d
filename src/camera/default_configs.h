// The parameter stores of the camera modes and of the camera collision, with
// the configurations, keys, defaults and ranges each builds in code. A
// document named after the class may then change them (config.h).
#pragma once

#include "camera/config.h"

namespace Game::Character {

// A store whose creation step loads its defaults.
class DefaultConfig : public Config {
public:
    void Awake() override { LoadDefault(); }
    void LoadDefault() override { LoadDefaults(); }
};

class ThirdPersonConfig : public DefaultConfig {
public:
    std::string_view ClassName() const override { return "ThirdPersonConfig"; }

protected:
    void BuildConfigurations() override;
};

// The same configurations as ThirdPersonConfig; only the class name, and so
// the document it reads, differs.
class ThirdPersonConfigBIG : public ThirdPersonConfig {
public:
    std::string_view ClassName() const override { return "ThirdPersonConfigBIG"; }
};

class CarConfig : public DefaultConfig {
public:
    std::string_view ClassName() const override { return "CarConfig"; }

protected:
    void BuildConfigurations() override;
};

class FlyConfig : public DefaultConfig {
public:
    std::string_view ClassName() const override { return "FlyConfig"; }

protected:
    void BuildConfigurations() override;
};

class FPSConfig : public DefaultConfig {
public:
    std::string_view ClassName() const override { return "FPSConfig"; }

protected:
    void BuildConfigurations() override;
};

class DeadConfig : public DefaultConfig {
public:
    std::string_view ClassName() const override { return "DeadConfig"; }

protected:
    void BuildConfigurations() override;
};

class DebugConfig : public DefaultConfig {
public:
    std::string_view ClassName() const override { return "DebugConfig"; }

protected:
    void BuildConfigurations() override;
};

class EmptyConfig : public DefaultConfig {
public:
    std::string_view ClassName() const override { return "EmptyConfig"; }

protected:
    void BuildConfigurations() override;
};

// The camera collision's store. Its defaults are also what a camera mode
// uses when the scene has no collision service (see camera_collision.h).
class CollisionConfig : public DefaultConfig {
public:
    std::string_view ClassName() const override { return "CollisionConfig"; }

    static constexpr float DefaultMinDistance = 0.5f;
    static constexpr float DefaultReturnSpeed = 0.4f;
    static constexpr float DefaultClipSpeed = 0.05f;
    static constexpr float DefaultTargetClipSpeed = 0.1f;
    static constexpr float DefaultReturnTargetSpeed = 0.1f;
    static constexpr float DefaultHeadOffset = 1.6f;
    static constexpr float DefaultNearClipPlane = 0.01f;

protected:
    void BuildConfigurations() override;
};

}  // namespace Game::Character
