// Counts every heap allocation of the test program, for tests that a steady frame allocates
// nothing. It replaces the global operator new, so include it in exactly one file per test
// program (the program's allocation test).
#pragma once

#include <atomic>
#include <cstdlib>
#include <new>

namespace testsupport {
inline std::atomic<long> g_allocations{0};
inline long AllocationCount() { return g_allocations.load(); }
}  // namespace testsupport

// The replacement pair below is malloc/free on purpose; g++ flags the free once it inlines them.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t n) {
  testsupport::g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
// Every form that pairs with the deletes below, so that no allocation escapes to another
// allocator (the sanitizer checks the pairs; std::stable_sort takes the nothrow form).
void* operator new[](std::size_t n) { return ::operator new(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  testsupport::g_allocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(n ? n : 1);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return ::operator new(n, std::nothrow); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
