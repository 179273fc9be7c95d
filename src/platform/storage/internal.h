// State shared by the storage implementation files.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace Engine::Storage::Detail {

// Consumes a pending injected write failure: true when this write must fail
// after half of its bytes.
bool TakeWriteFailure();
bool IsUnreadable(const std::string& path);
void ResetFailures();
void ResetPreferences();

}  // namespace Engine::Storage::Detail
