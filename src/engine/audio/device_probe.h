// Is there anything that could play sound? Asked before opening the default device: on a
// machine without a sound card OpenAL Soft's ALSA backend prints a screen of library errors
// before it gives up, while its null device would open silently. Conservative: anything that
// looks like an output (an ALSA playback node, OSS, a PulseAudio or PipeWire server) counts.
// May include the engine; never game/. Stateless.
#pragma once

#include <filesystem>

namespace engine {

struct SoundOutputProbe {
  std::filesystem::path devSnd = "/dev/snd";  // ALSA nodes; playback ones are pcmC<card>D<device>p
  std::filesystem::path devDsp = "/dev/dsp";  // OSS
  std::filesystem::path runtimeDir;           // $XDG_RUNTIME_DIR (sound servers' sockets)
  bool soundServerNamed = false;              // $PULSE_SERVER is set

  // Paths of this machine (desktop Linux); elsewhere the probe always finds an output.
  static SoundOutputProbe FromSystem();
};

bool SoundOutputMayExist(const SoundOutputProbe& probe);

// Before the first default-device open: when the user chose no OpenAL drivers and nothing can
// play sound, selects OpenAL Soft's silent null device and returns true (the caller says so
// in one line). Returns false and changes nothing otherwise.
bool PreferSilentDeviceWithoutSoundOutput();

}  // namespace engine
