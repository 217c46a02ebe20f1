// A small text formatter: "{}" takes the next argument, "{N}" the N-th; "{{" and "}}" are
// literal braces. Arguments are printed with operator<<. (g++ 12 has no <format>.)
// Includes only the standard library. Stateless.
#pragma once

#include <sstream>
#include <string>
#include <string_view>

namespace engine {

namespace detail {
using Printer = void (*)(std::ostream&, const void*);
template <class T>
void PrintOne(std::ostream& os, const void* p) {
  if constexpr (std::is_same_v<T, bool>) os << (*static_cast<const T*>(p) ? "true" : "false");
  else os << *static_cast<const T*>(p);
}
std::string FormatImpl(std::string_view fmt, const Printer* printers, const void* const* args, size_t count);
}  // namespace detail

template <class... A>
std::string Format(std::string_view fmt, const A&... args) {
  if constexpr (sizeof...(A) == 0) {
    return detail::FormatImpl(fmt, nullptr, nullptr, 0);
  } else {
    // remove_cvref, not decay: an array argument (a string literal) must print as the array it is.
    const detail::Printer printers[] = {&detail::PrintOne<std::remove_cvref_t<A>>...};
    const void* ptrs[] = {static_cast<const void*>(&args)...};
    return detail::FormatImpl(fmt, printers, ptrs, sizeof...(A));
  }
}

}  // namespace engine
