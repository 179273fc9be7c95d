// The baked navigation mesh loader: a mesh or an error text; a mesh then
// answers a path, a sample and a ray without trouble.
#include "fuzz_support.h"
#include "platform/navigation.h"

using namespace Engine;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string error;
    auto mesh = NavMeshData::LoadBaked(FuzzSupport::Text(data, size), "fuzz.json", &error);
    if (!mesh) {
        FuzzSupport::Check(!error.empty(), "a refused mesh says why");
        return 0;
    }
    NavMeshPath path;
    mesh->CalculatePath({0, 0, 0}, {10, 0, 10}, -1, path);
    NavMeshHit hit;
    mesh->SamplePosition({1, 0, 1}, hit, 5, -1);
    mesh->Raycast({0, 0, 0}, {10, 0, 10}, hit, -1);
    return 0;
}
