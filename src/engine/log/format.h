// Text formatting is fmt's (the library <format> came from): call fmt::format with a literal
// pattern, which is checked when the code is compiled ("{}" the next argument, "{0}" the first).
// A pattern that comes from data (a game text such as "Cannot buy item {0}") goes through
// FormatText, which never throws: a broken pattern is logged once per call and shown as written.
// May include the engine; never game/. Stateless.
#pragma once

#include <string>
#include <string_view>

#include <fmt/core.h>

namespace engine {

namespace detail {
std::string FormatTextArgs(std::string_view pattern, fmt::format_args args);
}  // namespace detail

// Formats a pattern read from data. On a broken pattern (an unknown argument number, an
// unclosed brace, a spec that does not suit the argument) it logs a warning and returns the
// pattern unchanged, so a player sees the text rather than a crash.
template <class... A>
std::string FormatText(std::string_view pattern, const A&... args) {
  return detail::FormatTextArgs(pattern, fmt::make_format_args(args...));
}

}  // namespace engine
