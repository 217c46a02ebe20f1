/*
 * Keeps a block of computed bytes in a file under a kind and a key, and hands it back only while
 * both still match. WriteBakedFile puts a 40-byte header before the payload and gives the whole to
 * the store; ReadBakedFile checks that header step by step and returns either the payload or a
 * status with a reason. HashBytes serves twice: for the payload's hash and, chained through
 * KeyHasher, for the key. PayloadWriter and PayloadReader handle the fields inside a payload,
 * which the file functions treat as plain bytes.
 */
#include "engine/render/baked_file.h"

#include <bit>
#include <cstdio>
#include <cstring>
#include <set>

#include "engine/content/content.h"
#include "engine/store/atomic_file.h"

namespace engine {

namespace {

constexpr uint64_t kHashMultiplier = 0x9e3779b97f4a7c15ull;

// The finaliser of splitmix64: every input bit reaches every output bit.
uint64_t Mix(uint64_t x) {
  x ^= x >> 30;
  x *= 0xbf58476d1ce4e5b9ull;
  x ^= x >> 27;
  x *= 0x94d049bb133111ebull;
  return x ^ (x >> 31);
}

// magic, format, kind, reserved, key, payload size, payload hash: 40 bytes, little-endian.
constexpr char kBakedMagic[4] = {'B', 'R', 'B', 'K'};
constexpr uint32_t kBakedFormat = 1;
constexpr size_t kBakedHeaderSize = 40;

void PutU32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
}
void PutU64(std::string& out, uint64_t v) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
}
// The top byte is widened to unsigned before its shift: as an int, a value of 0x80 or more would
// run into the sign bit.
uint32_t GetU32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
uint64_t GetU64(const uint8_t* p) { return GetU32(p) | uint64_t(GetU32(p + 4)) << 32; }

BakedRead Refused(BakedStatus status, std::string why) {
  BakedRead r;
  r.status = status;
  r.why = std::move(why);
  return r;
}

}  // namespace

// The size is part of the starting state, so inputs that differ only by trailing zero bytes do not
// start alike. Changing a step here changes keys and payload hashes, and files already written are
// then refused.
uint64_t HashBytes(const void* data, size_t size, uint64_t seed) {
  const auto* p = static_cast<const uint8_t*>(data);
  uint64_t h = Mix(seed ^ (size * kHashMultiplier));
  for (; size >= 8; p += 8, size -= 8) {
    uint64_t word;
    std::memcpy(&word, p, 8);
    h = std::rotl(h ^ Mix(word), 29) * kHashMultiplier;
  }
  uint64_t tail = 0;
  for (size_t i = 0; i < size; ++i) tail |= uint64_t(p[i]) << (8 * i);
  return Mix(h ^ Mix(tail ^ kHashMultiplier));
}

KeyHasher& KeyHasher::Bytes(const void* data, size_t size) {
  // The key so far is the seed of the next hash, so order and boundaries count: "ab" then "c" is
  // not hashed like "a" then "bc".
  key_ = HashBytes(data, size, key_);
  return *this;
}

BakedRead ReadBakedFile(const std::filesystem::path& file, uint32_t kind, uint64_t key) {
  std::string text, error;
  const store::ReadStatus status = store::ReadWholeFile(file.string(), text, error);
  if (status == store::ReadStatus::Missing) return Refused(BakedStatus::Missing, "no baked file " + file.string());
  if (status != store::ReadStatus::Ok) return Refused(BakedStatus::Damaged, "the baked file cannot be read: " + error);
  const std::vector<uint8_t> bytes(text.begin(), text.end());
  // The length is tested first because the header reads below reach byte 39 and the payload size
  // check subtracts 40 from it.
  if (bytes.size() < kBakedHeaderSize || std::memcmp(bytes.data(), kBakedMagic, 4) != 0)
    return Refused(BakedStatus::Damaged, "the baked file " + file.string() + " is too short or not a baked file");
  const uint8_t* h = bytes.data();
  if (GetU32(h + 4) != kBakedFormat || GetU32(h + 8) != kind || GetU64(h + 16) != key)
    return Refused(BakedStatus::Stale, "the baked file " + file.string() + " was made from other inputs");
  const uint64_t payloadSize = GetU64(h + 24);
  // payloadSize comes from the file, so it must equal the bytes really there before HashBytes runs
  // over that many.
  if (payloadSize != bytes.size() - kBakedHeaderSize)
    return Refused(BakedStatus::Damaged, "the baked file " + file.string() + " is cut off or has bytes past its end");
  if (HashBytes(h + kBakedHeaderSize, payloadSize) != GetU64(h + 32))
    return Refused(BakedStatus::Damaged, "the baked file " + file.string() + " is damaged (its bytes do not match their hash)");
  BakedRead r;
  r.status = BakedStatus::Loaded;
  r.payload.assign(bytes.begin() + kBakedHeaderSize, bytes.end());
  return r;
}

bool WriteBakedFile(const std::filesystem::path& file, uint32_t kind, uint64_t key, const std::vector<uint8_t>& payload,
                    std::string& error) {
  // Field offsets are 0 magic, 4 format, 8 kind, 12 reserved, 16 key, 24 payload size and 32
  // payload hash; ReadBakedFile reads at these same offsets.
  std::string bytes(kBakedMagic, 4);
  PutU32(bytes, kBakedFormat);
  PutU32(bytes, kind);
  PutU32(bytes, 0);
  PutU64(bytes, key);
  PutU64(bytes, payload.size());
  PutU64(bytes, HashBytes(payload.data(), payload.size()));
  bytes.append(reinterpret_cast<const char*>(payload.data()), payload.size());
  store::AtomicWriteOptions options;
  options.keepBackup = false;
  const store::IoResult written = store::WriteFileAtomic(file.string(), bytes, options);
  if (!written.ok) error = written.error;
  return written.ok;
}

void LogBakedFallback(LogLevel level, const std::string& line) {
  static std::set<std::string> said;
  if (said.insert(line).second) log::Write(level, line);
}

std::filesystem::path BakedDir() {
  const std::filesystem::path dir = ProgramDir();
  // An unknown program folder stays empty; joining it would give a relative "baked", looked up in
  // the working directory.
  return dir.empty() ? dir : dir / "baked";
}

void PayloadWriter::U32(uint32_t v) {
  for (int i = 0; i < 4; ++i) out_.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void PayloadWriter::F32(float v) { U32(std::bit_cast<uint32_t>(v)); }

bool PayloadReader::Bytes(size_t size, const uint8_t*& at) {
  // Comparing with what is left, not adding to at_, keeps a huge size from overflowing. On success
  // `at` points into the input vector, which must outlive it.
  if (failed_ || Left() < size) {
    failed_ = true;
    return false;
  }
  at = in_.data() + at_;
  at_ += size;
  return true;
}

bool PayloadReader::U32(uint32_t& v) {
  const uint8_t* p = nullptr;
  if (!Bytes(4, p)) return false;
  v = GetU32(p);
  return true;
}

bool PayloadReader::I32(int32_t& v) {
  uint32_t u = 0;
  if (!U32(u)) return false;
  v = static_cast<int32_t>(u);
  return true;
}

bool PayloadReader::F32(float& v) {
  uint32_t u = 0;
  if (!U32(u)) return false;
  v = std::bit_cast<float>(u);
  return true;
}

}  // namespace engine
