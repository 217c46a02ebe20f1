// Baked files: a file is taken only whole, of its kind and for its key; anything else is refused
// with a reason naming the file, and nothing of it is handed on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/render/baked_file.h"
#include "support/temp_dir.h"

namespace engine {
namespace {

// Every test that reads a file writes it with this kind and key, so a test asks for the wrong file
// by changing one of the two: another tag for the kind, or the key plus one.
constexpr uint32_t kTestKind = BakedKind("TEST");
constexpr uint64_t kTestKey = 0x1234abcdu;

// Byte i holds i * 7 + 3 modulo 256: 3, 10, 17 and so on, wrapping from 255 at i = 36 to 6 at i =
// 37. Neighbours always differ, so shifted or repeated bytes would show in a comparison, which a
// constant fill would hide.
std::vector<uint8_t> SamplePayload() {
  std::vector<uint8_t> p(1000);
  for (size_t i = 0; i < p.size(); ++i) p[i] = static_cast<uint8_t>(i * 7 + 3);
  return p;
}

TEST(BakedFile, ReadsBackWhatWasWrittenForItsKindAndKey) {
  testsupport::TempDir tmp("br_baked");
  ASSERT_TRUE(tmp.ok());
  const auto file = tmp.path() / "sub" / "data.bin";  // folders on the way are made
  std::string error;
  ASSERT_TRUE(WriteBakedFile(file, kTestKind, kTestKey, SamplePayload(), error)) << error;
  const BakedRead read = ReadBakedFile(file, kTestKind, kTestKey);
  EXPECT_EQ(read.status, BakedStatus::Loaded) << read.why;
  EXPECT_EQ(read.payload, SamplePayload());
  // The second write goes to the same path, so it also shows that an existing file can be
  // replaced. Status is what tells an empty payload from a refusal, since a refused read hands
  // back an empty payload too.
  ASSERT_TRUE(WriteBakedFile(file, kTestKind, kTestKey, {}, error)) << error;
  EXPECT_EQ(ReadBakedFile(file, kTestKind, kTestKey).status, BakedStatus::Loaded) << "an empty payload is a payload";
}

// Every way a file can be wrong: what the reader says, and that it hands nothing on.
TEST(BakedFile, RefusesMissingStaleCutAndDamagedFilesNamingThem) {
  testsupport::TempDir tmp("br_baked");
  ASSERT_TRUE(tmp.ok());
  const auto good = tmp.path() / "good.bin";
  std::string error;
  ASSERT_TRUE(WriteBakedFile(good, kTestKind, kTestKey, SamplePayload(), error)) << error;
  const std::string bytes = tmp.Read("good.bin");
  // Pins the layout the cases below count on: a 40-byte header, then the payload. If the header
  // grows, the cut points and flipped offsets must move with it.
  ASSERT_EQ(bytes.size(), 40u + 1000u);
  // Works on a copy, so each case starts from the same good bytes and differs in a single bit.
  auto flipped = [&bytes](size_t at) {
    std::string b = bytes;
    b[at] = static_cast<char>(b[at] ^ 0x10);
    return b;
  };
  struct Case {
    const char* what;
    std::string contents;  // "" with `absent`: no file at all
    bool absent;
    uint32_t kind;
    uint64_t key;
    BakedStatus expected;
  };
  // Stale means a file that is not the one asked for, by key, kind or format; Damaged means its
  // contents cannot be relied on. The cuts follow the 40-byte header: 20 ends inside it, 540
  // leaves 500 of the 1000 payload bytes, and offset 700 is payload byte 660.
  const Case cases[] = {
      {"no file", "", true, kTestKind, kTestKey, BakedStatus::Missing},
      {"made from other inputs", bytes, false, kTestKind, kTestKey + 1, BakedStatus::Stale},
      {"of another kind", bytes, false, BakedKind("ELSE"), kTestKey, BakedStatus::Stale},
      {"of another format", flipped(4), false, kTestKind, kTestKey, BakedStatus::Stale},
      {"empty", "", false, kTestKind, kTestKey, BakedStatus::Damaged},
      {"cut inside the header", bytes.substr(0, 20), false, kTestKind, kTestKey, BakedStatus::Damaged},
      {"the header alone", bytes.substr(0, 40), false, kTestKind, kTestKey, BakedStatus::Damaged},
      {"cut in the payload", bytes.substr(0, 540), false, kTestKind, kTestKey, BakedStatus::Damaged},
      {"one byte short", bytes.substr(0, bytes.size() - 1), false, kTestKind, kTestKey, BakedStatus::Damaged},
      {"bytes past its end", bytes + "x", false, kTestKind, kTestKey, BakedStatus::Damaged},
      {"a payload byte changed", flipped(700), false, kTestKind, kTestKey, BakedStatus::Damaged},
      {"not a baked file", std::string(2000, 'a'), false, kTestKind, kTestKey, BakedStatus::Damaged},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto file = tmp.path() / "case.bin";
    // The cases share one path, so the previous file has to go first; otherwise an absent case
    // could read what an earlier one left there.
    std::filesystem::remove(file);
    if (!c.absent) tmp.Write("case.bin", c.contents);
    const BakedRead read = ReadBakedFile(file, c.kind, c.key);
    EXPECT_EQ(read.status, c.expected) << read.why;
    // Holds for stale files as well, whose payload is intact: a caller that forgets to check the
    // status still gets no foreign data.
    EXPECT_TRUE(read.payload.empty());
    EXPECT_NE(read.why.find(file.string()), std::string::npos) << read.why;
  }
}

// Each variant changes one thing against the base: the case of a letter, the integer, the float,
// and last the order of the calls with the same values.
TEST(BakedFile, KeysFollowEveryInputAndTheirOrder) {
  const uint64_t base = KeyHasher().Text("font").Int(48).Float(0.5f).Key();
  EXPECT_EQ(base, KeyHasher().Text("font").Int(48).Float(0.5f).Key()) << "the same inputs give the same key";
  EXPECT_NE(base, KeyHasher().Text("fonT").Int(48).Float(0.5f).Key());
  EXPECT_NE(base, KeyHasher().Text("font").Int(49).Float(0.5f).Key());
  EXPECT_NE(base, KeyHasher().Text("font").Int(48).Float(0.25f).Key());
  EXPECT_NE(base, KeyHasher().Int(48).Text("font").Float(0.5f).Key());
  // Every byte of a long input counts, the last ones too (a font's tail, a file's odd end).
  std::vector<uint8_t> data(4099, 1);
  const uint64_t whole = HashBytes(data.data(), data.size());
  // The offsets take both ends and both sides of an eight-byte boundary. 4099 is 512 * 8 + 3, so
  // 4096 and 4098 fall in the three bytes left over after whole groups of eight.
  for (size_t at : {size_t(0), size_t(7), size_t(8), size_t(4096), size_t(4098)}) {
    data[at] ^= 1;
    EXPECT_NE(HashBytes(data.data(), data.size()), whole) << "byte " << at;
    // Flipping the same bit again restores the byte, so every round tests one change alone and the
    // length check after the loop hashes the original data.
    data[at] ^= 1;
  }
  EXPECT_NE(HashBytes(data.data(), data.size() - 1), whole) << "the length counts";
}

TEST(BakedFile, PayloadReaderStopsAtTheEndAndStaysFailed) {
  PayloadWriter w;
  w.U32(7);
  w.I32(-3);
  w.F32(1.5f);
  const std::vector<uint8_t> bytes = w.Out();
  PayloadReader r(bytes);
  uint32_t u = 0;
  int32_t i = 0;
  float f = 0.0f;
  // The reads must come in the order of the writes. The && stops at the first failure, so the
  // values are compared only when all three were read.
  ASSERT_TRUE(r.U32(u) && r.I32(i) && r.F32(f));
  EXPECT_EQ(u, 7u);
  EXPECT_EQ(i, -3);
  EXPECT_EQ(f, 1.5f);
  EXPECT_FALSE(r.U32(u)) << "nothing is left";
  const std::vector<uint8_t> three{1, 2, 3};
  // Three bytes are too few for a U32, yet enough for the one-byte read that follows. That read
  // must fail all the same, so a caller may check once after a run of reads.
  PayloadReader shortOne(three);
  const uint8_t* at = nullptr;
  EXPECT_FALSE(shortOne.U32(u));
  EXPECT_FALSE(shortOne.Bytes(1, at)) << "a failed reader reads nothing more";
}

TEST(BakedFile, AFallbackReasonIsLoggedOncePerProcess) {
  std::vector<std::string> lines;
  // The listener gets a view of the line and stores a copy as a string. The list is declared
  // before the connection, so it is destroyed after it.
  Connection c = log::AddListener([&lines](LogLevel, std::string_view line) { lines.emplace_back(line); });
  log::SetPrinting(false);
  // Repeating reason A must add nothing, while B, a different text, still gets through. The texts
  // should be ones that nothing else logs, as an earlier use in the same process would swallow
  // them here.
  LogBakedFallback(LogLevel::Info, "Glyphs: test reason A");
  LogBakedFallback(LogLevel::Info, "Glyphs: test reason A");
  LogBakedFallback(LogLevel::Warning, "Glyphs: test reason B");
  log::SetPrinting(true);
  EXPECT_EQ(lines, (std::vector<std::string>{"Glyphs: test reason A", "Glyphs: test reason B"}));
}

}  // namespace
}  // namespace engine
