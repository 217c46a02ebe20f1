// Animation runs every frame for every character: evaluating, setting parameters, starting
// and ending cross-fades and replaying states must not touch the heap.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "anim_fixture.h"

namespace {
std::atomic<long> g_allocations{0};
}

// The replacement pair below is malloc/free on purpose; g++ flags the free once it inlines them.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t n) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
// The library's temporary buffers (stable_sort) ask for the nothrow form; it must pair with the
// free below too.
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(n ? n : 1);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace anim_test {
namespace {

TEST_F(AnimTest, SteadyAnimationDoesNotAllocate) {
  animator->SetLayerWeight(1, 0.5f);
  scene->RunFrames(3);  // first frames: starts and the first enter callbacks
  Calls().reserve(4096);
  const long before = g_allocations.load();
  for (int i = 0; i < 240; ++i) {
    animator->SetBool("walking", (i / 20) % 2 == 0);
    animator->SetInteger("walk_style", (i / 40) % 2);
    animator->SetFloat("lean", 0.0f);
    if (i % 50 == 0) animator->Play("win");
    if (i % 70 == 0) animator->SetTrigger("slide");
    scene->Frame(1.0f / 60.0f);
  }
  const long allocated = g_allocations.load() - before;
  EXPECT_EQ(allocated, 0);
  EXPECT_GT(Calls().size(), 240u) << "the behaviours were called all along";
}

}  // namespace
}  // namespace anim_test
