#include "sounds.h"

namespace sfx {

Note Pluck(Wave wave, float hz, float seconds, float amplitude, float fall) {
  Note n;
  n.wave = wave;
  n.hz = hz;
  n.seconds = seconds;
  n.amplitude = amplitude;
  n.env = {0.003f, 0.04f, 0.6f, 0.04f, fall};
  return n;
}

void AddBell(Buffer& b, float hz, float at, float seconds, float amplitude) {
  // Partial ratios of a small struck metal bar; the upper ones fade first.
  const float ratios[] = {1.0f, 2.76f, 5.4f};
  const float gains[] = {1.0f, 0.35f, 0.12f};
  for (int i = 0; i < 3; ++i) {
    Note n;
    n.hz = hz * ratios[i];
    n.seconds = seconds;
    n.amplitude = amplitude * gains[i];
    n.env = {0.002f, 0.0f, 1.0f, 0.05f, (3.0f + 4.0f * static_cast<float>(i)) / seconds};
    b.Add(n, at);
  }
}

namespace {

Note Sweep(Wave wave, float from, float to, float seconds, float amplitude, Envelope env = {0.005f, 0.03f, 0.8f, 0.05f, 0.0f}) {
  Note n;
  n.wave = wave;
  n.hz = from;
  n.endHz = to;
  n.seconds = seconds;
  n.amplitude = amplitude;
  n.env = env;
  return n;
}

Note NoiseBurst(float rateHz, float seconds, float amplitude, float fall) {
  Note n;
  n.wave = Wave::Noise;
  n.hz = rateHz;
  n.seconds = seconds;
  n.amplitude = amplitude;
  n.env = {0.002f, 0.0f, 1.0f, 0.03f, fall};
  return n;
}

// A coin: two quick bright notes, the second held a little and ringing.
Buffer Coin(float first, float second) {
  Buffer b;
  b.Add(Pluck(Wave::Square, first, 0.05f, 0.25f, 6.0f), 0.0f);
  b.Add(Pluck(Wave::Square, second, 0.16f, 0.25f, 14.0f), 0.05f);
  AddBell(b, second * 2.0f, 0.05f, 0.2f, 0.12f);
  b.LowPass(7000.0f);
  b.Echo(0.07f, 0.25f, 0.2f);
  return b;
}

// Losing a note: a short soft downward blip.
Buffer Drop(float from, float to) {
  Buffer b;
  b.Add(Sweep(Wave::Triangle, from, to, 0.09f, 0.6f, {0.003f, 0.02f, 0.8f, 0.03f, 6.0f}), 0.0f);
  b.LowPass(3500.0f);
  return b;
}

Buffer Arpeggio(const std::vector<float>& notes, float step, Wave wave, float amplitude, float lastHold) {
  Buffer b;
  for (size_t i = 0; i < notes.size(); ++i) {
    const bool last = i + 1 == notes.size();
    b.Add(Pluck(wave, Midi(notes[i]), last ? lastHold : step, amplitude, last ? 3.0f : 6.0f), step * static_cast<float>(i));
  }
  return b;
}

Sound Finish(std::string file, Buffer b, float fade = 0.02f) {
  b.FadeOut(fade);
  b.Normalize(0.85f);
  return Sound{std::move(file), std::move(b), false};
}

}  // namespace

std::vector<Sound> MakeEffects() {
  std::vector<Sound> out;

  // Money stack: a note added (two variants, the most frequent sound of a run) or lost.
  out.push_back(Finish("money_up_1.wav", Coin(Midi(83), Midi(88))));   // B5 -> E6
  out.push_back(Finish("money_up_2.wav", Coin(Midi(84), Midi(91))));   // C6 -> G6
  out.push_back(Finish("money_down_1.wav", Drop(660.0f, 380.0f)));
  out.push_back(Finish("money_down_2.wav", Drop(600.0f, 330.0f)));

  // Pickups on the track: a short tick for money, a sour buzz for a negative one.
  {
    Buffer b;
    AddBell(b, Midi(91), 0.0f, 0.12f, 0.5f);
    b.Add(Pluck(Wave::Square, Midi(96), 0.03f, 0.12f, 20.0f), 0.0f);
    b.LowPass(8000.0f);
    out.push_back(Finish("money_pickup.wav", std::move(b)));
  }
  {
    Buffer b;
    Note n = Sweep(Wave::Saw, 220.0f, 150.0f, 0.18f, 0.5f);
    n.vibratoHz = 30.0f;
    n.vibratoDepth = 0.6f;
    b.Add(n, 0.0f);
    b.LowPass(2000.0f);
    out.push_back(Finish("negative_pickup.wav", std::move(b)));
  }

  // Outfit: a bright rising arpeggio with sparkle, or a falling "aww".
  {
    Buffer b = Arpeggio({72, 76, 79, 84, 88}, 0.06f, Wave::Square, 0.22f, 0.35f);
    for (int i = 0; i < 6; ++i) AddBell(b, Midi(96.0f + static_cast<float>(i % 3) * 3.0f), 0.3f + 0.05f * i, 0.15f, 0.08f);
    b.LowPass(6000.0f);
    b.Reverb(0.5f, 0.25f);
    out.push_back(Finish("outfit_up.wav", std::move(b)));
  }
  {
    Buffer b = Arpeggio({67, 64, 60}, 0.12f, Wave::Triangle, 0.45f, 0.3f);
    b.Add(Sweep(Wave::Saw, Midi(60), Midi(55), 0.3f, 0.12f), 0.24f);
    b.SweepLowPass(3000.0f, 600.0f);
    b.Reverb(0.3f, 0.15f);
    out.push_back(Finish("outfit_down.wav", std::move(b)));
  }

  // Checkpoints: a clear two-tone chime; the crash checkpoint hits with a thump and rattle.
  {
    Buffer b;
    AddBell(b, Midi(88), 0.0f, 0.5f, 0.4f);
    AddBell(b, Midi(95), 0.12f, 0.6f, 0.4f);
    b.Reverb(0.4f, 0.2f);
    out.push_back(Finish("checkpoint.wav", std::move(b)));
  }
  {
    Buffer b;
    b.Add(Sweep(Wave::Sine, 160.0f, 45.0f, 0.25f, 0.9f, {0.002f, 0.05f, 0.6f, 0.08f, 6.0f}), 0.0f);
    b.Add(NoiseBurst(9000.0f, 0.2f, 0.45f, 14.0f), 0.0f);
    b.Add(NoiseBurst(1800.0f, 0.25f, 0.25f, 10.0f), 0.04f, 7);
    b.LowPass(5000.0f);
    out.push_back(Finish("crash_checkpoint.wav", std::move(b)));
  }

  // Crash slide: a steady scraping rumble that loops without a seam.
  {
    Buffer b(1.2f, true);
    Note rumble = NoiseBurst(3000.0f, 1.2f, 0.6f, 0.0f);
    rumble.env = {0.0f, 0.0f, 1.0f, 0.0f, 0.0f};
    b.Add(rumble, 0.0f, 11);
    Note grit = NoiseBurst(600.0f, 1.2f, 0.35f, 0.0f);
    grit.env = rumble.env;
    b.Add(grit, 0.0f, 23);
    b.LowPass(1800.0f);
    b.HighPass(120.0f);
    b.Normalize(0.6f);
    out.push_back(Sound{"crash_slide.wav", std::move(b), true});
  }

  // Jump pad: a springy "boing".
  {
    Buffer b;
    Note n = Sweep(Wave::Sine, 180.0f, 720.0f, 0.3f, 0.7f, {0.003f, 0.05f, 0.8f, 0.1f, 2.0f});
    n.vibratoHz = 14.0f;
    n.vibratoDepth = 0.8f;
    b.Add(n, 0.0f);
    n.wave = Wave::Triangle;
    n.hz *= 2.0f;
    n.endHz *= 2.0f;
    n.amplitude = 0.2f;
    b.Add(n, 0.0f);
    out.push_back(Finish("jump_pad.wav", std::move(b)));
  }

  // Key: a small metallic jingle.
  {
    Buffer b;
    const float jingle[] = {2637.0f, 3136.0f, 2793.0f, 3520.0f};
    for (int i = 0; i < 4; ++i) AddBell(b, jingle[i], 0.045f * static_cast<float>(i), 0.25f, 0.25f);
    b.Add(NoiseBurst(11000.0f, 0.15f, 0.06f, 25.0f), 0.0f, 5);
    b.Reverb(0.3f, 0.2f);
    out.push_back(Finish("key.wav", std::move(b)));
  }

  // Collectible: a sparkling run upward with an echo.
  {
    Buffer b = Arpeggio({84, 88, 91, 95, 96}, 0.05f, Wave::Sine, 0.4f, 0.25f);
    AddBell(b, Midi(100), 0.25f, 0.3f, 0.15f);
    b.Echo(0.11f, 0.35f, 0.3f);
    out.push_back(Finish("collectible.wav", std::move(b)));
  }

  // Money bag kick: a soft thud with a leathery slap.
  {
    Buffer b;
    b.Add(Sweep(Wave::Sine, 130.0f, 55.0f, 0.16f, 0.9f, {0.002f, 0.04f, 0.5f, 0.06f, 10.0f}), 0.0f);
    b.Add(NoiseBurst(4000.0f, 0.06f, 0.35f, 40.0f), 0.0f, 3);
    b.LowPass(3000.0f);
    out.push_back(Finish("bag_kick.wav", std::move(b)));
  }

  // Slot machine: a ratchet that speeds up, a jackpot fanfare, a sad trombone.
  {
    Buffer b;
    float t = 0.0f, gap = 0.09f;
    for (int i = 0; i < 12; ++i) {
      b.Add(Pluck(Wave::Square, i % 2 ? 1568.0f : 1319.0f, 0.015f, 0.3f, 40.0f), t);
      t += gap;
      gap *= 0.88f;
    }
    b.LowPass(6000.0f);
    out.push_back(Finish("slot_trigger.wav", std::move(b)));
  }
  {
    Buffer b = Arpeggio({72, 76, 79, 84}, 0.08f, Wave::Square, 0.2f, 0.1f);
    for (float n : {72.0f, 76.0f, 79.0f, 84.0f}) b.Add(Pluck(Wave::Saw, Midi(n), 0.45f, 0.12f, 2.5f), 0.32f);
    for (int i = 0; i < 5; ++i) AddBell(b, Midi(96.0f + static_cast<float>(i % 2) * 4.0f), 0.34f + 0.07f * i, 0.2f, 0.1f);
    b.LowPass(6500.0f);
    b.Reverb(0.5f, 0.2f);
    out.push_back(Finish("slot_win.wav", std::move(b)));
  }
  {
    Buffer b;
    const float wah[] = {62.0f, 61.0f, 60.0f};
    for (int i = 0; i < 3; ++i) b.Add(Sweep(Wave::Saw, Midi(wah[i]), Midi(wah[i] - 0.3f), 0.18f, 0.45f), 0.22f * i);
    Note last = Sweep(Wave::Saw, Midi(59), Midi(57.5f), 0.45f, 0.45f);
    last.vibratoHz = 6.0f;
    last.vibratoDepth = 0.3f;
    b.Add(last, 0.66f);
    b.SweepLowPass(2500.0f, 500.0f);
    out.push_back(Finish("slot_lose.wav", std::move(b), 0.1f));
  }

  // Surfboard: a cracking whoosh.
  {
    Buffer b;
    b.Add(NoiseBurst(10000.0f, 0.3f, 0.6f, 9.0f), 0.0f, 17);
    b.SweepLowPass(6000.0f, 400.0f);
    b.Add(Sweep(Wave::Sine, 300.0f, 90.0f, 0.1f, 0.5f, {0.001f, 0.02f, 0.5f, 0.03f, 20.0f}), 0.0f);
    out.push_back(Finish("surfboard.wav", std::move(b)));
  }

  // Multiplier token: one clean "ding"; the game raises its pitch pickup by pickup.
  {
    Buffer b;
    AddBell(b, Midi(84), 0.0f, 0.35f, 0.5f);
    b.Add(Pluck(Wave::Sine, Midi(96), 0.2f, 0.2f, 10.0f), 0.0f);
    out.push_back(Finish("multiplier.wav", std::move(b)));
  }

  // Goal: a bright major chord swelling up under a shower of sparkles.
  {
    Buffer b;
    for (float n : {60.0f, 64.0f, 67.0f, 72.0f}) {
      Note chord = Pluck(Wave::Saw, Midi(n), 0.9f, 0.12f, 1.5f);
      chord.env.attack = 0.08f;
      b.Add(chord, 0.0f);
    }
    b.LowPass(4000.0f);
    for (int i = 0; i < 10; ++i) AddBell(b, Midi(88.0f + static_cast<float>((i * 5) % 12)), 0.05f + 0.07f * i, 0.2f, 0.1f);
    b.Reverb(0.6f, 0.25f);
    out.push_back(Finish("goal_enter.wav", std::move(b), 0.1f));
  }

  // Gold digger: a cheeky low "boop-boop" of a villain.
  {
    Buffer b;
    b.Add(Pluck(Wave::Square, Midi(50), 0.12f, 0.35f, 4.0f), 0.0f);
    b.Add(Sweep(Wave::Square, Midi(47), Midi(43), 0.22f, 0.35f), 0.16f);
    b.LowPass(1500.0f);
    out.push_back(Finish("gold_digger.wav", std::move(b)));
  }

  // Stocks: an invest "ka-ching", a rising win, a falling loss.
  {
    Buffer b;
    b.Add(NoiseBurst(8000.0f, 0.03f, 0.4f, 60.0f), 0.0f, 9);
    b.Add(Pluck(Wave::Square, 180.0f, 0.04f, 0.3f, 30.0f), 0.0f);
    AddBell(b, Midi(93), 0.08f, 0.45f, 0.4f);
    AddBell(b, Midi(100), 0.08f, 0.35f, 0.2f);
    b.Reverb(0.3f, 0.15f);
    out.push_back(Finish("stock_invest.wav", std::move(b)));
  }
  {
    Buffer b = Arpeggio({67, 72, 76, 79}, 0.09f, Wave::Triangle, 0.45f, 0.4f);
    AddBell(b, Midi(91), 0.27f, 0.5f, 0.2f);
    b.Reverb(0.4f, 0.2f);
    out.push_back(Finish("stock_win.wav", std::move(b)));
  }
  {
    Buffer b = Arpeggio({69, 65, 62, 57}, 0.12f, Wave::Triangle, 0.45f, 0.4f);
    b.SweepLowPass(4000.0f, 900.0f);
    b.Reverb(0.3f, 0.15f);
    out.push_back(Finish("stock_lose.wav", std::move(b)));
  }

  // Tax gate: an official stamp and a grumbling slide down.
  {
    Buffer b;
    b.Add(Sweep(Wave::Sine, 110.0f, 60.0f, 0.08f, 0.9f, {0.001f, 0.02f, 0.4f, 0.03f, 20.0f}), 0.0f);
    b.Add(NoiseBurst(5000.0f, 0.05f, 0.4f, 50.0f), 0.0f, 13);
    b.Add(Sweep(Wave::Saw, Midi(55), Midi(48), 0.3f, 0.3f), 0.12f);
    b.SweepLowPass(3000.0f, 700.0f);
    out.push_back(Finish("tax.wav", std::move(b)));
  }

  // Win vehicle reached: a whoosh up into a triumphant chord.
  {
    Buffer b;
    b.Add(NoiseBurst(9000.0f, 0.5f, 0.35f, 0.0f), 0.0f, 29);
    b.SweepLowPass(300.0f, 5000.0f);
    for (float n : {67.0f, 71.0f, 74.0f, 79.0f}) b.Add(Pluck(Wave::Square, Midi(n), 0.5f, 0.1f, 2.0f), 0.45f);
    AddBell(b, Midi(91), 0.45f, 0.5f, 0.2f);
    b.Reverb(0.5f, 0.2f);
    out.push_back(Finish("vehicle_reached.wav", std::move(b), 0.1f));
  }

  // Player death: a long wobbling fall.
  {
    Buffer b;
    Note n = Sweep(Wave::Saw, 440.0f, 70.0f, 0.9f, 0.45f, {0.005f, 0.05f, 0.9f, 0.15f, 0.5f});
    n.vibratoHz = 7.0f;
    n.vibratoDepth = 0.5f;
    b.Add(n, 0.0f);
    b.SweepLowPass(3500.0f, 400.0f);
    out.push_back(Finish("player_death.wav", std::move(b), 0.15f));
  }

  // Wheel peg: a short woody tick as a sector passes the needle.
  {
    Buffer b;
    b.Add(Pluck(Wave::Triangle, 2100.0f, 0.015f, 0.5f, 90.0f), 0.0f);
    b.Add(NoiseBurst(6000.0f, 0.012f, 0.3f, 200.0f), 0.0f, 37);
    b.LowPass(7000.0f);
    out.push_back(Finish("wheel_tick.wav", std::move(b), 0.005f));
  }

  // A prize won: a rising fanfare with bells on top.
  {
    Buffer b = Arpeggio({72, 76, 79, 84}, 0.07f, Wave::Square, 0.35f, 0.35f);
    b.LowPass(5000.0f);
    AddBell(b, Midi(96), 0.28f, 0.5f, 0.3f);
    AddBell(b, Midi(100), 0.36f, 0.4f, 0.2f);
    b.Reverb(0.4f, 0.2f);
    out.push_back(Finish("prize_win.wav", std::move(b), 0.1f));
  }

  // Cash counting up: a small shower of coins.
  {
    Buffer b;
    for (int i = 0; i < 6; ++i) AddBell(b, Midi(88.0f + static_cast<float>((i * 7) % 5)), 0.06f * i, 0.18f, 0.25f);
    b.Add(NoiseBurst(9000.0f, 0.03f, 0.15f, 80.0f), 0.0f, 41);
    b.Reverb(0.3f, 0.12f);
    out.push_back(Finish("cash_count.wav", std::move(b), 0.05f));
  }

  // Interface click: short and soft.
  {
    Buffer b;
    b.Add(Pluck(Wave::Sine, 1400.0f, 0.02f, 0.6f, 60.0f), 0.0f);
    b.Add(NoiseBurst(12000.0f, 0.01f, 0.15f, 150.0f), 0.0f, 31);
    out.push_back(Finish("ui_click.wav", std::move(b), 0.005f));
  }
  return out;
}

}  // namespace sfx
