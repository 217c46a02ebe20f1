#include "engine/log/format.h"

namespace engine::detail {

std::string FormatImpl(std::string_view fmt, const Printer* printers, const void* const* args, size_t count) {
  std::ostringstream os;
  size_t next = 0;
  for (size_t i = 0; i < fmt.size(); ++i) {
    char ch = fmt[i];
    if (ch == '{' && i + 1 < fmt.size() && fmt[i + 1] == '{') { os << '{'; ++i; continue; }
    if (ch == '}' && i + 1 < fmt.size() && fmt[i + 1] == '}') { os << '}'; ++i; continue; }
    if (ch == '{') {
      size_t close = fmt.find('}', i);
      if (close != std::string_view::npos) {
        std::string_view inner = fmt.substr(i + 1, close - i - 1);
        size_t index = next;
        bool ok = true;
        if (!inner.empty()) {
          index = 0;
          for (char d : inner) {
            if (d < '0' || d > '9') { ok = false; break; }
            index = index * 10 + static_cast<size_t>(d - '0');
          }
        } else {
          ++next;
        }
        if (ok && index < count) {
          printers[index](os, args[index]);
          i = close;
          continue;
        }
      }
    }
    os << ch;
  }
  return os.str();
}

}  // namespace engine::detail
