// The WAV reader on good files and on the ways a file can be broken.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "engine/audio/clip.h"
#include "support/temp_dir.h"

namespace {

// Encodes interleaved samples as a complete WAV file in memory. The sample count must be a
// multiple of the channel count: MakeClip returns null otherwise, and the result is dereferenced
// unchecked.
std::vector<uint8_t> Wav(int channels, std::vector<int16_t> samples, int rate = 22050) {
  auto clip = engine::MakeClip("c", rate, channels, std::move(samples));
  return engine::EncodeWav(*clip);
}

// WAV fields are little-endian, so the low byte goes first: 0xFFFE is stored as FE FF.
void Set16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
  b[at] = static_cast<uint8_t>(v & 0xff);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
void Set32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>((v >> (8 * i)) & 0xff);
}

// Offsets in the canonical header EncodeWav writes.
constexpr size_t kFormatTag = 20, kChannels = 22, kSampleRateOffset = 24, kBlockAlign = 32, kBits = 34, kDataTag = 36,
                 kDataSize = 40;

}  // namespace

TEST(WavReader, ReadsWhatTheWriterWrote) {
  for (int channels : {1, 2}) {
    // Includes both ends of the 16-bit range, and eight values divide evenly either way: 8 mono
    // frames or 4 stereo frames.
    std::vector<int16_t> samples = {0, 1, -1, 32767, -32768, 1234, -4321, 7};
    samples.resize(8);
    std::string error;
    auto clip = engine::ParseWav(Wav(channels, samples, 44100), "x", error);
    ASSERT_TRUE(clip) << error;
    EXPECT_EQ(clip->channels, channels);
    EXPECT_EQ(clip->sampleRate, 44100);
    EXPECT_EQ(clip->samples, samples);
    EXPECT_EQ(clip->FrameCount(), samples.size() / static_cast<size_t>(channels));
  }
}

TEST(WavReader, SkipsForeignChunksIncludingOddSizedOnes) {
  std::vector<uint8_t> good = Wav(1, {10, 20, 30});
  // Insert a 3-byte "LIST" chunk (plus its pad byte) between the format and data chunks.
  std::vector<uint8_t> extra = {'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0};
  // The chunk declares 3 bytes but takes 8 + 3 + 1 = 12, because chunks start at even offsets. A
  // reader that skips only 11 would look for the data tag one byte early. The RIFF size in the
  // header keeps its old value, and the file must still be read.
  good.insert(good.begin() + kDataTag, extra.begin(), extra.end());
  std::string error;
  auto clip = engine::ParseWav(good, "x", error);
  ASSERT_TRUE(clip) << error;
  EXPECT_EQ(clip->samples, (std::vector<int16_t>{10, 20, 30}));
}

TEST(WavReader, ExtensibleFormatWithPcmSubFormatIsAccepted) {
  std::vector<uint8_t> b = Wav(2, {1, 2, 3, 4});
  // Grow the format chunk to 40 bytes: extension size, valid bits, channel mask, GUID.
  std::vector<uint8_t> ext(24, 0);
  // The extension size counts the bytes after itself: 2 for valid bits, 4 for the channel mask and
  // 16 for the GUID.
  ext[0] = 22;
  ext[2] = 16;
  ext[8] = 1;  // sub-format GUID starts with the PCM tag
  b.insert(b.begin() + kDataTag, ext.begin(), ext.end());
  // The chunk size has to grow from 16 to 40 with the 24 inserted bytes, or the reader would take
  // them for the next chunk.
  Set32(b, 16, 40);
  Set16(b, kFormatTag, 0xFFFE);
  std::string error;
  auto clip = engine::ParseWav(b, "x", error);
  ASSERT_TRUE(clip) << error;
  EXPECT_EQ(clip->samples, (std::vector<int16_t>{1, 2, 3, 4}));
}

TEST(WavReader, BrokenFilesAreRefusedWithAReason) {
  // Three stereo frames of 4 bytes: 12 data bytes after a 44-byte header. Each case damages its
  // own copy.
  const std::vector<uint8_t> good = Wav(2, {1, 2, 3, 4, 5, 6});
  struct Case {
    const char* label;
    std::function<std::vector<uint8_t>()> make;
    const char* reasonContains;
  };
  // Where a case changes the sample width or channel count, it also sets the matching block size,
  // so that the intended check refuses the file and not the block size check. A data size of 10 is
  // two and a half 4-byte frames. The huge size would wrap around if added to an offset in 32
  // bits, which would make the chunk seem to fit.
  const std::vector<Case> cases = {
      {"empty", [] { return std::vector<uint8_t>{}; }, "RIFF"},
      {"not riff", [&] { auto b = good; b[0] = 'X'; return b; }, "RIFF"},
      {"truncated data", [&] { auto b = good; b.resize(b.size() - 3); return b; }, "truncated"},
      {"header only", [&] { auto b = good; b.resize(kDataTag); return b; }, "no data chunk"},
      {"no format chunk", [&] { auto b = good; std::memcpy(&b[12], "junk", 4); return b; }, "no format chunk"},
      {"8-bit", [&] { auto b = good; Set16(b, kBits, 8); Set16(b, kBlockAlign, 2); return b; }, "8 bits"},
      {"float samples", [&] { auto b = good; Set16(b, kFormatTag, 3); return b; }, "not PCM"},
      {"three channels", [&] { auto b = good; Set16(b, kChannels, 3); Set16(b, kBlockAlign, 6); return b; }, "3 channels"},
      {"zero rate", [&] { auto b = good; Set32(b, kSampleRateOffset, 0); return b; }, "sample rate"},
      {"block size lies", [&] { auto b = good; Set16(b, kBlockAlign, 2); return b; }, "block size"},
      {"half a frame", [&] { auto b = good; Set32(b, kDataSize, 10); return b; }, "whole frames"},
      {"no samples", [&] { auto b = good; Set32(b, kDataSize, 0); b.resize(44); return b; }, "no samples"},
      {"huge chunk size", [&] { auto b = good; Set32(b, kDataSize, 0xFFFFFFF0u); return b; }, "truncated"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::string error;
    EXPECT_FALSE(engine::ParseWav(c.make(), "x", error));
    // Only a fragment of the reason is compared, so the wording around it can change freely.
    EXPECT_NE(error.find(c.reasonContains), std::string::npos) << error;
  }
}

TEST(WavReader, FilesRoundTripAndErrorsNameTheFile) {
  testsupport::TempDir tmp("br_wav");
  ASSERT_TRUE(tmp.ok());
  const std::filesystem::path& dir = tmp.path();
  auto clip = engine::MakeClip("beep", 8000, 1, {100, -100, 200});
  std::string error;
  ASSERT_TRUE(engine::SaveWav((dir / "beep.wav").string(), *clip, error)) << error;
  auto back = engine::LoadWav((dir / "beep.wav").string(), error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(back->name, "beep");
  EXPECT_EQ(back->samples, clip->samples);

  EXPECT_FALSE(engine::LoadWav((dir / "missing.wav").string(), error));
  EXPECT_NE(error.find("missing.wav"), std::string::npos);
  {
    std::ofstream junk(dir / "junk.wav");
    junk << "not a sound";
  }
  EXPECT_FALSE(engine::LoadWav((dir / "junk.wav").string(), error));
  EXPECT_NE(error.find("junk.wav"), std::string::npos);
  // The message has to carry both the file name and the parser's own reason.
  EXPECT_NE(error.find("RIFF"), std::string::npos);
}

// Three samples on two channels are one and a half frames. The six samples on six channels do form
// a whole frame, so that clip is refused for its channel count.
TEST(AudioClips, InMemoryClipsMustBeWholeFrames) {
  EXPECT_TRUE(engine::MakeClip("ok", 22050, 2, {1, 2}));
  EXPECT_FALSE(engine::MakeClip("odd", 22050, 2, {1, 2, 3}));
  EXPECT_FALSE(engine::MakeClip("rate", 0, 1, {1}));
  EXPECT_FALSE(engine::MakeClip("channels", 22050, 6, {1, 2, 3, 4, 5, 6}));
}
