/*
 * Builds a small fake file tree for each case in a temporary directory, points the probe's paths
 * and flag at it, and compares SoundOutputMayExist with the expected answer. Each positive row
 * holds a single sign of a playback route, so that sign has to be enough by itself.
 */
#include "engine/audio/device_probe.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace {

TEST(SoundOutputProbe, OnlyAMachineWithNothingThatPlaysSoundGetsTheSilentDevice) {
  struct Case {
    const char* name;
    std::vector<std::string> files;  // made under the temporary root
    bool serverNamed;
    bool expected;
  };
  const Case cases[] = {
      {"nothing at all (a headless server)", {}, false, false},
      {"ALSA control and capture nodes only", {"dev/snd/controlC0", "dev/snd/pcmC0D0c", "dev/snd/timer"}, false, false},
      {"an ALSA playback node", {"dev/snd/controlC0", "dev/snd/pcmC0D0p"}, false, true},
      {"OSS", {"dev/dsp"}, false, true},
      {"a PulseAudio socket", {"run/pulse/native"}, false, true},
      {"a PipeWire socket", {"run/pipewire-0"}, false, true},
      {"a named PulseAudio server", {}, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir root;
    for (const std::string& f : c.files) {
      const std::filesystem::path p = root.path() / f;
      // An ofstream creates a file but no directories, so the parents have to exist first.
      std::filesystem::create_directories(p.parent_path());
      std::ofstream(p) << "";
    }
    engine::SoundOutputProbe probe;
    probe.devSnd = root.path() / "dev/snd";
    probe.devDsp = root.path() / "dev/dsp";
    // Stands in for the user's runtime directory, so sockets of the real machine cannot affect the
    // result.
    probe.runtimeDir = root.path() / "run";
    probe.soundServerNamed = c.serverNamed;
    EXPECT_EQ(engine::SoundOutputMayExist(probe), c.expected);
  }
}

}  // namespace
