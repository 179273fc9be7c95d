// Scenes: loaded documents of objects, the scene manager's single, additive
// and asynchronous loads and unloads, and its notices.
#pragma once

#include "platform/event.h"
#include "platform/routine.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

class GameObject;
class Runtime;

// ---------------------------------------------------------------- scenes

enum class LoadSceneMode { Single, Additive };

struct Scene {
    int handle = 0;

    bool IsValid() const;
    bool IsLoaded() const;
    std::string Name() const;
    int BuildIndex() const;
    std::vector<GameObject*> GetRootGameObjects() const;
    bool operator==(const Scene&) const = default;
};

class AsyncOperation {
public:
    float Progress() const { return progress_; }
    bool IsDone() const { return done_; }
    bool AllowSceneActivation() const { return allowActivation_; }
    void SetAllowSceneActivation(bool v) { allowActivation_ = v; }
    Event<AsyncOperation&> completed;

private:
    friend class RuntimeCore;
    float progress_ = 0;
    bool done_ = false;
    bool allowActivation_ = true;
};
using AsyncOperationPtr = std::shared_ptr<AsyncOperation>;

// Awaiting a load or any operation in a routine.
struct WaitForOperation : WaitUntil {
    explicit WaitForOperation(AsyncOperationPtr op) : WaitUntil([op] { return !op || op->IsDone(); }) {}
};

class SceneManager {
public:
    static Scene GetActiveScene();
    static bool SetActiveScene(Scene scene);
    static Scene GetSceneByName(std::string_view name);
    static Scene GetSceneAt(int index);
    static int SceneCount();
    // During a frame the load takes effect at the end of that frame.
    static void LoadScene(std::string_view name, LoadSceneMode mode = LoadSceneMode::Single);
    static void LoadScene(int buildIndex, LoadSceneMode mode = LoadSceneMode::Single);
    static AsyncOperationPtr LoadSceneAsync(std::string_view name, LoadSceneMode mode = LoadSceneMode::Single);
    static AsyncOperationPtr UnloadSceneAsync(std::string_view name);
    static std::string SceneNameByBuildIndex(int buildIndex);
    static int BuildIndexOf(std::string_view name);

    static Event<Scene, LoadSceneMode>& sceneLoaded();
    static Event<Scene>& sceneUnloaded();
    static Event<Scene, Scene>& activeSceneChanged();
};

}  // namespace Engine
