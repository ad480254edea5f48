#pragma once
// A plug-in that records what the framework calls, for the framework tests.

#include <functional>
#include <new>
#include <string_view>
#include <vector>

#include "framework/iplug_base.h"

namespace olvenna::test {

inline IPlugConfig TestConfig(int params, int presets, std::string_view io = "1-1 2-2") {
  return {.mParamCount = params,
          .mChannelIO = io,
          .mPresetCount = presets,
          .mEffectName = "Tester",
          .mProductName = "Test product",
          .mManufacturer = "Test maker",
          .mVersion = 0x00010000,
          .mUniqueId = 0x7A4F6C76,
          .mManufacturerId = 0x5477,
          .mLatency = 0};
}

class RecordingPlug : public IPlugBase {
 public:
  explicit RecordingPlug(const IPlugConfig& config) : IPlugBase(config) {}

  std::vector<int> mHookCalls;        // HandleParamChange indices, in order
  std::vector<double> mHookValues;    // and the values they were given
  std::vector<int> mRefreshedParams;  // OnParamRefreshed indices
  int mResets = 0;
  int mProcessCalls = 0;
  int mRefreshAll = 0;
  int mLatencyChanges = 0;
  bool mThrowInReset = false;  // a reset that runs out of memory
  // Runs inside every hook, to look at the framework from there.
  std::function<void()> mInHook;

  // [audio-thread & processing] One process call without audio: the
  // callback applies what was published.
  void Apply() {
    double sample = 0.0;
    double* channels[2] = {&sample, &sample};
    ProcessBlock(channels, channels, 0);
  }

  void ClearRecords() {
    mHookCalls.clear();
    mHookValues.clear();
    mRefreshedParams.clear();
    mResets = mProcessCalls = mRefreshAll = mLatencyChanges = 0;
  }

 protected:
  void HandleReset() override {
    if (mThrowInReset) throw std::bad_alloc();
    ++mResets;
    if (mInHook) mInHook();
  }
  void HandleParamChange(int index, double value) override {
    mHookCalls.push_back(index);
    mHookValues.push_back(value);
    if (mInHook) mInHook();
  }
  void ProcessAudio(double** in, double** out, int nFrames) override {
    ++mProcessCalls;
    if (mInHook) mInHook();
    IPlugBase::ProcessAudio(in, out, nFrames);
  }
  void OnParamRefreshed(int index) override { mRefreshedParams.push_back(index); }
  void OnParamsRefreshed() override { ++mRefreshAll; }
  void OnLatencyChanged() override { ++mLatencyChanges; }
};

inline std::vector<int> Iota(int n) {
  std::vector<int> v(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) v[static_cast<std::size_t>(i)] = i;
  return v;
}

}  // namespace olvenna::test
