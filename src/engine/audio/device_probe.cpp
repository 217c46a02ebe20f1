/*
 * Decides whether the machine has anything to play sound through, and steers OpenAL Soft to its
 * null driver when it has not. The environment fills a SoundOutputProbe, file checks test it, and
 * the ALSOFT_DRIVERS variable carries the answer to the library.
 */
#include "engine/audio/device_probe.h"

#include <cstdlib>
#include <string>
#include <system_error>

namespace engine {
namespace {

// The error_code overload makes a path that cannot be examined count as missing instead of
// throwing.
bool Exists(const std::filesystem::path& p) {
  std::error_code ec;
  return !p.empty() && std::filesystem::exists(p, ec);
}

bool HasAlsaPlaybackNode(const std::filesystem::path& devSnd) {
  std::error_code ec;
  // A folder that cannot be opened gives the end iterator, so the loop is skipped. pcmC0D0p
  // counts; the capture node pcmC0D0c does not.
  for (const auto& e : std::filesystem::directory_iterator(devSnd, ec)) {
    const std::string name = e.path().filename().string();
    if (name.rfind("pcmC", 0) == 0 && !name.empty() && name.back() == 'p') return true;
  }
  return false;
}

}  // namespace

SoundOutputProbe SoundOutputProbe::FromSystem() {
  SoundOutputProbe p;
  if (const char* dir = std::getenv("XDG_RUNTIME_DIR")) p.runtimeDir = dir;
  const char* server = std::getenv("PULSE_SERVER");
  p.soundServerNamed = server && *server;
  return p;
}

bool SoundOutputMayExist(const SoundOutputProbe& p) {
  if (p.soundServerNamed) return true;
  if (!p.runtimeDir.empty() && (Exists(p.runtimeDir / "pulse" / "native") || Exists(p.runtimeDir / "pipewire-0")))
    return true;
  return Exists(p.devDsp) || HasAlsaPlaybackNode(p.devSnd);
}

bool PreferSilentDeviceWithoutSoundOutput() {
#if defined(__linux__) && !defined(__ANDROID__)
  if (const char* chosen = std::getenv("ALSOFT_DRIVERS"); chosen && *chosen) return false;
  if (SoundOutputMayExist(SoundOutputProbe::FromSystem())) return false;
  // Read by OpenAL Soft when it first initialises, which is the open that follows.
  return ::setenv("ALSOFT_DRIVERS", "null", 0) == 0;
#else
  return false;
#endif
}

}  // namespace engine
