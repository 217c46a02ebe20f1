// sfxgen [--out DIR] [--dry-run]
// Synthesizes every sound effect and the music loop and writes them as 16-bit mono WAV files
// (default: the source tree's assets/audio/). Prints a level report and fails when a sound
// clips, has an unexpected length or a loop does not join smoothly.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "sounds.h"

namespace {

struct Report {
  double seconds = 0.0;
  double peakDb = -200.0;
  double rmsDb = -200.0;
  int clipped = 0;
  int seam = 0;       // jump from the last sample to the first, for loops
  int largestStep = 0;  // largest jump between neighbours inside the clip
};

double Db(double v) { return v > 0.0 ? 20.0 * std::log10(v) : -200.0; }

Report Measure(const engine::AudioClip& clip) {
  Report r;
  r.seconds = clip.Duration();
  double peak = 0.0, sum = 0.0;
  for (size_t i = 0; i < clip.samples.size(); ++i) {
    const int s = clip.samples[i];
    peak = std::max(peak, std::abs(s) / 32767.0);
    sum += (s / 32767.0) * (s / 32767.0);
    if (s >= 32767 || s <= -32767) ++r.clipped;
    if (i) r.largestStep = std::max(r.largestStep, std::abs(s - clip.samples[i - 1]));
  }
  r.peakDb = Db(peak);
  r.rmsDb = clip.samples.empty() ? -200.0 : Db(std::sqrt(sum / static_cast<double>(clip.samples.size())));
  if (!clip.samples.empty()) r.seam = std::abs(clip.samples.front() - clip.samples.back());
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  std::filesystem::path out = std::filesystem::path(BR_SOURCE_DIR) / "assets" / "audio";
  bool dryRun = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--out" && i + 1 < argc) {
      out = argv[++i];
    } else if (a == "--dry-run") {
      dryRun = true;
    } else {
      std::fprintf(stderr, "usage: sfxgen [--out DIR] [--dry-run]\n");
      return 2;
    }
  }
  std::error_code ec;
  if (!dryRun) std::filesystem::create_directories(out, ec);
  if (ec) {
    std::fprintf(stderr, "sfxgen: cannot create %s: %s\n", out.string().c_str(), ec.message().c_str());
    return 1;
  }

  std::vector<sfx::Sound> sounds = sfx::MakeEffects();
  sounds.push_back(sfx::MakeMusic());

  int failures = 0;
  size_t totalBytes = 0;
  std::printf("%-22s %7s %8s %8s %6s\n", "file", "seconds", "peak dB", "rms dB", "seam");
  for (const sfx::Sound& sound : sounds) {
    const std::string stem = std::filesystem::path(sound.file).stem().string();
    engine::ClipPtr clip = sound.buffer.ToClip(stem);
    if (!clip) {
      std::fprintf(stderr, "sfxgen: %s produced no clip\n", sound.file.c_str());
      ++failures;
      continue;
    }
    const Report r = Measure(*clip);
    std::printf("%-22s %7.3f %8.2f %8.2f %6d\n", sound.file.c_str(), r.seconds, r.peakDb, r.rmsDb,
                sound.loops ? r.seam : 0);
    std::string problem;
    if (r.clipped) problem = "clips";
    else if (r.peakDb < -12.0) problem = "is too quiet";
    else if (!sound.loops && (r.seconds < 0.02 || r.seconds > 2.5)) problem = "is not a short effect";
    // A loop must join like any two neighbouring samples inside it do.
    else if (sound.loops && r.seam > std::max(64, r.largestStep)) problem = "does not loop smoothly";
    if (!problem.empty()) {
      std::fprintf(stderr, "sfxgen: %s %s\n", sound.file.c_str(), problem.c_str());
      ++failures;
      continue;
    }
    totalBytes += 44 + clip->samples.size() * 2;
    if (dryRun) continue;
    std::string error;
    if (!engine::SaveWav((out / sound.file).string(), *clip, error)) {
      std::fprintf(stderr, "sfxgen: %s\n", error.c_str());
      ++failures;
    }
  }
  std::printf("%zu files, %.2f MB%s\n", sounds.size(), static_cast<double>(totalBytes) / (1024.0 * 1024.0),
              dryRun ? " (dry run, nothing written)" : "");
  return failures ? 1 : 0;
}
