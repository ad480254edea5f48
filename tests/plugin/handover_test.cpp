// The hand-over of new impulse responses as a musician meets it: automation
// reaches the sound, a swap never cuts the ringing tail or clicks, a loaded
// project and a bounce use the right response from the first sample, a
// failed computation is retried, silence costs nothing.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <chrono>
#include <cmath>
#include <numbers>
#include <thread>

#include "engine/default_setup.h"
#include "plugin/factory_presets.h"
#include "plugin/ir_inputs.h"
#include "plugin/olvenna.h"
#include "plugin_host.h"
#include "support/alloc_counter.h"
#include "support/sanitizer_build.h"
#include "support/synthesised_ir.h"

using namespace olvenna;
using test::Poll;
using test::RunCalls;
using test::StereoSignal;

namespace {

StereoSignal Zeros(size_t n) { return {std::vector<double>(n), std::vector<double>(n)}; }

// The plug-in's values as a ParamValues array.
ParamValues ValuesOf(const Olvenna& plug) {
  ParamValues v{};
  for (int i = 0; i < kParamCount; ++i) v[size_t(i)] = plug.GetParam(i)->Value();
  return v;
}

// After anything still ringing has died away, an impulse brings back the
// response synthesised for the plug-in's current values.
void ExpectPlaysItsValues(Olvenna& plug, int rate, int block) {
  const auto ir = test::SynthesisedIr(ValuesOf(plug), rate, block);
  ASSERT_EQ(plug.ActiveIrLength(), int(ir.size()));
  RunCalls(plug, Zeros(ir.size() * 2 + size_t(4 * block)), {block});
  test::ExpectImpulseGives(plug, ValuesOf(plug));
}

double BlockRms(const std::vector<double>& x, size_t from, size_t n) {
  double e = 0.0;
  for (size_t i = from; i < from + n; ++i) e += x[i] * x[i];
  return std::sqrt(e / double(n));
}

double LargestStep(const std::vector<double>& x, size_t from, size_t to) {
  double m = 0.0;
  for (size_t i = from + 1; i < to; ++i) m = std::max(m, std::fabs(x[i] - x[i - 1]));
  return m;
}

// A tone of 440 Hz on the left and 330 Hz on the right for `burst` frames.
StereoSignal SineBurst(size_t n, size_t burst, int rate) {
  StereoSignal s = Zeros(n);
  for (size_t i = 0; i < burst; ++i) {
    s.left[i] = 0.5 * std::sin(2.0 * std::numbers::pi * 440.0 * double(i) / rate);
    s.right[i] = 0.5 * std::sin(2.0 * std::numbers::pi * 330.0 * double(i) / rate);
  }
  return s;
}

}  // namespace

// "Time Stretch" ramped at block rate in real time: results are swapped in
// while the ramp runs, and once it stops the response in use is the one for
// the final value.
TEST(Handover, AutomationReachesTheSoundInRealTime) {
  if (test::BuiltWithSanitizer()) {
    GTEST_SKIP() << "paced by the clock, which a sanitizer's slowdown would turn into a different test";
  }
  constexpr int kRate = 44100, kBlock = 512;
  Olvenna plug;
  plug.PrepareToProcess(kRate, kBlock);
  const auto period = std::chrono::microseconds(1000000LL * kBlock / kRate);
  const int blocks = 3 * kRate / kBlock;  // three seconds
  StereoSignal in = Zeros(kBlock);
  auto next = std::chrono::steady_clock::now();
  for (int b = 0; b < blocks; ++b) {
    plug.SetParameterValue(kTimeStretch, 1.0 - 0.5 * double(b) / blocks);
    RunCalls(plug, in, {kBlock});
    next += period;
    std::this_thread::sleep_until(next);
  }
  EXPECT_GE(plug.IrSwaps(), 2) << "the sound must follow the ramp";
  for (int b = 0; b < 400; ++b) {
    plug.WaitForIrWorker();
    if (!plug.IrDirty() && !plug.BackReady()) break;
    RunCalls(plug, in, {kBlock});
  }
  EXPECT_FALSE(plug.IrDirty());
  ExpectPlaysItsValues(plug, kRate, kBlock);
}

// Plays `in` through a plug-in set up with "High Decay" at `first`; at each
// change (an input frame and a new "High Decay") the change is launched and
// finished before the next call, whose block swaps it in or starts the fade
// that precedes the swap.
StereoSignal PlayWithChanges(const StereoSignal& in, int rate, int block, double first,
                             const std::vector<std::pair<size_t, double>>& changes, int& swaps) {
  Olvenna plug;
  plug.SetParameterValue(kHighDecay, first);
  plug.PrepareToProcess(rate, block);
  StereoSignal out = Zeros(0);
  size_t pos = 0;
  auto playTo = [&](size_t end) {
    const StereoSignal part{{in.left.begin() + long(pos), in.left.begin() + long(end)},
                            {in.right.begin() + long(pos), in.right.begin() + long(end)}};
    const StereoSignal o = RunCalls(plug, part, {block});
    out.left.insert(out.left.end(), o.left.begin(), o.left.end());
    out.right.insert(out.right.end(), o.right.begin(), o.right.end());
    pos = end;
  };
  for (const auto& [at, highDecay] : changes) {
    playTo(at);
    plug.SetParameterValue(kHighDecay, highDecay);
    Poll(plug);  // launches
    plug.WaitForIrWorker();
  }
  playTo(in.size());
  swaps = plug.IrSwaps();
  return out;
}

// A shaping change while a sine burst's tail rings: on both channels the
// tail keeps decaying (never 6 dB below what either response alone would
// give) and the swap adds no step larger than the signal's own.
TEST(Handover, SwapNeitherCutsTheTailNorClicks) {
  constexpr int kRate = 48000, kBlock = 256;
  const size_t n = size_t(kRate) * 3, burst = size_t(kRate) / 2;
  const StereoSignal in = SineBurst(n, burst, kRate);
  const size_t changeAt = burst + size_t(kRate) / 10;  // 0.1 s into the tail

  int swaps = 0;
  const StereoSignal a = PlayWithChanges(in, kRate, kBlock, 120, {}, swaps);
  const StereoSignal b = PlayWithChanges(in, kRate, kBlock, 121, {}, swaps);
  const StereoSignal swapped = PlayWithChanges(in, kRate, kBlock, 120, {{changeAt, 121}}, swaps);
  EXPECT_EQ(swaps, 1);
  for (const bool left : {true, false}) {
    SCOPED_TRACE(left ? "left" : "right");
    const auto& ya = left ? a.left : a.right;
    const auto& yb = left ? b.left : b.right;
    const auto& y = left ? swapped.left : swapped.right;
    for (size_t from = changeAt; from + kBlock <= changeAt + size_t(kRate); from += kBlock) {
      const double expected = std::min(BlockRms(ya, from, kBlock), BlockRms(yb, from, kBlock));
      ASSERT_GE(BlockRms(y, from, kBlock), 0.5 * expected) << "block at " << from;
    }
    EXPECT_LE(LargestStep(y, changeAt - kBlock, changeAt + 4 * kBlock), LargestStep(ya, 0, n));
  }
}

// A second result ready while the pair swapped out by the first still
// rings: that pair fades out before the swap, without a click. The tail is
// low-passed by a fast high decay, so its own steps are small next to its
// level, and a cut would stand out. Both channels.
TEST(Handover, PairStillRingingFadesOutWithoutAClick) {
  constexpr int kRate = 48000, kBlock = 256;
  const size_t n = size_t(kRate) * 2, burst = size_t(kRate) / 2;
  const StereoSignal in = SineBurst(n, burst, kRate);
  const size_t firstAt = burst + size_t(kRate) / 10, secondAt = firstAt + 2 * kBlock;

  int swaps = 0;
  const StereoSignal plain = PlayWithChanges(in, kRate, kBlock, 600, {}, swaps);
  const StereoSignal faded = PlayWithChanges(in, kRate, kBlock, 600, {{firstAt, 601}, {secondAt, 602}}, swaps);
  EXPECT_EQ(swaps, 2);
  const size_t to = secondAt + size_t(kRate) / 10;
  for (const bool left : {true, false}) {
    SCOPED_TRACE(left ? "left" : "right");
    const auto& own = left ? plain.left : plain.right;
    const auto& y = left ? faded.left : faded.right;
    const double ownStep = LargestStep(own, firstAt - kBlock, to);
    double level = 0.0;
    for (size_t i = firstAt; i < to; ++i) level = std::max(level, std::fabs(own[i]));
    ASSERT_GT(level, 10 * ownStep) << "the tail must be smooth for a cut to show";
    EXPECT_LE(LargestStep(y, firstAt - kBlock, to), ownStep);
  }
}

// A set-up that keeps rate and block forgets every sound, also the tail of
// the response swapped out a moment before, which would otherwise ring on:
// silence in gives exact zeros out from the first block.
TEST(Handover, SetUpForgetsTheTailStillRinging) {
  constexpr int kRate = 48000, kBlock = 256;
  Olvenna plug;
  plug.PrepareToProcess(kRate, kBlock);
  RunCalls(plug, SineBurst(size_t(kRate) / 4, size_t(kRate) / 4, kRate), {kBlock});
  plug.SetParameterValue(kHighDecay, 200);
  Poll(plug);  // launches
  plug.WaitForIrWorker();
  RunCalls(plug, Zeros(kBlock), {kBlock});  // swaps: the old response rings out
  ASSERT_EQ(plug.IrSwaps(), 1);
  plug.PrepareToProcess(kRate, kBlock);
  const StereoSignal out = RunCalls(plug, Zeros(size_t(16 * kBlock)), {kBlock});
  for (size_t i = 0; i < out.left.size(); ++i) {
    ASSERT_EQ(out.left[i], 0.0) << i;
    ASSERT_EQ(out.right[i], 0.0) << i;
  }
}

// A project's state (or preset) restored before processing starts is heard
// from the first block, whether the set-up keeps or changes the rate and
// block size, and whether it comes before the set-up or before activation.
TEST(Handover, RestoredStateSoundsFromTheFirstBlock) {
  struct Case {
    const char* name;
    int rate, block;
    bool restoreAfterSetup;  // then activation settles it
  };
  const Case cases[] = {{"same set-up as construction", kDefaultSampleRate, kDefaultBlockSize, false},
                        {"new set-up", 48000, 256, false},
                        {"restored between set-up and activation", kDefaultSampleRate, kDefaultBlockSize, true}};
  Olvenna hall;
  hall.RestorePreset(FindFactoryPreset("Hall"));
  std::vector<uint8_t> state;
  hall.SerializeState(state);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Olvenna plug;
    if (!c.restoreAfterSetup) plug.UnserializeState(state.data(), state.size());
    plug.PrepareToProcess(c.rate, c.block);
    if (c.restoreAfterSetup) plug.UnserializeState(state.data(), state.size());
    plug.Activate(true);
    // Nothing is computed after the set-up and the activation (the worker
    // may have begun the restored values before them on a slow machine).
    const int started = plug.IrComputationsStarted();
    test::ExpectImpulseGives(plug, ValuesOf(plug), size_t(8 * c.block));
    EXPECT_EQ(plug.IrComputationsStarted(), started);
  }
}

// Offline, a change is computed before the next block: two bounces of the
// same automation are identical sample for sample, also when the host's
// thread pauses after each change for longer than an idle host's launch
// waits (a host writing its file, or one descheduled on a loaded machine).
TEST(Handover, OfflineBouncesAreIdentical) {
  auto bounce = [](bool pauses) {
    Olvenna plug;
    plug.SetOfflineRendering(true);
    plug.PrepareToProcess(48000, 256);
    const StereoSignal in = SineBurst(48000, 12000, 48000);
    StereoSignal out = Zeros(0);
    for (size_t pos = 0; pos + 256 <= in.size(); pos += 256) {  // whole blocks only: no read past the end
      if (pos == 2560) plug.SetParameterValue(kHighDecay, 300);
      if (pos == 7680) plug.SetParameterValue(kTimeStretch, 0.6);
      if (pos == 7936) plug.SetParameterValue(kLowDecay, 30);  // while the previous pair still rings
      if (pauses && (pos == 2560 || pos == 7680 || pos == 7936))
        std::this_thread::sleep_for(2 * IrHandover::kIdleLaunchDelay);
      StereoSignal slice{{in.left.begin() + long(pos), in.left.begin() + long(pos) + 256},
                         {in.right.begin() + long(pos), in.right.begin() + long(pos) + 256}};
      const StereoSignal o = RunCalls(plug, slice, {256});
      out.left.insert(out.left.end(), o.left.begin(), o.left.end());
      out.right.insert(out.right.end(), o.right.begin(), o.right.end());
    }
    EXPECT_EQ(plug.IrSwaps(), 3);
    EXPECT_EQ(plug.IrComputationsStarted(), 0);
    return out;
  };
  const StereoSignal first = bounce(false), second = bounce(true);
  EXPECT_EQ(first.left, second.left);
  EXPECT_EQ(first.right, second.right);
}

// A computation that runs out of memory is tried again after about a
// second of audio, not at once and not never.
TEST(Handover, FailedComputationIsRetriedAfterABackOff) {
  if (!test::AllocationCountingAvailable()) GTEST_SKIP() << "sanitizer build";
  constexpr int kRate = 44100, kBlock = 512;
  Olvenna plug;
  plug.SetParameterValue(kRefl0, -0.6);  // new room tables, several MB
  test::FailAllocationsAbove(4u << 20);
  Poll(plug);
  plug.WaitForIrWorker();
  test::FailAllocationsAbove(SIZE_MAX);
  EXPECT_EQ(plug.IrComputationsStarted(), 1);
  const StereoSignal second = Zeros(size_t(kRate) * 9 / 10);
  RunCalls(plug, second, {kBlock});  // 0.9 s: still backing off
  plug.WaitForIrWorker();
  EXPECT_EQ(plug.IrComputationsStarted(), 1);
  RunCalls(plug, Zeros(size_t(kRate) / 5), {kBlock});
  plug.WaitForIrWorker();
  EXPECT_EQ(plug.IrComputationsStarted(), 2);
  RunCalls(plug, Zeros(size_t(4 * kBlock)), {kBlock});
  ExpectPlaysItsValues(plug, kRate, kBlock);
}

// Once the input has been silent longer than anything can ring, the output
// is reported silent; the next sound comes back exactly, without a lost
// sample, as from a plug-in that never went quiet.
TEST(Handover, SilenceIsSkippedAndSoundResumesExactly) {
  constexpr int kRate = 44100, kBlock = 512;
  const StereoSignal burst = SineBurst(size_t(kRate) / 4, size_t(kRate) / 8, kRate);
  Olvenna quiet, fresh;
  for (Olvenna* p : {&quiet, &fresh}) p->PrepareToProcess(kRate, kBlock);
  RunCalls(quiet, burst, {kBlock});
  const size_t silence = size_t(quiet.ActiveIrLength()) + size_t(kRate);
  RunCalls(quiet, Zeros(silence), {kBlock});
  EXPECT_TRUE(quiet.LastOutputSilent());
  // The same position inside the block for both, in odd-sized calls.
  RunCalls(fresh, Zeros((burst.size() + silence) % kBlock), {kBlock});
  const StereoSignal a = RunCalls(quiet, burst, {100});
  const StereoSignal b = RunCalls(fresh, burst, {100});
  EXPECT_FALSE(quiet.LastOutputSilent());
  double peakL = 0.0, peakR = 0.0;
  for (size_t i = 0; i < a.size(); ++i) {
    ASSERT_NEAR(a.left[i], b.left[i], 1e-5) << i;
    ASSERT_NEAR(a.right[i], b.right[i], 1e-5) << i;
    peakL = std::max(peakL, std::fabs(a.left[i]));
    peakR = std::max(peakR, std::fabs(a.right[i]));
  }
  EXPECT_GT(peakL, 0.01);
  EXPECT_GT(peakR, 0.01);
}

// A display that counts what the plug-in shows it, and logs it in order:
// "C" for "Computing", "R" for "Ready", "U<n>" for a response of n samples.
// With the gate closed, a response being shown waits inside the display.
class RecordingDisplay final : public IrDisplaySink {
 public:
  bool IsComputing() const override { return mComputing; }
  void SetComputing(bool computing) override {
    mComputing = computing;
    Log(computing ? "C" : "R");
  }
  void UpdateImpulseResponse(int, const AlignedVector<float>& ir) override {
    mInside = true;
    if (!WaitFor([&] { return !mGateClosed; })) ADD_FAILURE() << "the gate stayed closed";
    mInside = false;
    Log("U" + std::to_string(ir.size()));
    ++mUpdates;
  }
  int Updates() const { return mUpdates; }
  bool Inside() const { return mInside; }
  void CloseGate() { mGateClosed = true; }
  void OpenGate() { mGateClosed = false; }
  std::vector<std::string> Events() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mEvents;
  }
  // Waits (up to a minute) until `done` holds.
  template <typename Done>
  static bool WaitFor(Done&& done) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
      if (std::chrono::steady_clock::now() > limit) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }

 private:
  void Log(std::string event) {
    std::lock_guard<std::mutex> lock(mMutex);
    mEvents.push_back(std::move(event));
  }
  std::atomic<bool> mComputing{false}, mGateClosed{false}, mInside{false};
  std::atomic<int> mUpdates{0};
  mutable std::mutex mMutex;
  std::vector<std::string> mEvents;
};

// An impulse in the first call after a pause brings back the response
// synthesised for the plug-in's values.
void ExpectFirstCallPlaysItsValues(Olvenna& plug) {
  test::ExpectImpulseGives(plug, ValuesOf(plug));
  EXPECT_EQ(plug.ActiveIrLength(),
            int(test::SynthesisedIr(ValuesOf(plug), plug.InternalSampleRate(), plug.InternalBlockSize()).size()));
}

struct IdleChange {
  const char* name;
  std::function<void(Olvenna&)> apply;
};

std::vector<IdleChange> IdleChanges() {
  std::vector<uint8_t> state;
  {
    Olvenna other;
    other.SetParameterValue(kTimeStretch, 0.5);
    other.SetParameterValue(kHighDecay, 300);
    other.SetParameterValue(RoomEnableIndex(2), 0);
    other.SerializeState(state);
  }
  return {
      {"a knob (or the host's setParamNormalized)", [](Olvenna& p) { p.SetParameterFromGUI(kHighDecay, 0.4); }},
      {"a preset", [](Olvenna& p) { p.RestorePreset(FindFactoryPreset("Plate-small")); }},
      {"a restored state", [state](Olvenna& p) { p.UnserializeState(state.data(), state.size()); }},
  };
}

// A host that stops calling process (transport stopped, silent track
// suspended) while the user changes something: the worker computes it
// within the computation's time, once, and shows it; the next process call
// swaps it in and plays it exactly.
TEST(Handover, ChangeIsComputedWhileTheHostDoesNotProcess) {
  constexpr int kRate = 48000, kBlock = 256;
  for (const IdleChange& c : IdleChanges()) {
    SCOPED_TRACE(c.name);
    RecordingDisplay display;
    Olvenna plug;
    plug.SetDisplay(&display);
    plug.PrepareToProcess(kRate, kBlock);
    plug.Activate(true);
    RunCalls(plug, Zeros(4096), {kBlock});  // played, then stopped
    const int shown = display.Updates();
    c.apply(plug);
    // The display says "Ready" at the end of the job, a moment before the
    // result is handed over for its swap: both are waited for.
    ASSERT_TRUE(RecordingDisplay::WaitFor(
        [&] { return display.Updates() > shown && !display.IsComputing() && plug.BackReady(); }));
    EXPECT_EQ(plug.IrComputationsStarted(), 1);
    ExpectFirstCallPlaysItsValues(plug);
    EXPECT_EQ(plug.IrComputationsStarted(), 1) << "computed once";
    EXPECT_EQ(display.Updates(), shown + 1);
    plug.SetDisplay(nullptr);
  }
}

// Changes between setActive(false) and setActive(true) are computed by the
// worker meanwhile; activation takes that result, finished or still
// running, and computes nothing more.
TEST(Handover, ActivationUsesWhatTheWorkerComputedWhileInactive) {
  constexpr int kRate = 48000, kBlock = 256;
  for (const bool finished : {true, false}) {
    SCOPED_TRACE(finished ? "computation finished" : "computation running");
    RecordingDisplay display;
    Olvenna plug;
    plug.SetDisplay(&display);
    plug.PrepareToProcess(kRate, kBlock);
    plug.Activate(true);
    RunCalls(plug, Zeros(4096), {kBlock});
    plug.Activate(false);
    const int shown = display.Updates();
    plug.RestorePreset(FindFactoryPreset("Hall"));
    if (finished)
      ASSERT_TRUE(RecordingDisplay::WaitFor([&] { return plug.BackReady(); }));
    else
      ASSERT_TRUE(RecordingDisplay::WaitFor([&] { return plug.IrComputationsStarted() == 1; }));
    plug.Activate(true);
    EXPECT_FALSE(plug.BackReady());  // in use
    EXPECT_EQ(display.Updates(), shown + 1) << "one computation, the worker's";
    EXPECT_EQ(plug.IrComputationsStarted(), 1);
    ExpectFirstCallPlaysItsValues(plug);
    EXPECT_EQ(plug.IrComputationsStarted(), 1);
    plug.SetDisplay(nullptr);
  }
}

// The editor opened while a computation runs that began without it: it
// comes to show that computation's result beside "Ready" ("Ready" never
// beside an older response once "Computing" was shown), and the sound is
// that response.
TEST(Handover, DisplayAttachedWhileComputingShowsTheResult) {
  constexpr int kRate = 48000, kBlock = 256;
  Olvenna plug;
  plug.PrepareToProcess(kRate, kBlock);
  // A long response (tens of seconds): its computation runs for a while.
  for (int k = 0; k < kRoomCount; ++k) plug.SetParameterValue(RoomEnableIndex(k), 1);
  plug.SetParameterValue(kTimeStretch, 4.0);
  plug.SetParameterValue(kHighDecay, 0.0);
  plug.SetParameterValue(kLowDecay, 0.0);
  Poll(plug);  // launches
  RecordingDisplay display;
  plug.SetDisplay(&display);
  const std::string result = "U" + std::to_string(test::SynthesisedIr(ValuesOf(plug), kRate, kBlock).size());
  ASSERT_TRUE(RecordingDisplay::WaitFor([&] {
    const std::vector<std::string> events = display.Events();
    return !events.empty() && events.back() == result && !display.IsComputing();
  }));
  plug.WaitForIrWorker();
  const std::vector<std::string> events = display.Events();
  EXPECT_EQ(events.back(), result);
  const auto computing = std::find(events.begin(), events.end(), "C");
  const auto shown = std::find(computing, events.end(), result);
  EXPECT_EQ(std::find(computing, shown, "R"), shown) << "Ready beside an older response";
  EXPECT_FALSE(display.IsComputing());
  Poll(plug);  // swaps it in
  EXPECT_EQ(plug.IrComputationsStarted(), 1);
  test::ExpectImpulseGives(plug, ValuesOf(plug), size_t(kRate));
  plug.SetDisplay(nullptr);
}

// "Ready" stands only beside the response the controls produce: a change
// made while a computation runs keeps "Computing" up when that computation
// ends, until the one for the new value is shown.
TEST(Handover, ReadyOnlyBesideTheResponseOfTheControls) {
  constexpr int kRate = 48000, kBlock = 256;
  ParamValues first = DefaultParamValues(), second = DefaultParamValues();
  first[kHighDecay] = 200;
  second[kHighDecay] = 300;
  const std::string firstShown = "U" + std::to_string(test::SynthesisedIr(first, kRate, kBlock).size());
  const std::string secondShown = "U" + std::to_string(test::SynthesisedIr(second, kRate, kBlock).size());
  ASSERT_NE(firstShown, secondShown);
  RecordingDisplay display;
  Olvenna plug;
  plug.PrepareToProcess(kRate, kBlock);
  plug.SetDisplay(&display);
  display.CloseGate();
  plug.SetParameterValue(kHighDecay, 200);
  ASSERT_TRUE(RecordingDisplay::WaitFor([&] { return display.Inside(); }));  // the first result is being shown
  EXPECT_TRUE(display.IsComputing());
  plug.SetParameterValue(kHighDecay, 300);
  display.OpenGate();
  ASSERT_TRUE(RecordingDisplay::WaitFor([&] { return display.Updates() == 3 && !display.IsComputing(); }));
  const std::vector<std::string> events = display.Events();
  const auto a = std::find(events.begin(), events.end(), firstShown);
  const auto b = std::find(events.begin(), events.end(), secondShown);
  ASSERT_NE(a, events.end());
  ASSERT_NE(b, events.end());
  EXPECT_LT(a, b);
  EXPECT_EQ(std::find(a, b, "R"), b) << "Ready beside a response the controls no longer produce";
  EXPECT_EQ(events.back(), "R");
  EXPECT_NE(std::find(events.begin(), a, "C"), a) << "Computing shown while the first one ran";
  plug.SetDisplay(nullptr);
}

// Detaching the display is final: it waits for a computation or chore that
// may still use the display, so that neither the audio thread (which keeps
// launching meanwhile) nor the worker reaches it afterwards.
TEST(Handover, DetachedDisplayGetsNoFurtherCall) {
  struct BlockingDisplay final : IrDisplaySink {
    std::atomic<bool> armed{false}, release{false}, entered{false};
    std::atomic<int> calls{0};
    bool IsComputing() const override { return false; }
    void SetComputing(bool computing) override {
      ++calls;
      if (!armed) return;
      entered = entered || computing;
      if (computing && !RecordingDisplay::WaitFor([&] { return release.load(); }))
        ADD_FAILURE() << "the display was never released";
    }
    void UpdateImpulseResponse(int, const AlignedVector<float>&) override { ++calls; }
  } display;
  Olvenna plug;
  // Attached before it blocks: with no response yet, the worker's chores
  // may show "Computing" at any moment, and attaching waits for them.
  plug.SetDisplay(&display);
  display.armed = true;
  plug.SetParameterValue(kHighDecay, 200);
  Poll(plug);  // the worker shows "Computing" and blocks inside the display
  if (!RecordingDisplay::WaitFor([&] { return display.entered.load(); })) {
    display.release = true;
    FAIL() << "the worker never showed \"Computing\"";
  }

  // A newer change is pending when the editor detaches the display.
  plug.SetParameterValue(kHighDecay, 300);
  std::atomic<bool> detached{false};
  std::thread editor([&] {
    plug.SetDisplay(nullptr);
    detached = true;
  });
  std::thread audio([&] {  // would launch with the old display
    for (int i = 0; i < 20; ++i) {
      Poll(plug);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(detached);  // waits for the worker
  display.release = true;
  editor.join();
  audio.join();
  const int atDetach = display.calls;
  for (int i = 0; i < 3; ++i) {
    plug.WaitForIrWorker();
    Poll(plug);
  }
  plug.WaitForIrWorker();
  EXPECT_EQ(display.calls, atDetach);
  EXPECT_GE(plug.IrComputationsStarted(), 2);
}
