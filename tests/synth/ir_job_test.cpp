#include "synth/ir_job.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

using namespace olvenna;

namespace {

class RecordingDisplay : public IrDisplaySink {
 public:
  bool IsComputing() const override { return mComputing; }
  void SetComputing(bool c) override {
    mComputing = c;
    mEvents.push_back(c ? "computing" : "ready");
  }
  void UpdateImpulseResponse(int rate, const AlignedVector<float>& ir) override {
    mEvents.push_back("ir");
    mRate = rate;
    mIr.assign(ir.begin(), ir.end());
  }
  bool mComputing = false;
  int mRate = 0;
  std::vector<float> mIr;
  std::vector<std::string> mEvents;
};

// A short room so the job runs quickly.
IrJobInputs SmallRoom() {
  IrJobInputs in;
  in.sampleRate = 8000;
  in.blockSize = 64;
  in.rooms[0] = {true, 4, 10, -3.0f};
  in.rooms[1] = {true, 5, 20, -4.0f};
  in.rooms[2] = {false, 6, 0, -0.5f};
  in.highDecay = 300.0f;
  in.lowDecay = 60.0f;
  return in;
}

// The post-processing of the generator's output by the steps' definitions,
// in double: reverse, low cut (a Hann-windowed sinc high-pass, convolved
// directly), onset cut against the generator's length, then division by
// the energy when it exceeds 1. `energy` receives the energy before that.
std::vector<double> PostProcessed(const AlignedVector<float>& generated, const IrJobInputs& in, double& energy) {
  std::vector<double> x(generated.begin(), generated.end());
  const int n = int(x.size());
  if (in.reversePercent > 0.0f) {
    const int k = int(float(n - 1) * (in.reversePercent / 100.0f));
    std::vector<double> r;
    for (int i = k; i >= 0; --i) r.push_back(x[size_t(i)]);
    for (int i = 1; i < n - k; ++i) r.push_back(x[size_t(i)]);
    x = r;
  }
  if (in.lowCutHz > 0 && in.lowCutHz <= in.sampleRate / 2 && in.lowCutTaps > 0) {
    const double fc = double(in.lowCutHz) / in.sampleRate;
    const int m = in.lowCutTaps - 1, centre = m / 2;
    std::vector<double> h(size_t(in.lowCutTaps));
    for (int j = 0; j <= m; ++j) {
      const double sinc = j == centre ? 1.0 - 2.0 * fc
                                      : std::sin(2.0 * std::numbers::pi * fc * (j - centre)) /
                                            (-std::numbers::pi * (j - centre));
      h[size_t(j)] = sinc * (0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * j / m));
    }
    std::vector<double> y(x.size() + h.size() - 1);
    for (size_t i = 0; i < x.size(); ++i)
      for (size_t j = 0; j < h.size(); ++j) y[i + j] += x[i] * h[j];
    x = y;
  }
  int onset = int(std::floor(in.t0Percent / 100.0f * float(n)));
  onset = std::min(onset, n - 1);
  if (onset > 0) x.erase(x.begin(), x.begin() + onset);
  energy = 0.0;
  for (double v : x) energy += v * v;
  if (in.normRms && energy > 1.0)
    for (double& v : x) v /= energy;
  return x;
}

}  // namespace

TEST(IrJob, NoRoomGivesNullEnginesAndUnitImpulse) {
  IrJobInputs in = SmallRoom();
  for (auto& r : in.rooms) r.enabled = false;
  GeneratorSlot gen;
  EngineList engines;
  RecordingDisplay display;
  RunIrJob(gen, in, engines, &display);
  ASSERT_EQ(engines.size(), 2u);
  EXPECT_EQ(engines[0], nullptr);
  EXPECT_EQ(engines[1], nullptr);
  EXPECT_EQ(display.mIr, std::vector<float>{1.0f});
  EXPECT_EQ(display.mEvents, (std::vector<std::string>{"computing", "ir", "ready"}));
  EXPECT_EQ(gen, nullptr);
}

// "Fast" keeps the generator; a decay-only change gives the same response as
// a fresh "Low Mem" job, and both engine lists hold two engines loaded with it.
TEST(IrJob, FastAndLowMemAgree) {
  IrJobInputs in = SmallRoom();
  GeneratorSlot gen;
  EngineList engines;
  RunIrJob(gen, in, engines, nullptr);
  ASSERT_NE(gen, nullptr);
  in.highDecay = 500.0f;
  IrJobCapture fast, lowMem;
  RunIrJob(gen, in, engines, nullptr, &fast);
  EXPECT_FALSE(gen->LastRun().roomTable);
  EXPECT_FALSE(gen->LastRun().envelope);
  EXPECT_TRUE(gen->LastRun().decay);

  in.renderFast = false;
  RunIrJob(gen, in, engines, nullptr, &lowMem);
  EXPECT_EQ(gen, nullptr);  // "Low Mem" frees the generator
  EXPECT_EQ(std::vector<float>(fast.final.begin(), fast.final.end()),
            std::vector<float>(lowMem.final.begin(), lowMem.final.end()));
  ASSERT_EQ(engines.size(), 2u);
  EXPECT_EQ(engines[0]->IrLength(), int32_t(lowMem.final.size()));
  EXPECT_EQ(engines[1]->IrLength(), int32_t(lowMem.final.size()));
}

// The post-processing runs in its order: reverse, low cut, onset cut (against
// the generator's length), then energy normalisation.
TEST(IrJob, PostProcessingOrder) {
  IrJobInputs in = SmallRoom();
  in.normRms = false;
  GeneratorSlot gen;
  EngineList engines;
  IrJobCapture plain;
  RunIrJob(gen, in, engines, nullptr, &plain);
  const size_t n = plain.generator.size();
  ASSERT_GT(n, 100u);
  EXPECT_EQ(plain.final.size(), n);

  in.lowCutHz = 200;
  in.lowCutTaps = 100;
  in.t0Percent = 10.0f;
  IrJobCapture cut;
  RunIrJob(gen, in, engines, nullptr, &cut);
  const size_t a = size_t(std::floor(10.0f / 100.0f * float(n)));
  EXPECT_EQ(cut.final.size(), n + 99 - a);

  // All four on: the samples are those of the steps in their order.
  in.reversePercent = 30.0f;
  in.normRms = true;
  IrJobCapture all;
  RunIrJob(gen, in, engines, nullptr, &all);
  double energy = 0.0;
  const std::vector<double> want = PostProcessed(all.generator, in, energy);
  ASSERT_GT(energy, 1.0) << "the case must normalise";
  ASSERT_EQ(all.final.size(), want.size());
  double peak = 0.0;
  for (double v : want) peak = std::max(peak, std::fabs(v));
  // Single-precision taps, sums and energy: the worst error measured is
  // 1.9e-6 at a peak of 0.62.
  for (size_t i = 0; i < want.size(); ++i) ASSERT_NEAR(all.final[i], want[i], 1e-5 * peak) << i;
}
