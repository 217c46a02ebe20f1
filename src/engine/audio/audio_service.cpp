/*
 * Plays named sound items and one looping music track through OpenAL, and keeps the same
 * bookkeeping when no device is open. The service validates and registers items, then hands a play
 * request to a shared core, which picks a sub-item, claims a voice slot and sets up its source.
 * The caller gets back a handle made of a weak pointer, a slot and a generation, so a handle
 * outlives its sound or the service without harm. Clips are uploaded once and their buffers are
 * dropped after the last owner of the clip is gone. A category must exist before an item can be
 * added to it, and finished voices are reclaimed by the periodic update.
 */
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <unordered_map>

#include "engine/audio/audio.h"
#include "engine/audio/device_probe.h"
#include "engine/log/log.h"

namespace engine {
namespace audio_detail {

namespace {
bool Finite(float v) { return std::isfinite(v); }
// Maps NaN, infinity and negative values to 0, so a bad volume turns into silence instead of
// reaching OpenAL.
float Clamp0(float v) { return Finite(v) && v > 0.0f ? v : 0.0f; }
}  // namespace

// Holds all state behind the service and its handles. It has to be owned by a shared_ptr, because
// Play gives out weak_from_this(). Voices without a source are timed by clock_, the others by the
// state of their OpenAL source.
class ServiceCore : public std::enable_shared_from_this<ServiceCore> {
 public:
  explicit ServiceCore(const AudioDeviceOptions& options);
  ~ServiceCore();

  struct Category {
    std::string name;
    float volume = 1.0f;
  };
  struct ItemState {
    AudioItem item;
    std::string category;
    int lastSubItem = -1;
    // Minus infinity makes the elapsed time infinite, so the first play passes any minimum
    // interval.
    double lastPlay = -std::numeric_limits<double>::infinity();
  };
  // A reusable slot. It copies the item and category names and shares the clip, so a playing voice
  // doesn't depend on the item's map entry. The source stays with the slot from one sound to the
  // next.
  struct Voice {
    // Raised on each release. A handle that remembers an older number no longer resolves, even
    // when the slot is playing again.
    uint32_t generation = 1;
    ALuint source = 0;  // 0 when silent
    bool active = false;
    std::string item;
    std::string category;
    int subItem = -1;
    ClipPtr clip;
    float baseGain = 1.0f;  // sub-item * item
    float volume = 1.0f;    // the instance's own factor
    float pitch = 1.0f;
    bool loop = false;
    uint64_t order = 0;
    double silentEnd = 0.0;  // silent voices end at this clock time
  };

  // --- handle side
  Voice* Resolve(uint32_t slot, uint32_t generation) {
    if (slot >= voices_.size()) return nullptr;
    Voice& v = voices_[slot];
    if (!v.active || v.generation != generation) return nullptr;
    // The sound may have ended since the last Reclaim. Releasing it here makes handle queries
    // correct between updates, but it also means that a mere query can change the voice.
    if (Finished(v)) {
      Release(v);
      return nullptr;
    }
    return &v;
  }
  void StopVoice(Voice& v) {
    if (v.source) {
      Current();
      alSourceStop(v.source);
    }
    Release(v);
  }
  void SetVoicePitch(Voice& v, float pitch) {
    if (!Finite(pitch) || pitch <= 0.0f) {
      log::Warning("Audio: pitch {} of '{}' ignored; a pitch factor must be positive", pitch, v.item);
      return;
    }
    // Rescales the time that is left, not the whole length. With 4 s left at pitch 1, a change to
    // pitch 2 moves the end to 2 s from now. It needs the old pitch, so v.pitch is assigned
    // afterwards.
    if (!v.source && !v.loop) {
      double now = clock_();
      v.silentEnd = now + (v.silentEnd - now) * v.pitch / pitch;
    }
    v.pitch = pitch;
    if (v.source) {
      Current();
      alSourcef(v.source, AL_PITCH, pitch);
    }
  }
  void SetVoiceVolume(Voice& v, float volume) {
    v.volume = Clamp0(volume);
    ApplyGain(v);
  }

  // --- service side
  bool HasDevice() const { return context_ != nullptr; }
  // The transparent comparator allows lookups by string_view without building a std::string.
  std::map<std::string, Category, std::less<>> categories;
  std::map<std::string, ItemState, std::less<>> items;

  AudioHandle Play(std::string_view name, const glm::vec3* position);
  // Stopping a voice only marks its slot free and never erases it, so the loop stays valid while
  // voices are stopped.
  void StopWhere(const std::function<bool(const Voice&)>& pred) {
    for (Voice& v : voices_)
      if (v.active && pred(v)) StopVoice(v);
  }
  void RefreshGains() {
    for (Voice& v : voices_)
      if (v.active) ApplyGain(v);
  }
  // Works on the listener gain, so it covers music and voices alike and leaves their own gains
  // alone. Sounds keep advancing while muted and are heard from their current position after
  // unmuting.
  void SetMuted(bool muted) {
    muted_ = muted;
    if (context_) {
      Current();
      alListenerf(AL_GAIN, muted ? 0.0f : 1.0f);
    }
  }
  bool Muted() const { return muted_; }
  void SetListener(const glm::vec3& p, const glm::vec3& f, const glm::vec3& u) {
    if (!context_) return;
    Current();
    const ALfloat orientation[6] = {f.x, f.y, f.z, u.x, u.y, u.z};
    // OpenAL is right-handed with -z forward; the game is +z forward, so mirror z.
    alListener3f(AL_POSITION, p.x, p.y, -p.z);
    // Both vectors are flipped in the same way as the position: a forward of (0, 0, 1) becomes (0,
    // 0, -1).
    const ALfloat mirrored[6] = {orientation[0], orientation[1], -orientation[2],
                                 orientation[3], orientation[4], -orientation[5]};
    alListenerfv(AL_ORIENTATION, mirrored);
  }
  // Voices go first: releasing one drops its clip reference and detaches the buffer, which lets
  // CollectBuffers delete that buffer in the same pass.
  void Reclaim() {
    for (Voice& v : voices_)
      if (v.active && Finished(v)) Release(v);
    CollectBuffers();
  }
  int ActiveVoices() {
    Reclaim();
    int n = 0;
    for (const Voice& v : voices_) n += v.active ? 1 : 0;
    return n;
  }
  bool Render(std::span<float> stereo) {
    // Both are tested because loopback_ is set before the context is created, and a refused
    // context resets only device_.
    if (!loopback_ || !device_) return false;
    Current();
    // The call counts frames, not floats: a span of 1024 interleaved values asks for 512 frames.
    renderSamples_(device_, stereo.data(), static_cast<ALCsizei>(stereo.size() / 2));
    return true;
  }

  // Music
  void PlayMusic(ClipPtr clip, float volume, float pitch);
  // The clip reference is dropped and the buffer detached before collecting, since OpenAL refuses
  // to delete a buffer that is still attached to a source. The source itself is kept for the next
  // track.
  void StopMusic() {
    musicPlaying_ = false;
    musicClip_.reset();
    if (musicSource_) {
      Current();
      alSourceStop(musicSource_);
      alSourcei(musicSource_, AL_BUFFER, 0);
    }
    CollectBuffers();
  }
  bool MusicPlaying() const { return musicPlaying_; }
  void SetMusicVolume(float volume) {
    musicVolume_ = Clamp0(volume);
    if (musicSource_) {
      Current();
      alSourcef(musicSource_, AL_GAIN, musicVolume_);
    }
  }

  std::function<double()> clock_;
  // Starts from a fixed seed, so the same sequence of plays makes the same random choices unless
  // the service is reseeded.
  std::mt19937 rng{0x5eed};

 private:
  // The current context is global to the process and another core may have changed it, so code
  // that is about to use OpenAL calls this first.
  void Current() const {
    if (context_ && alcGetCurrentContext() != context_) alcMakeContextCurrent(context_);
  }
  // A silent voice ends by the clock, and a silent loop never ends by itself. For a real source
  // the state starts as AL_STOPPED, so a query that writes nothing counts as finished.
  bool Finished(const Voice& v) const {
    if (!v.source) return !v.loop && clock_() >= v.silentEnd;
    Current();
    ALint state = AL_STOPPED;
    alGetSourcei(v.source, AL_SOURCE_STATE, &state);
    return state == AL_STOPPED || state == AL_INITIAL;
  }
  // Frees the slot but keeps its source for reuse. Detaching the buffer lets it be deleted later,
  // and the new generation invalidates the handles given out for this sound.
  void Release(Voice& v) {
    if (v.source) {
      Current();
      alSourceStop(v.source);
      alSourcei(v.source, AL_BUFFER, 0);
    }
    v.active = false;
    v.clip.reset();
    ++v.generation;
  }
  // Multiplies the three factors: a base gain of 0.5, an instance volume of 0.8 and a category
  // volume of 0.5 give 0.2. An unknown category counts as 1. Must run again whenever one of the
  // factors changes, as the source stores only the product.
  void ApplyGain(Voice& v) {
    if (!v.source) return;
    float category = 1.0f;
    if (auto it = categories.find(v.category); it != categories.end()) category = it->second.volume;
    Current();
    alSourcef(v.source, AL_GAIN, v.baseGain * v.volume * category);
  }
  ALuint BufferFor(const ClipPtr& clip);
  void CollectBuffers();

 public:
  // Uploads every clip of an item ahead of its first play.
  void Preload(const AudioItem& item) {
    // Without a context there is nothing to upload to, and BufferFor calls OpenAL without checking
    // for one.
    if (!HasDevice()) return;
    for (const AudioSubItem& s : item.subItems) BufferFor(s.clip);
  }

 private:
  int ChooseSubItem(ItemState& state);
  Voice* AllocateVoice();

  // The weak pointer lets the cache notice that a clip has died without keeping it alive.
  struct Buffer {
    std::weak_ptr<const AudioClip> clip;
    ALuint id = 0;
  };
  // Keyed by address, which a later clip can reuse, so a hit counts only if the weak pointer still
  // leads to the same clip.
  std::unordered_map<const AudioClip*, Buffer> buffers_;
  // Slots are only appended and never removed, and the capacity is reserved up front, so indices
  // in handles and Voice pointers stay valid.
  std::vector<Voice> voices_;
  std::vector<int> candidates_;  // ChooseSubItem's scratch
  size_t maxVoices_;
  uint64_t order_ = 0;
  bool muted_ = false;
  bool loopback_ = false;
  ALCdevice* device_ = nullptr;
  ALCcontext* context_ = nullptr;
  LPALCRENDERSAMPLESSOFT renderSamples_ = nullptr;
  ALuint musicSource_ = 0;
  ClipPtr musicClip_;
  bool musicPlaying_ = false;
  float musicVolume_ = 1.0f;
};

// Opens the requested kind of device and creates a context on it. The early returns leave context_
// null, which is the mark for silent operation that the rest of the class tests.
ServiceCore::ServiceCore(const AudioDeviceOptions& options)
    : maxVoices_(static_cast<size_t>(std::max(1, options.maxVoices))) {
  // Voices are made on demand, but their room is taken now: whether a voice is free depends on
  // the wall clock, so a growing list would make a frame allocate (and move the voices) at random.
  voices_.reserve(maxVoices_);
  const auto start = std::chrono::steady_clock::now();
  // Seconds since construction on a monotonic clock, so changes to the system time can't end a
  // silent voice early or upset the minimum play interval.
  clock_ = [start] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  using Kind = AudioDeviceOptions::Kind;
  if (options.kind == Kind::None) {
    log::Info("Audio: no device requested; sounds are silent");
    return;
  }
  std::vector<ALCint> attributes;
  if (options.kind == Kind::Loopback) {
    if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) {
      log::Info("Audio: the loopback device is not available; sounds are silent");
      return;
    }
    auto openLoopback = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    renderSamples_ = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    device_ = openLoopback ? openLoopback(nullptr) : nullptr;
    if (!device_ || !renderSamples_) {
      log::Info("Audio: the loopback device could not be opened; sounds are silent");
      device_ = nullptr;
      return;
    }
    loopback_ = true;
    // Plain stereo panning and no limiter, so what is rendered is what the sources say.
    attributes = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                  ALC_FREQUENCY, std::max(8000, options.loopbackRate), ALC_HRTF_SOFT, ALC_FALSE,
                  ALC_OUTPUT_LIMITER_SOFT, ALC_FALSE, 0};
  } else {
    if (options.deviceName.empty() && PreferSilentDeviceWithoutSoundOutput())
      log::Info("Audio: no sound card found; the game runs silently");
    device_ = alcOpenDevice(options.deviceName.empty() ? nullptr : options.deviceName.c_str());
    if (!device_) {
      log::Info("Audio: no audio device{}{}; the game runs silently",
                options.deviceName.empty() ? "" : " named ", options.deviceName);
      return;
    }
  }
  context_ = alcCreateContext(device_, attributes.empty() ? nullptr : attributes.data());
  if (!context_) {
    log::Info("Audio: the audio device refused a context; the game runs silently");
    alcCloseDevice(device_);
    device_ = nullptr;
    return;
  }
  Current();
  // Gain falls in a straight line between an item's two distances. With a minimum of 2 and a
  // maximum of 10, a sound at distance 6 plays at half gain; nearer than 2 it stays at full gain
  // and beyond 10 it is silent.
  alDistanceModel(AL_LINEAR_DISTANCE_CLAMPED);
  alListenerf(AL_GAIN, 1.0f);
}

// The order matters: sources are deleted before buffers because an attached buffer can't be
// deleted, and the context must be released before it is destroyed and destroyed before its device
// is closed.
ServiceCore::~ServiceCore() {
  if (!context_) return;
  Current();
  for (Voice& v : voices_)
    if (v.source) {
      alSourceStop(v.source);
      alSourcei(v.source, AL_BUFFER, 0);
      alDeleteSources(1, &v.source);
    }
  if (musicSource_) {
    alSourceStop(musicSource_);
    alSourcei(musicSource_, AL_BUFFER, 0);
    alDeleteSources(1, &musicSource_);
  }
  for (auto& [key, buffer] : buffers_) alDeleteBuffers(1, &buffer.id);
  alcMakeContextCurrent(nullptr);
  alcDestroyContext(context_);
  alcCloseDevice(device_);
}

// Returns the cached buffer of a clip or uploads it now. A result of 0 means that the upload
// failed; failures aren't cached, so the next play tries again.
ALuint ServiceCore::BufferFor(const ClipPtr& clip) {
  auto it = buffers_.find(clip.get());
  if (it != buffers_.end()) {
    if (it->second.clip.lock() == clip) return it->second.id;
    // A new clip at the address of a dead one.
    alDeleteBuffers(1, &it->second.id);
    buffers_.erase(it);
  }
  Current();
  // Clears any error left by earlier calls, so the check below reports only on this upload.
  alGetError();
  ALuint id = 0;
  alGenBuffers(1, &id);
  alBufferData(id, clip->channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, clip->samples.data(),
               static_cast<ALsizei>(clip->samples.size() * sizeof(int16_t)), clip->sampleRate);
  if (alGetError() != AL_NO_ERROR) {
    log::Warning("Audio: clip '{}' could not be uploaded to the device", clip->name);
    if (id) alDeleteBuffers(1, &id);
    return 0;
  }
  buffers_[clip.get()] = Buffer{clip, id};
  return id;
}

void ServiceCore::CollectBuffers() {
  if (!context_) return;
  Current();
  for (auto it = buffers_.begin(); it != buffers_.end();) {
    if (it->second.clip.expired()) {
      alDeleteBuffers(1, &it->second.id);
      // erase returns the next entry, so the loop advances by itself only when nothing was
      // removed.
      it = buffers_.erase(it);
    } else {
      ++it;
    }
  }
}

// Returns an index into the item's sub-items, which must not be empty: AddItem guarantees that,
// and the modulo and the random picks rely on it.
int ServiceCore::ChooseSubItem(ItemState& state) {
  const auto& subs = state.item.subItems;
  const int n = static_cast<int>(subs.size());
  // Starting from -1, three sub-items play as 0, 1, 2 and then 0 again. Weights play no part in a
  // sequence.
  if (state.item.choice == SubItemChoice::Sequence) return (state.lastSubItem + 1) % n;
  // A member buffer: playing a sound in a frame must not allocate once warm.
  std::vector<int>& candidates = candidates_;
  candidates.clear();
  for (int i = 0; i < n; ++i)
    if (subs[i].weight > 0.0f) candidates.push_back(i);
  // When no weight is positive, all sub-items become candidates and the zero total below leads to
  // an even pick.
  if (candidates.empty())
    for (int i = 0; i < n; ++i) candidates.push_back(i);
  // The size test keeps the list from becoming empty, so a lone candidate may repeat. On the first
  // play the last index is -1 and nothing is removed.
  if (state.item.choice == SubItemChoice::RandomNotSameTwice && candidates.size() > 1)
    std::erase(candidates, state.lastSubItem);
  double total = 0.0;
  for (int i : candidates) total += std::max(0.0f, subs[i].weight);
  if (total <= 0.0) {
    std::uniform_int_distribution<size_t> pick(0, candidates.size() - 1);
    return candidates[pick(rng)];
  }
  // Walks through the weights until the random value is used up. With weights 1 and 3 and r = 2.5,
  // the first step leaves 1.5 and the second -1.5, so the second candidate is chosen, as it is for
  // three quarters of the range.
  double r = std::uniform_real_distribution<double>(0.0, total)(rng);
  for (int i : candidates) {
    r -= std::max(0.0f, subs[i].weight);
    if (r < 0.0) return i;
  }
  // Reached only if rounding leaves r at or above zero after the last weight.
  return candidates.back();
}

// Looks for a voice in order of cost: a free slot, one whose sound has ended, a new slot, and at
// last a busy one. Returns null only if there is no voice at all and no source could be made for
// the first.
ServiceCore::Voice* ServiceCore::AllocateVoice() {
  for (Voice& v : voices_)
    if (!v.active) return &v;
  for (Voice& v : voices_)
    if (Finished(v)) {
      Release(v);
      return &v;
    }
  if (voices_.size() < maxVoices_) {
    Voice v;
    if (context_) {
      Current();
      alGetError();
      alGenSources(1, &v.source);
      if (alGetError() != AL_NO_ERROR) v.source = 0;
    }
    // With a context, a voice that got no source isn't added, and the search goes on to take over
    // a busy voice. Without a context, a voice with source 0 is the normal silent kind.
    if (!context_ || v.source) {
      voices_.push_back(v);
      return &voices_.back();
    }
  }
  if (voices_.empty()) return nullptr;
  // Every voice busy: take over the oldest one-shot, else the oldest loop.
  Voice* oldest = nullptr;
  // The order numbers grow with every started sound, so the lowest is the oldest. Loops are
  // considered only if no one-shot was found.
  for (bool loops : {false, true}) {
    for (Voice& v : voices_)
      if (v.loop == loops && (!oldest || v.order < oldest->order)) oldest = &v;
    if (oldest) break;
  }
  // Stopping raises the generation, so the handle of the displaced sound can't control the new
  // one.
  StopVoice(*oldest);
  return oldest;
}

AudioHandle ServiceCore::Play(std::string_view name, const glm::vec3* position) {
  auto it = items.find(name);
  if (it == items.end()) {
    log::Warning("Audio: no sound item named '{}'", name);
    return {};
  }
  ItemState& state = it->second;
  const double now = clock_();
  if (state.item.minTimeBetweenPlayCalls > 0.0f && now - state.lastPlay < state.item.minTimeBetweenPlayCalls)
    return {};
  // Noted before a voice is found, so the interval runs from this call even if no voice or buffer
  // can be had.
  state.lastPlay = now;
  const int index = ChooseSubItem(state);
  state.lastSubItem = index;
  const AudioSubItem& sub = state.item.subItems[static_cast<size_t>(index)];

  Voice* v = AllocateVoice();
  if (!v) return {};
  v->active = true;
  v->item = state.item.name;
  v->category = state.category;
  v->subItem = index;
  v->clip = sub.clip;
  v->baseGain = sub.volume * state.item.volume;
  v->volume = 1.0f;
  v->pitch = 1.0f;
  if (sub.randomPitch > 0.0f) {
    const float semitones = std::uniform_real_distribution<float>(-sub.randomPitch, sub.randomPitch)(rng);
    // Twelve semitones are one octave, a factor of 2: +12 gives 2.0, -12 gives 0.5 and 0 gives
    // 1.0.
    v->pitch = std::exp2(semitones / 12.0f);
  }
  v->loop = state.item.loop != 0;
  v->order = ++order_;
  // A 3 s clip at pitch 1.5 lasts 2 s. The value is read only for voices without a source.
  v->silentEnd = now + sub.clip->Duration() / v->pitch;
  const uint32_t slot = static_cast<uint32_t>(v - voices_.data());
  if (v->source) {
    const ALuint buffer = BufferFor(sub.clip);
    if (!buffer) {
      // The voice was already marked active, so it has to be given back or the slot would seem
      // taken.
      Release(*v);
      return {};
    }
    Current();
    const ALuint s = v->source;
    // The source may still carry the settings of its previous sound, so both branches below set
    // the position mode and rolloff anew.
    alSourcei(s, AL_BUFFER, static_cast<ALint>(buffer));
    alSourcei(s, AL_LOOPING, v->loop ? AL_TRUE : AL_FALSE);
    alSourcef(s, AL_PITCH, v->pitch);
    if (position) {
      alSourcei(s, AL_SOURCE_RELATIVE, AL_FALSE);
      alSource3f(s, AL_POSITION, position->x, position->y, -position->z);
      alSourcef(s, AL_REFERENCE_DISTANCE, state.item.minDistance);
      alSourcef(s, AL_MAX_DISTANCE, state.item.maxDistance);
      alSourcef(s, AL_ROLLOFF_FACTOR, 1.0f);
    } else {
      // Without a position the sound sits on the listener itself and has no rolloff, so it ignores
      // where the listener is.
      alSourcei(s, AL_SOURCE_RELATIVE, AL_TRUE);
      alSource3f(s, AL_POSITION, 0.0f, 0.0f, 0.0f);
      alSourcef(s, AL_ROLLOFF_FACTOR, 0.0f);
    }
    // Set before the start, so the sound doesn't begin with the gain of the slot's previous user.
    ApplyGain(*v);
    alSourcePlay(s);
  }
  return AudioHandle(weak_from_this(), slot, v->generation);
}

// A null or empty clip is refused and leaves the current track as it was. The playing flag is set
// even without a device, so IsMusicPlaying answers the same in silent operation.
void ServiceCore::PlayMusic(ClipPtr clip, float volume, float pitch) {
  if (!clip || clip->samples.empty()) {
    log::Warning("Audio: PlayMusic needs a clip with samples");
    return;
  }
  musicClip_ = std::move(clip);
  musicPlaying_ = true;
  musicVolume_ = Clamp0(volume);
  if (!context_) return;
  Current();
  // Made at the first use and then kept. It isn't one of the voices, so a busy voice list can't
  // take it over.
  if (!musicSource_) {
    alGetError();
    alGenSources(1, &musicSource_);
    if (alGetError() != AL_NO_ERROR) {
      musicSource_ = 0;
      log::Warning("Audio: no source left for the music");
      return;
    }
  }
  const ALuint buffer = BufferFor(musicClip_);
  if (!buffer) return;
  // OpenAL doesn't allow the buffer of a playing source to be changed, so the old track is stopped
  // first.
  alSourceStop(musicSource_);
  alSourcei(musicSource_, AL_BUFFER, static_cast<ALint>(buffer));
  alSourcei(musicSource_, AL_LOOPING, AL_TRUE);
  alSourcei(musicSource_, AL_SOURCE_RELATIVE, AL_TRUE);
  alSource3f(musicSource_, AL_POSITION, 0.0f, 0.0f, 0.0f);
  alSourcef(musicSource_, AL_ROLLOFF_FACTOR, 0.0f);
  alSourcef(musicSource_, AL_GAIN, musicVolume_);
  alSourcef(musicSource_, AL_PITCH, Finite(pitch) && pitch > 0.0f ? pitch : 1.0f);
  alSourcePlay(musicSource_);
}

}  // namespace audio_detail

using audio_detail::ServiceCore;
using audio_detail::Clamp0;
using audio_detail::Finite;

// ---------------------------------------------------------------- handle

bool AudioHandle::IsPlaying() const {
  // Resolve also releases the voice if it finds the sound finished.
  auto core = core_.lock();
  return core && core->Resolve(slot_, generation_);
}
void AudioHandle::Stop() {
  if (auto core = core_.lock())
    if (auto* v = core->Resolve(slot_, generation_)) core->StopVoice(*v);
}
void AudioHandle::SetPitch(float factor) {
  if (auto core = core_.lock())
    if (auto* v = core->Resolve(slot_, generation_)) core->SetVoicePitch(*v, factor);
}
float AudioHandle::Pitch() const {
  auto core = core_.lock();
  auto* v = core ? core->Resolve(slot_, generation_) : nullptr;
  return v ? v->pitch : 1.0f;
}
void AudioHandle::SetVolume(float volume) {
  if (auto core = core_.lock())
    if (auto* v = core->Resolve(slot_, generation_)) core->SetVoiceVolume(*v, volume);
}
float AudioHandle::Volume() const {
  auto core = core_.lock();
  auto* v = core ? core->Resolve(slot_, generation_) : nullptr;
  return v ? v->volume : 0.0f;
}
int AudioHandle::SubItemIndex() const {
  auto core = core_.lock();
  auto* v = core ? core->Resolve(slot_, generation_) : nullptr;
  return v ? v->subItem : -1;
}

// ---------------------------------------------------------------- service

namespace {
// Not owned. The installed service clears it in its destructor, so it can't dangle after that.
AudioService* g_installed = nullptr;
}  // namespace

AudioService::AudioService(AudioDeviceOptions options) : core_(std::make_shared<ServiceCore>(options)) {}
AudioService::~AudioService() {
  if (g_installed == this) g_installed = nullptr;
}

// With nothing installed, a service with default options is built on the first such call and
// reused afterwards.
AudioService& AudioService::Instance() {
  if (g_installed) return *g_installed;
  static AudioService fallback;
  return fallback;
}

// Returns the previous service so that a caller can put it back later.
AudioService* AudioService::SetInstance(AudioService* service) {
  AudioService* previous = g_installed;
  g_installed = service;
  return previous;
}

bool AudioService::HasDevice() const { return core_->HasDevice(); }

void AudioService::CreateCategory(std::string name, float volume) {
  // An existing category keeps its current volume; the new value is ignored.
  if (core_->categories.count(name)) return;
  std::string key = name;
  core_->categories.emplace(std::move(key), ServiceCore::Category{std::move(name), Clamp0(volume)});
}

bool AudioService::HasCategory(std::string_view name) const { return core_->categories.find(name) != core_->categories.end(); }

void AudioService::SetCategoryVolume(std::string_view name, float volume) {
  auto it = core_->categories.find(name);
  if (it == core_->categories.end()) {
    log::Warning("Audio: no category named '{}'", name);
    return;
  }
  it->second.volume = Clamp0(volume);
  // Sources store finished gains, so playing voices hear the new volume only after this.
  core_->RefreshGains();
}

// Checks everything before changing anything, so a rejected item leaves one already registered
// under the same name in place. Playback relies on these checks and doesn't repeat them.
bool AudioService::AddItem(std::string_view category, AudioItem item) {
  auto reject = [&](std::string_view why) {
    log::Error("Audio: item '{}' not added: {}", item.name, why);
    return false;
  };
  if (!HasCategory(category)) return reject(fmt::format("there is no category '{}'; create it first", category));
  if (item.name.empty()) return reject("it has no name");
  if (item.subItems.empty()) return reject("it has no sub-items");
  for (const AudioSubItem& s : item.subItems) {
    if (!s.clip || s.clip->samples.empty()) return reject("a sub-item has no clip");
    if (!Finite(s.volume) || s.volume < 0.0f) return reject("a sub-item volume is negative or not a number");
    // 24 semitones are two octaves, so the pitch factor stays between 0.25 and 4.
    if (!Finite(s.randomPitch) || s.randomPitch < 0.0f || s.randomPitch > 24.0f)
      return reject("a sub-item random pitch is outside 0..24 semitones");
    if (!Finite(s.weight) || s.weight < 0.0f) return reject("a sub-item weight is negative or not a number");
  }
  if (!Finite(item.volume) || item.volume < 0.0f) return reject("its volume is negative or not a number");
  if (!Finite(item.minTimeBetweenPlayCalls) || item.minTimeBetweenPlayCalls < 0.0f)
    return reject("its minimum time between plays is negative or not a number");
  if (!Finite(item.minDistance) || !Finite(item.maxDistance) || item.minDistance <= 0.0f ||
      item.maxDistance < item.minDistance)
    return reject("its distance range needs 0 < min <= max");
  if (auto it = core_->items.find(item.name); it != core_->items.end()) {
    log::Warning("Audio: item '{}' registered again; the new one replaces it", item.name);
    // The play history goes with the old entry, so the interval and the sequence start afresh.
    // Voices of the old item play on.
    core_->items.erase(it);
  }
  // Upload the clips now: a first play in the middle of a run would otherwise stall and allocate.
  core_->Preload(item);
  // Copied first because the item, with its name, is moved into the value.
  std::string key = item.name;
  core_->items.emplace(std::move(key), ServiceCore::ItemState{std::move(item), std::string(category)});
  return true;
}

bool AudioService::HasItem(std::string_view name) const { return core_->items.find(name) != core_->items.end(); }

void AudioService::RemoveItem(std::string_view name) {
  auto it = core_->items.find(name);
  if (it == core_->items.end()) return;
  // Runs before the erase, so the voices let go of their clips as well.
  StopByName(name);
  core_->items.erase(it);
}

AudioHandle AudioService::Play(std::string_view name) { return core_->Play(name, nullptr); }
AudioHandle AudioService::Play(std::string_view name, const glm::vec3& position) { return core_->Play(name, &position); }

void AudioService::StopByName(std::string_view name) {
  core_->StopWhere([name](const ServiceCore::Voice& v) { return v.item == name; });
}
void AudioService::StopAll() {
  core_->StopWhere([](const ServiceCore::Voice&) { return true; });
}

void AudioService::MuteAll() { core_->SetMuted(true); }
void AudioService::UnmuteAll() { core_->SetMuted(false); }
bool AudioService::IsMuted() const { return core_->Muted(); }

void AudioService::SetListener(const glm::vec3& position, const glm::vec3& forward, const glm::vec3& up) {
  core_->SetListener(position, forward, up);
}

void AudioService::OnSceneLoaded() {
  // Names are collected first because RemoveItem erases from the map that this loop walks.
  std::vector<std::string> doomed;
  for (const auto& [name, state] : core_->items)
    if (state.item.destroyOnLoad) doomed.push_back(name);
  for (const std::string& name : doomed) RemoveItem(name);
  // The removed items may have held the last references to their clips, whose buffers can be
  // deleted now.
  core_->Reclaim();
}

void AudioService::PlayMusic(ClipPtr clip, float volume, float pitch) { core_->PlayMusic(std::move(clip), volume, pitch); }
void AudioService::StopMusic() { core_->StopMusic(); }
bool AudioService::IsMusicPlaying() const { return core_->MusicPlaying(); }
void AudioService::SetMusicVolume(float volume) { core_->SetMusicVolume(volume); }

void AudioService::SetClock(std::function<double()> seconds) {
  BR_ASSERT(seconds, "Pass a callable clock to AudioService::SetClock (it returns seconds).");
  // End times and last play times already stored aren't converted to the new clock, so set it
  // before the first play.
  core_->clock_ = std::move(seconds);
}
void AudioService::SetRandomSeed(uint32_t seed) { core_->rng.seed(seed); }

void AudioService::Update() { core_->Reclaim(); }
int AudioService::ActiveVoiceCount() const { return core_->ActiveVoices(); }

bool AudioService::RenderLoopback(std::span<float> stereo) { return core_->Render(stereo); }

// ---------------------------------------------------------------- resources

std::string AudioResourceFile(std::string_view assetsRoot, std::string_view resourcePath) {
  // Only the resource path is lowercased, the root keeps its case: "Assets" and "Sfx/Hit" give
  // "Assets/sfx/hit.wav".
  std::string file(assetsRoot);
  if (!file.empty() && file.back() != '/') file += '/';
  for (char c : resourcePath) file += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return file + ".wav";
}

ClipPtr LoadAudioResource(std::string_view assetsRoot, std::string_view resourcePath, std::string& error) {
  return LoadWav(AudioResourceFile(assetsRoot, resourcePath), error);
}

}  // namespace engine
