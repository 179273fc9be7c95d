// Counts heap allocations in the benchmark binary, so a benchmark can report
// whether a steady frame allocates; with OVERCITY_TRACE_ALLOCATIONS set, a
// benchmark's traced stretch also prints each allocation's call stack to
// standard error (binary offsets, for addr2line), to name what allocates.
#pragma once

#include <atomic>
#include <cstddef>

namespace BenchSupport {
extern std::atomic<long> allocations;
inline long Allocations() { return allocations.load(std::memory_order_relaxed); }

// Traces the allocations made while it lives, when the variable is set.
class AllocationTrace {
public:
    AllocationTrace();
    ~AllocationTrace();
    AllocationTrace(const AllocationTrace&) = delete;
    AllocationTrace& operator=(const AllocationTrace&) = delete;
};
}  // namespace BenchSupport
