// Broken contracts: BR_ASSERT(condition, how) prints the condition and a sentence that says how
// to fix the caller, then aborts. For programming errors only; bad input is logged instead.
// May include the engine; never game/. Stateless.
#pragma once

namespace engine {
[[noreturn]] void ContractFailed(const char* condition, const char* how, const char* file, int line);
}  // namespace engine

#define BR_ASSERT(cond, how) \
  do { if (!(cond)) ::engine::ContractFailed(#cond, how, __FILE__, __LINE__); } while (0)
