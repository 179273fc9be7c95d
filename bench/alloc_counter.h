// Counts heap allocations in the benchmark binary, so a benchmark can report
// whether a steady frame allocates.
#pragma once

#include <atomic>
#include <cstddef>

namespace BenchSupport {
extern std::atomic<long> allocations;
inline long Allocations() { return allocations.load(std::memory_order_relaxed); }
}  // namespace BenchSupport
