// Checking content before a run starts: a scene document is read and built
// aside as a load would build it, then dropped. It throws what the load would
// throw (the file, the object and the field) and runs no hook, so a caller
// can refuse bad content before anything of the run has happened.
#pragma once

#include <string>

namespace Engine {
// The named scene of the current runtime's content folder.
void CheckSceneContent(const std::string& name);
}  // namespace Engine
