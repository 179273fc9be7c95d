/*
 * Replaces the global new and delete with versions over malloc and free that add one to a shared
 * counter for each request. The array form of new forwards to the single form, so it is counted
 * once. While tracing is on, the same path also writes the caller's stack to standard error. Frees
 * leave the counter alone, so callers compare two readings of it.
 */
#include "alloc_counter.h"

#include <execinfo.h>
#include <unistd.h>

#include <cstdlib>
#include <new>

namespace BenchSupport {
std::atomic<long> allocations{0};

namespace {
std::atomic<bool> tracing{false};
// Set while this thread writes a stack, so an allocation made during the writing is counted but
// not traced, which would recurse without end.
thread_local bool inTrace = false;

void Trace() {
    if (!tracing.load(std::memory_order_relaxed) || inTrace) return;
    inTrace = true;
    void* frames[32];
    int n = backtrace(frames, 32);
    backtrace_symbols_fd(frames, n, STDERR_FILENO);
    static const char end[] = "--\n";
    [[maybe_unused]] auto written = write(STDERR_FILENO, end, sizeof end - 1);
    inTrace = false;
}
}  // namespace

AllocationTrace::AllocationTrace() {
    if (!std::getenv("OVERCITY_TRACE_ALLOCATIONS")) return;
    // The first backtrace loads its unwinder, which allocates: before tracing.
    void* frame[1];
    backtrace(frame, 1);
    tracing = true;
}
AllocationTrace::~AllocationTrace() { tracing = false; }
}  // namespace BenchSupport

void* operator new(std::size_t n) {
    BenchSupport::allocations.fetch_add(1, std::memory_order_relaxed);
    BenchSupport::Trace();
    // malloc(0) may return null, which would read here as a failure; one byte gives an empty
    // request a real pointer.
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
// GCC cannot see that this operator new is malloc underneath.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop
