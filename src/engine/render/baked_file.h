// Baked files: data a start would otherwise compute every time (the glyphs' distance fields,
// the icon atlas), computed once by the build (tools/bake_atlas) and read back at start. Each
// file carries a key, a hash of everything its data is computed from (font file, settings,
// content), so changed inputs never give wrong data: the reader sees another key and the start
// computes as it did before. A file is a fixed header (magic, format, kind, key, payload size
// and payload hash) and the payload; a short, damaged or foreign file is refused with the reason.
// May include the engine; never game/. State: none.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "engine/log/log.h"

namespace engine {

// A 64-bit hash of bytes, fast enough for a 5 MB font at every start; not for security.
uint64_t HashBytes(const void* data, size_t size, uint64_t seed = 0);

// Builds a key from what data is computed from, in order.
class KeyHasher {
 public:
  KeyHasher& Bytes(const void* data, size_t size);
  KeyHasher& Text(std::string_view text) { return Bytes(text.data(), text.size()); }
  KeyHasher& Int(int64_t value) { return Bytes(&value, sizeof value); }
  KeyHasher& Float(float value) { return Bytes(&value, sizeof value); }
  uint64_t Key() const { return key_; }

 private:
  uint64_t key_ = 0x6b6579u;
};

// Four letters naming what a baked file holds ("GLYF", "ICON"): a file of one kind is never
// read as another.
constexpr uint32_t BakedKind(const char (&name)[5]) {
  return uint32_t(uint8_t(name[0])) | uint32_t(uint8_t(name[1])) << 8 | uint32_t(uint8_t(name[2])) << 16 |
         uint32_t(uint8_t(name[3])) << 24;
}

enum class BakedStatus : uint8_t {
  Loaded,   // the payload is the one made for this key
  Missing,  // no file there
  Stale,    // a whole file, made from other inputs (or by another format)
  Damaged,  // short, cut off, or its bytes do not match their hash
};

struct BakedRead {
  BakedStatus status = BakedStatus::Missing;
  std::string why;  // for every status but Loaded: one sentence naming the file
  std::vector<uint8_t> payload;
};

// Reads `file` and checks it against `kind` and `key`.
BakedRead ReadBakedFile(const std::filesystem::path& file, uint32_t kind, uint64_t key);
// Writes `payload` under `kind` and `key`, atomically (a reader never sees half a file).
bool WriteBakedFile(const std::filesystem::path& file, uint32_t kind, uint64_t key, const std::vector<uint8_t>& payload,
                    std::string& error);

// Logs `line` at `level` unless this process has logged the same line before: a start that
// cannot use a baked file says why once (a window's start makes two renderers), and a later
// different reason is still said.
void LogBakedFallback(LogLevel level, const std::string& line);

// Where the game looks for its baked files: "baked" in the program's own folder, where the build
// writes them (and a package would put them).
std::filesystem::path BakedDir();

// Little-endian fields of a payload, written and read back; the reader never reads past the end.
class PayloadWriter {
 public:
  void U32(uint32_t v);
  void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
  void F32(float v);
  void Bytes(const uint8_t* data, size_t size) { out_.insert(out_.end(), data, data + size); }
  std::vector<uint8_t>& Out() { return out_; }

 private:
  std::vector<uint8_t> out_;
};

class PayloadReader {
 public:
  explicit PayloadReader(const std::vector<uint8_t>& in) : in_(in) {}
  // False (and the reader stays failed) when fewer bytes are left than asked for.
  bool U32(uint32_t& v);
  bool I32(int32_t& v);
  bool F32(float& v);
  bool Bytes(size_t size, const uint8_t*& at);
  size_t Left() const { return in_.size() - at_; }

 private:
  const std::vector<uint8_t>& in_;
  size_t at_ = 0;
  bool failed_ = false;
};

}  // namespace engine
