// Counts the heap allocations of the thread that asks, for tests that a steady frame allocates
// nothing. Library threads (the sound mixer) allocate on their own schedule and are not the
// frame's, so each thread keeps its own count. It replaces the global operator new, so include
// it in exactly one file per test program (the program's allocation test).
#pragma once

#include <cstdlib>
#include <new>

namespace testsupport {
inline thread_local long t_allocations = 0;
inline long AllocationCount() { return t_allocations; }
}  // namespace testsupport

// The replacement pair below is malloc/free on purpose; g++ flags the free once it inlines them.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t n) {
  ++testsupport::t_allocations;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
// Every form that pairs with the deletes below, so that no allocation escapes to another
// allocator (the sanitizer checks the pairs; std::stable_sort takes the nothrow form).
void* operator new[](std::size_t n) { return ::operator new(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  ++testsupport::t_allocations;
  return std::malloc(n ? n : 1);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return ::operator new(n, std::nothrow); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
