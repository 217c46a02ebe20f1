#include "engine/log/format.h"

#include <fmt/format.h>

#include "engine/log/log.h"

namespace engine::detail {

// The one place where fmt's exceptions are caught: a pattern from data must not end the game.
std::string FormatTextArgs(std::string_view pattern, fmt::format_args args) {
  try {
    return fmt::vformat(pattern, args);
  } catch (const fmt::format_error& e) {
    log::Warning("text pattern \"{}\" cannot be formatted ({}); it is shown as written", pattern, e.what());
    return std::string(pattern);
  }
}

}  // namespace engine::detail
