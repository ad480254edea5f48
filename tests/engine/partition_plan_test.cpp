#include "engine/partition_plan.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace olvenna;

namespace {

int32_t Largest(const PartitionPlan& p) {
  int32_t g = 0;
  for (const PlannedStage& s : p.stages) g = std::max(g, s.blockSize);
  return g;
}

// What every plan must be for the engine to be exact and zero-latency: the
// first stage of block B at 0; stages back to back, blocks multiples of B
// that never sit before 2g − 2B; the last one reaching the end. The
// cheapest cut also grows its blocks along the response and has no
// partition to spare at the end.
void ExpectValid(const PartitionPlan& p, int32_t B, int32_t L, bool cheapest) {
  ASSERT_FALSE(p.stages.empty());
  EXPECT_EQ(p.hostBlock, B);
  EXPECT_EQ(p.responseLength, L);
  EXPECT_EQ(p.stages[0].blockSize, B);
  EXPECT_EQ(p.stages[0].position, 0);
  int64_t f = 0;
  for (size_t i = 0; i < p.stages.size(); ++i) {
    const PlannedStage& s = p.stages[i];
    SCOPED_TRACE(testing::Message() << "stage " << i);
    EXPECT_EQ(s.position, f);
    EXPECT_EQ(s.blockSize % B, 0);
    EXPECT_GE(s.partitions, 1);
    EXPECT_GE(int64_t(s.position), 2 * int64_t(s.blockSize) - 2 * int64_t(B));
    if (cheapest && i > 0) {
      EXPECT_GT(s.blockSize, p.stages[i - 1].blockSize);
    }
    f += int64_t(s.partitions) * s.blockSize;
  }
  EXPECT_GE(f, L);
  if (cheapest) {
    EXPECT_LT(f - p.stages.back().blockSize, L);
  }
}

}  // namespace

// Plans for short and long responses, small and odd blocks, every cap: all
// valid; a block above the cap only where the call budget allows it; never
// dearer by the model than the doubling cut under the same cap.
TEST(PartitionPlan, CheapestIsValidWithinItsBoundsAndNoDearerThanDoubling) {
  for (int32_t B : {1, 3, 16, 64, 256, 512, 4096})
    for (int32_t L : {1, 2, 100, 5000, 192000, 960000})
      for (int32_t cap : {-1, 0, 4, 12})
        for (double rate : {44100.0, 96000.0}) {
          SCOPED_TRACE(testing::Message() << "B=" << B << " L=" << L << " cap=" << cap << " rate=" << rate);
          const CallBudget budget{rate};
          const PartitionPlan p = CheapestPlan(B, L, cap, budget);
          ExpectValid(p, B, L, true);
          const PlanCost cost = ModelPlanCost(p);
          if (cap >= 0 && Largest(p) > (int64_t(B) << cap)) {
            EXPECT_LE(cost.dearestCall, budget.callShare * B / rate * 1e9);
            EXPECT_LE(Largest(p), int64_t(B) << kLargestCapPow);
          }
          const PartitionPlan doubling = DoublingPlan(B, L, cap);
          if (cap < 0 || Largest(doubling) <= (int64_t(B) << cap)) {
            EXPECT_LE(cost.perSample, ModelPlanCost(doubling).perSample * (1 + 1e-12));
          }
          if (HasFailure()) return;
        }
}

TEST(PartitionPlan, DoublingIsValid) {
  for (int32_t B : {1, 2, 3, 64, 512})
    for (int32_t L : {1, 40, 77, 96000, 960000})
      for (int32_t cap : {-1, 0, 4}) {
        SCOPED_TRACE(testing::Message() << "B=" << B << " L=" << L << " cap=" << cap);
        ExpectValid(DoublingPlan(B, L, cap), B, L, false);
      }
}

// The point of the cheapest cut, by the model: a long response at a small
// block with the default cap needs far fewer multiply-accumulates per sample
// than the doubling cut (233 partitions of 4096 and 12 more there).
TEST(PartitionPlan, LongResponseAtSmallBlockCostsAFractionOfDoubling) {
  auto macs = [](const PartitionPlan& p) {
    int64_t n = 0;
    for (const PlannedStage& s : p.stages) n += s.partitions;
    return n;
  };
  const PartitionPlan cheap = CheapestPlan(64, 960000, 4);
  const PartitionPlan doubling = DoublingPlan(64, 960000, 4);
  EXPECT_LT(3 * macs(cheap), 2 * macs(doubling));
  EXPECT_LT(ModelPlanCost(cheap).perSample, 0.5 * ModelPlanCost(doubling).perSample);
}
