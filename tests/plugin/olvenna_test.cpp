#include "plugin/olvenna.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <cmath>
#include <random>
#include <thread>

#include "engine/default_setup.h"
#include "plugin/factory_presets.h"
#include "plugin/ir_handover.h"
#include "plugin/ir_inputs.h"
#include "plugin_host.h"
#include "support/alloc_counter.h"
#include "support/synthesised_ir.h"

using namespace olvenna;
using test::Poll;
using test::RunCalls;
using test::StereoSignal;

namespace {

StereoSignal Noise(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(-0.5, 0.5);
  StereoSignal s{std::vector<double>(n), std::vector<double>(n)};
  for (size_t i = 0; i < n; ++i) {
    s.left[i] = u(rng);
    s.right[i] = u(rng);
  }
  return s;
}

void AllRoomsOff(Olvenna& plug) {
  for (int k = 0; k < kRoomCount; ++k) plug.SetParameterValue(RoomEnableIndex(k), 0);
}

int ThreadCount() {
  int n = 0;
  if (DIR* d = opendir("/proc/self/task")) {
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') ++n;
    closedir(d);
  }
  return n;
}

}  // namespace

// Creating an instance computes nothing (hosts create instances to scan
// them and to open projects, whose state and rate then arrive); it assumes
// the framework's default rate and block until set-up.
TEST(Olvenna, ConstructionComputesNothing) {
  Olvenna plug;
  EXPECT_EQ(plug.InternalSampleRate(), kDefaultSampleRate);
  EXPECT_EQ(plug.InternalBlockSize(), kDefaultBlockSize);
  EXPECT_EQ(plug.GetLatency(), 0);
  EXPECT_EQ(plug.ActiveIrLength(), 0);
  EXPECT_TRUE(plug.IrDirty());
  EXPECT_EQ(plug.IrComputationsStarted(), 0);
  EXPECT_EQ(plug.IrComputationsAtSetUp(), 0);
  // Nor while the host restores a project's state and has not set up yet:
  // the worker launches for an idle host only once a set-up has made a
  // first response (a response at the guessed rate would be thrown away).
  ASSERT_TRUE(plug.RestorePreset(FindFactoryPreset("Hall")));
  std::this_thread::sleep_for(4 * IrHandover::kIdleLaunchDelay);
  EXPECT_EQ(plug.IrComputationsStarted(), 0);
}

// Opening a project: state, set-up, activation. One computation, at the
// project's rate and block, and the reverb sounds from the first calls.
TEST(Olvenna, OpeningAProjectComputesOnce) {
  Olvenna plug;
  ASSERT_TRUE(plug.RestorePreset(FindFactoryPreset("Hall")));
  ASSERT_TRUE(plug.PrepareToProcess(48000, 256));
  plug.Activate(true);
  EXPECT_EQ(plug.IrComputationsAtSetUp(), 1);
  const ParamValues hall = FactoryPresetAt(FindFactoryPreset("Hall")).mValues;
  const auto ir = test::SynthesisedIr(hall, 48000, 256);
  EXPECT_EQ(plug.ActiveIrLength(), int(ir.size()));
  test::ExpectImpulseGives(plug, hall);
  EXPECT_EQ(plug.IrComputationsStarted(), 0);
}

// A host that processes without ever announcing a set-up breaks the
// contract, but gets silence, not a crash or the dry signal; the default
// set-up's response is computed meanwhile and plays once it is there.
TEST(Olvenna, ProcessingWithoutSetUpIsSilentUntilAResponseIsThere) {
  Olvenna plug;
  const StereoSignal first = RunCalls(plug, Noise(512 * 4, 5), {512});
  for (size_t i = 0; i < first.size(); ++i) ASSERT_EQ(first.left[i], 0.0) << i;
  EXPECT_TRUE(plug.LastOutputSilent());
  plug.WaitForIrWorker();
  Poll(plug);  // swaps it in
  test::ExpectImpulseGives(plug, DefaultParamValues());
}

// With no room the wet path is the dry signal: the output is the input in
// the same frame, for any pattern of call sizes (also beyond the block).
TEST(Olvenna, NoDelayForAnyCallPattern) {
  const std::vector<std::vector<int>> patterns = {{64}, {1}, {3}, {0, 5, 64, 17, 0, 200, 1, 63, 130}};
  for (const auto& pattern : patterns) {
    Olvenna plug;
    AllRoomsOff(plug);
    plug.PrepareToProcess(48000, 64);
    plug.CompletePendingIr();
    const StereoSignal in = Noise(1000, 7);
    const StereoSignal out = RunCalls(plug, in, pattern);
    for (size_t i = 0; i < in.size(); ++i) {
      ASSERT_NEAR(out.left[i], in.left[i], 1e-6) << "pattern[0]=" << pattern[0] << " i=" << i;
      ASSERT_NEAR(out.right[i], in.right[i], 1e-6) << "pattern[0]=" << pattern[0] << " i=" << i;
    }
  }
}

// The whole plug-in's response to a unit impulse is the synthesised IR from
// the impulse's own frame on (Mix 1, no delay, default output stage).
TEST(Olvenna, ImpulseResponseIsTheSynthesisedIr) {
  Olvenna plug;
  plug.PrepareToProcess(48000, 256);
  plug.CompletePendingIr();
  ASSERT_EQ(plug.GetLatency(), 0);
  test::ExpectImpulseGives(plug, DefaultParamValues());
}

TEST(Olvenna, NonShapingParametersNeverStartAComputation) {
  Olvenna plug;
  plug.PrepareToProcess(44100, 512);
  for (int index : {int(kTimeDelay), int(kPan), int(kStereoHaas), int(kMix), int(kGain), int(kStereoMidSide),
                    int(kStereoLrPhase), int(kRenderMode), int(kDummyVar), int(kFuturParam3)}) {
    const IParam* p = plug.GetParam(index);
    plug.SetParameterValue(index, p->GetMax());
    plug.SetParameterValue(index, p->GetMin());
  }
  // A disabled room's values are stored without a computation.
  plug.SetParameterValue(RoomSizeIndex(3), 5);
  plug.SetParameterValue(RoomReflIndex(4), -3);
  plug.SetParameterValue(kTimeStretch, 1.0);  // unchanged value
  plug.CompletePendingIr();
  EXPECT_EQ(plug.IrComputationsStarted(), 0);

  plug.SetParameterValue(RoomEnableIndex(3), 1);  // now room 3 counts, with its new size
  plug.CompletePendingIr();
  EXPECT_EQ(plug.IrComputationsStarted(), 1);
  ParamValues want = DefaultParamValues();
  want[size_t(RoomSizeIndex(3))] = 5;
  want[size_t(RoomReflIndex(4))] = -3;
  want[size_t(RoomEnableIndex(3))] = 1;
  for (int index : {int(kTimeDelay), int(kPan), int(kStereoHaas), int(kMix), int(kGain), int(kStereoMidSide),
                    int(kStereoLrPhase), int(kRenderMode), int(kDummyVar), int(kFuturParam3)})
    want[size_t(index)] = plug.GetParam(index)->GetMin();
  EXPECT_EQ(plug.ActiveIrLength(), int(test::SynthesisedIr(want, 44100, 512).size()));
}

// A change while a computation runs leads to exactly one more computation,
// with the newest values; the finished result is swapped in first, so the
// sound follows a change that keeps moving.
TEST(Olvenna, ChangeDuringComputationSwapsThenComputesOnceMore) {
  ParamValues first = DefaultParamValues(), last = DefaultParamValues();
  first[kTimeStretch] = 0.5;
  last[kTimeStretch] = 0.3;
  const int firstLength = int(test::SynthesisedIr(first, 44100, 512).size());
  const int lastLength = int(test::SynthesisedIr(last, 44100, 512).size());
  ASSERT_NE(firstLength, lastLength);
  // A host that keeps calling: no pause between the calls below as long as
  // the one after which the worker would launch by itself.
  Olvenna plug;
  plug.SetParameterValue(kTimeStretch, 0.5);
  Poll(plug);  // launches
  plug.SetParameterValue(kTimeStretch, 0.3);
  plug.WaitForIrWorker();
  Poll(plug);  // swaps the first result in, then launches the newest values
  EXPECT_EQ(plug.ActiveIrLength(), firstLength);
  plug.WaitForIrWorker();
  EXPECT_EQ(plug.IrComputationsStarted(), 2);
  // The pair swapped out still rings; the second result waits for its
  // short fade, which takes a few blocks of audio.
  for (int i = 0; i < 4; ++i) {
    plug.WaitForIrWorker();
    RunCalls(plug, Noise(512 * 2, 7), {512});
  }
  EXPECT_EQ(plug.IrComputationsStarted(), 2);
  EXPECT_EQ(plug.ActiveIrLength(), lastLength);
}

TEST(Olvenna, RestoreAndPresetRecallStartAtMostOneComputation) {
  Olvenna plug;
  ASSERT_TRUE(plug.RestorePreset(FindFactoryPreset("Hall")));
  plug.CompletePendingIr();
  EXPECT_EQ(plug.IrComputationsStarted(), 1);
  ASSERT_TRUE(plug.RestorePreset(FindFactoryPreset("Hall")));  // same values again
  plug.CompletePendingIr();
  EXPECT_EQ(plug.IrComputationsStarted(), 1);

  std::vector<uint8_t> state;
  Olvenna other;
  other.SetParameterValue(kHighDecay, 300);
  other.SetParameterValue(kTimeLinearity, 0.5);
  other.SetParameterValue(RoomEnableIndex(4), 1);
  other.SerializeState(state);
  state.resize(368);  // no bypass flag: reported as failure, values applied
  EXPECT_FALSE(plug.UnserializeState(state.data(), state.size()));
  plug.CompletePendingIr();
  EXPECT_EQ(plug.IrComputationsStarted(), 2);
  EXPECT_EQ(plug.GetParam(kHighDecay)->Value(), 300);
}

// Preset recall edge cases: "Default" undoes edits, "Echo" keeps the stored
// values of its switched-off rooms.
TEST(Olvenna, PresetRecall) {
  Olvenna plug;
  plug.SetParameterValue(kGain, 12);
  plug.SetParameterValue(RoomSizeIndex(1), 3);
  ASSERT_TRUE(plug.RestorePreset(0));
  for (int i = 0; i < kParamCount; ++i) EXPECT_EQ(plug.GetParam(i)->Value(), ParamInfo(i).mDefault) << i;

  ASSERT_TRUE(plug.RestorePreset(FindFactoryPreset("Echo")));
  for (int k = 1; k < kRoomCount; ++k) EXPECT_EQ(plug.GetParam(RoomEnableIndex(k))->Value(), 0.0);
  EXPECT_EQ(plug.GetParam(RoomSizeIndex(1))->Value(), 11);
  EXPECT_EQ(plug.GetParam(RoomDepthIndex(3))->Value(), 14);
  EXPECT_EQ(plug.GetParam(RoomReflIndex(4))->Value(), -0.5);
  ASSERT_TRUE(plug.RestorePreset(FindFactoryPreset("Plate-bright")));
  EXPECT_EQ(plug.GetParam(kHighDecay)->Value(), 0.0);
  EXPECT_FALSE(plug.RestorePreset(28));
}

// A new block size while a computation runs: the reset waits for it, computes
// the current values synchronously, and the late worker result never sounds.
TEST(Olvenna, ResetWithNewBlockSizeWaitsAndRecomputes) {
  Olvenna plug;
  plug.SetParameterValue(kTimeStretch, 0.5);
  Poll(plug);  // launches with stretch 0.5
  plug.SetParameterValue(kTimeStretch, 0.3);
  plug.PrepareToProcess(48000, 128);
  ParamValues want = DefaultParamValues();
  want[kTimeStretch] = 0.3;
  const int length = int(test::SynthesisedIr(want, 48000, 128).size());
  EXPECT_EQ(plug.ActiveIrLength(), length);
  EXPECT_FALSE(plug.IrDirty());
  EXPECT_FALSE(plug.BackReady());
  const int started = plug.IrComputationsStarted();
  plug.CompletePendingIr();
  EXPECT_EQ(plug.IrComputationsStarted(), started);
  EXPECT_EQ(plug.ActiveIrLength(), length);
  EXPECT_EQ(plug.GetLatency(), 0);

  // The same set-up again keeps the response and computes nothing.
  plug.PrepareToProcess(48000, 128);
  plug.CompletePendingIr();
  EXPECT_EQ(plug.IrComputationsStarted(), started);
}

// The reverb of the first blocks after set-up is not cut: the response the
// reset computed is used from the first callback on.
TEST(Olvenna, FirstBlocksAfterSetupAreExact) {
  Olvenna plug;
  plug.SetParameterValue(kHighDecay, 200);
  plug.PrepareToProcess(48000, 256);
  // (On a slow machine the worker may have begun the change for the old
  // set-up first; the reset waited for it.)
  const int started = plug.IrComputationsStarted();
  ParamValues want = DefaultParamValues();
  want[kHighDecay] = 200;
  test::ExpectImpulseGives(plug, want);
  plug.WaitForIrWorker();
  EXPECT_EQ(plug.IrComputationsStarted(), started);
}

// The audio callback allocates nothing and starts no thread, also in the
// calls that launch a computation and swap its result in.
TEST(Olvenna, ProcessDoesNotAllocateOrStartThreads) {
  if (!test::AllocationCountingAvailable()) GTEST_SKIP() << "sanitizer build";
  Olvenna plug;
  plug.PrepareToProcess(48000, 64);
  const StereoSignal in = Noise(64 * 4, 3);
  std::vector<double> ol(64), orr(64), il(64), irr(64);
  double* ins[2] = {il.data(), irr.data()};
  double* outs[2] = {ol.data(), orr.data()};
  plug.SetParameterValue(kHighDecay, 300);
  const int threads = ThreadCount();
  size_t allocations = 0;
  for (int round = 0; round < 40; ++round) {
    {
      test::AllocationScope scope;
      for (int c = 0; c < 4; ++c) plug.ProcessBlock(ins, outs, c == 3 ? 64 : 17);
      allocations += scope.Count();
    }
    if (round == 5) plug.WaitForIrWorker();
  }
  EXPECT_EQ(allocations, 0u);
  EXPECT_EQ(ThreadCount(), threads);
  EXPECT_EQ(plug.IrComputationsStarted(), 1);
  EXPECT_FALSE(plug.BackReady());  // swapped in during the counted calls
}

// Destroying the plug-in while a computation runs waits for it.
TEST(Olvenna, DestroyWhileComputing) {
  for (int i = 0; i < 3; ++i) {
    Olvenna plug;
    plug.SetParameterValue(kTimeStretch, 2.0);
    Poll(plug);
  }
}

// A computation that runs out of memory leaves the response in use sounding
// and the plug-in working; the next change computes normally.
TEST(Olvenna, FailedComputationKeepsTheCurrentResponse) {
  if (!test::AllocationCountingAvailable()) GTEST_SKIP() << "sanitizer build";
  Olvenna plug;
  plug.PrepareToProcess(44100, 512);
  const int before = plug.ActiveIrLength();
  plug.SetParameterValue(kRefl0, -0.6);  // new room tables, several MB
  test::FailAllocationsAbove(4u << 20);
  Poll(plug);
  plug.WaitForIrWorker();
  test::FailAllocationsAbove(SIZE_MAX);
  plug.CompletePendingIr();
  EXPECT_EQ(plug.IrComputationsStarted(), 1);
  EXPECT_EQ(plug.ActiveIrLength(), before);
  // (Shorter than the retry's back-off: the failed change is not tried
  // again meanwhile.)
  test::ExpectImpulseGives(plug, DefaultParamValues(), 4096);

  plug.SetParameterValue(kRefl0, -0.7);
  plug.CompletePendingIr();
  EXPECT_EQ(plug.IrComputationsStarted(), 2);
  ParamValues want = DefaultParamValues();
  want[kRefl0] = -0.7;
  EXPECT_EQ(plug.ActiveIrLength(), int(test::SynthesisedIr(want, 44100, 512).size()));
}
