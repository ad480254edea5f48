#include "engine/partition_plan.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/aligned_vector.h"
#include "engine/fft_plan.h"

namespace olvenna {
namespace {

// ---------------------------------------------------------------- doubling

// Calls visit(from, blockSize, segmentLength) for each stage of a response of
// L samples cut for host blocks of B with a cap on stage blocks (−1: none).
template <typename Visit>
void ForEachDoublingStage(int64_t B, int64_t L, int64_t cap, Visit&& visit) {
  int64_t f = 0;
  while (f < L) {
    int64_t g = B;
    if (f > 0) {
      // Near the end of the response the block is halved until it fits, but
      // never below B.
      int64_t l = f / 2;
      while (L < f + l) l /= 2;
      g = l < B ? B : l;
    }
    if (cap != -1 && g >= cap) {
      visit(f, cap, (L - f + cap - 1) / cap * cap);
      return;
    }
    visit(f, g, 2 * g);
    if (f == 0) f = B;
    f *= 2;
  }
}

int64_t MostPartitions(int64_t B, int64_t L, int64_t cap) {
  int64_t most = 0;
  ForEachDoublingStage(B, L, cap, [&](int64_t, int64_t g, int64_t n) { most = std::max(most, n / g); });
  return most;
}

int64_t DoublingCap(int32_t blockSize, int32_t irLength, int32_t maxFftPow) {
  if (maxFftPow < 0) return -1;
  const int64_t B = blockSize;
  // A cap beyond the response acts as no cap.
  int64_t cap = std::min<int64_t>(B << std::min(maxFftPow, 30), int64_t(1) << 40);
  const int64_t ceiling = B << kLargestCapPow;
  while (cap < ceiling && MostPartitions(B, irLength, cap) > kDoublingMaxPartitions) cap *= 2;
  return cap;
}

// ---------------------------------------------------------------- cost model

// Nanoseconds on the development machine (AMD EPYC, 15 cores; FFTW, AVX2
// kernels), one channel of a stereo pair, fitted by least squares to the
// measured CPU of 63 plans (host blocks 64 to 4096, responses of 4 s and
// 20 s, one to three stages; rms error 8 %). A real transform of N points
// whose data stay in cache (a stage that finishes a block every call):
// 0.048 ns·N·log2 N, as measured alone from 128 to 16384 points. A stage's
// transform that runs once per several calls finds its data and tables
// evicted by the products in between, the more so the larger it is:
// 0.089 ns·N·log2 N up to 16384 points, 0.165 from 65536 on.
double TransformNs(int64_t n, bool cold) {
  const double log2n = std::log2(double(std::max<int64_t>(n, 2)));
  const double nlogn = double(n) * log2n;
  if (!cold) return 0.048 * nlogn;
  const double above = std::clamp((log2n - 14.0) / 2.0, 0.0, 1.0);  // 16384 → 0, 65536 and up → 1
  return (0.089 + 0.076 * above) * nlogn;
}
// One complex multiply-accumulate of the split-layout kernel: 0.113 ns while
// a stage's spectra (a pair's input spectra and the shared response spectra)
// take up to 4 MB, 0.211 ns from 8 MB on, when they stream from the shared
// third-level cache and memory; in between, a blend.
double MacNs(double stageBytes) {
  const double streamed = std::clamp((stageBytes - 4.0e6) / 4.0e6, 0.0, 1.0);
  return 0.113 + 0.098 * streamed;
}
// Per sample of a stage block: gathering the input, converting the spectrum
// to and from the split layout, adding the output.
constexpr double kBlockCopyNs = 0.3;
// Per stage and call: the bookkeeping around the work.
constexpr double kStageCallNs = 55.0;

struct StageCost {
  double perBlock = 0;     // transforms and copies of one block
  double transform = 0;    // one transform
  double macPerBlock = 0;  // all multiply-accumulates of one block
  int64_t hostBlocks = 1;  // M
};

StageCost CostOf(int64_t B, int64_t g, int64_t P) {
  StageCost c;
  const int64_t n = FFTPlan::RealtimeLength(int(2 * g - 1));
  const int64_t bins = n / 2;  // as the split layout holds them
  c.hostBlocks = (g + B - 1) / B;
  c.transform = TransformNs(n, c.hostBlocks > 1);
  c.perBlock = 2.0 * c.transform + kBlockCopyNs * double(g);
  const double bytes = 3.0 * double(P) * double(bins) * sizeof(Complex);
  c.macPerBlock = MacNs(bytes) * double(P) * double(bins);
  return c;
}

// Per sample of one channel.
double PerSample(int64_t B, int64_t g, int64_t P) {
  const StageCost c = CostOf(B, g, P);
  return (c.perBlock + c.macPerBlock + kStageCallNs * double(c.hostBlocks)) / double(g);
}

}  // namespace

PlanCost ModelPlanCost(const PartitionPlan& plan) {
  const int64_t B = plan.hostBlock;
  PlanCost cost;
  // The dearest call: every stage's share of multiply-accumulates, all the
  // work of the stages that finish a block every call, and the transforms
  // that the staggered phases let meet in one call: one of each stage of two
  // host blocks and one of the largest stage.
  double call = 0, largest = 0, everyOther = 0;
  for (const PlannedStage& s : plan.stages) {
    const StageCost c = CostOf(B, s.blockSize, s.partitions);
    cost.perSample += PerSample(B, s.blockSize, s.partitions);
    call += kStageCallNs + c.macPerBlock / double(c.hostBlocks);
    if (c.hostBlocks == 1) {
      call += c.perBlock;
    } else {
      call += kBlockCopyNs * double(s.blockSize) / double(c.hostBlocks);
      if (c.hostBlocks == 2)
        everyOther = std::max(everyOther, c.transform);
      else
        largest = std::max(largest, c.transform);
    }
  }
  cost.dearestCall = 2.0 * (call + everyOther + largest);
  return cost;
}

PartitionPlan DoublingPlan(int32_t B, int32_t L, int32_t maxFftPow) {
  PartitionPlan plan;
  plan.hostBlock = B;
  plan.responseLength = L;
  ForEachDoublingStage(B, L, DoublingCap(B, L, maxFftPow), [&](int64_t from, int64_t g, int64_t n) {
    plan.stages.push_back({int32_t(g), int32_t(n / g), int32_t(from)});
  });
  return plan;
}

namespace {

// Depth-first over the increasing sequences of block sizes. Each stage but
// the last holds as few partitions as let the next one start; the last
// covers the rest. Every partition costs the same per sample whatever its
// block, so holding more of a smaller block never pays.
class CheapestSearch {
 public:
  CheapestSearch(int64_t B, int64_t L, int64_t bound, int64_t ceiling, double budgetNs)
      : mB(B), mL(L), mBound(bound), mBudget(budgetNs) {
    for (int64_t g = 2 * B; g <= ceiling && 2 * g - 2 * B < L; g *= 2) mSizes.push_back(g);
  }

  PartitionPlan Run() {
    mStages.clear();
    Visit(mB, 0, 0, 0.0);
    PartitionPlan plan;
    plan.hostBlock = int32_t(mB);
    plan.responseLength = int32_t(mL);
    plan.stages = mBest;
    return plan;
  }

 private:
  void Visit(int64_t g, int64_t f, size_t next, double costSoFar) {
    // This stage ends the plan.
    const int64_t P = (mL - f + g - 1) / g;
    mStages.push_back({int32_t(g), int32_t(P), int32_t(f)});
    const double total = costSoFar + PerSample(mB, g, P);
    if (total < mBestCost && Admissible()) {
      mBestCost = total;
      mBest = mStages;
    }
    mStages.pop_back();
    // Or a larger block follows.
    for (size_t i = next; i < mSizes.size(); ++i) {
      const int64_t h = mSizes[i];
      if (h <= g) continue;
      const int64_t need = std::max<int64_t>(1, (2 * h - 2 * mB - f + g - 1) / g);
      const int64_t to = f + need * g;
      if (to >= mL) break;  // nothing left for it; larger blocks start later still
      const double cost = costSoFar + PerSample(mB, g, need);
      if (cost >= mBestCost) continue;
      mStages.push_back({int32_t(g), int32_t(need), int32_t(f)});
      Visit(h, to, i + 1, cost);
      mStages.pop_back();
    }
  }

  bool Admissible() const {
    if (mStages.back().blockSize <= mBound) return true;
    PartitionPlan plan;
    plan.hostBlock = int32_t(mB);
    plan.stages = mStages;
    return ModelPlanCost(plan).dearestCall <= mBudget;
  }

  int64_t mB, mL, mBound;
  double mBudget;
  std::vector<int64_t> mSizes;
  std::vector<PlannedStage> mStages;
  std::vector<PlannedStage> mBest;
  double mBestCost = std::numeric_limits<double>::infinity();
};

}  // namespace

PartitionPlan CheapestPlan(int32_t B, int32_t L, int32_t maxFftPow, const CallBudget& budget) {
  const int64_t b = B;
  const int64_t unbounded = int64_t(1) << 40;
  const int64_t bound = maxFftPow < 0 ? unbounded : b << std::min(maxFftPow, 30);
  const int64_t ceiling = maxFftPow < 0
                              ? unbounded
                              : std::max(bound, std::min(b << kLargestCapPow, int64_t{kLargestBudgetBlock}));
  const double period = double(B) / std::max(budget.sampleRate, 1.0) * 1e9;
  CheapestSearch search(b, L, bound, ceiling, budget.callShare * period);
  return search.Run();
}

}  // namespace olvenna
