#pragma once
// How a response is cut into the stages of the convolution engine.
//
// A stage runs a uniformly partitioned convolver of block g over P
// consecutive partitions of the response, starting at position f. The first
// stage has g = B (the host block) and f = 0, which makes the engine
// zero-latency; a stage of block g can sit at f only if f ≥ 2g − 2B, because
// its input block is complete in the call that starts it and its output is
// due g − B samples later at the earliest, and the M = g/B calls in between
// carry its work. Stages follow each other without gaps: f of one is f + P·g
// of the one before, and the last reaches the end of the response.
//
// Two plans:
// - Doubling: blocks B, B, 2B, 4B, … each over two partitions, up to a cap
//   whose stage covers the rest (the classic layout; kept for comparison and
//   for tests that pin a layout).
// - Cheapest: the layout of least modelled CPU per sample whose dearest call
//   stays within a share of the block period. Every partition costs one
//   multiply-accumulate per bin and sample, whatever its block, while every
//   stage costs a forward and an inverse transform per block: a few block
//   sizes, each over several partitions, beat a doubling (a 20 s response at
//   B = 64 costs a third of the doubling's CPU). A stage's transforms fall
//   into single calls, so the largest block is bounded by the call budget.
//
// Threads: tags of framework/thread_contract.h beside each call.

#include <cstdint>
#include <vector>

namespace olvenna {

struct PlannedStage {
  int32_t blockSize;   // g, a multiple of B
  int32_t partitions;  // P
  int32_t position;    // f: where its first partition starts in the response
};

struct PartitionPlan {
  int32_t hostBlock = 0;       // B
  int32_t responseLength = 0;  // L
  std::vector<PlannedStage> stages;
};

// The call budget of the cheapest plan: the dearest call of a stereo pair
// may take at most `callShare` of the period of B samples at `sampleRate`,
// by the cost model (whose transform figures are the development machine's;
// the share leaves room for the rest of the callback and a slower machine).
struct CallBudget {
  double sampleRate = 48000.0;
  double callShare = 0.11;
};

// Partitions a capped stage may hold before the doubling plan raises its cap
// (see DoublingPlan), and the largest cap either plan uses unless told "no
// cap" (maxFftPow −1).
inline constexpr int32_t kDoublingMaxPartitions = 256;
inline constexpr int32_t kLargestCapPow = 12;
// The largest block the call budget alone may choose (a larger cap still
// may): a stage's transform buffers grow with its block, and beyond this
// the memory outweighs the CPU it saves (a 20 s response at block 512:
// blocks of 65536 cost 2.83 ms/s against 2.89 with 32768, 2 %, and 2-3 MB
// more at the peak of a response swap, measured whole-process).
inline constexpr int32_t kLargestBudgetBlock = 32768;

// The doubling layout: stages at 0, 2B, 4B, 8B, … of block B, B, 2B, 4B, …
// (two partitions each; near the end of a short response the block is
// halved until it fits, never below B) up to the cap B·2^maxFftPow, whose
// stage takes the rest. A cap whose stage would need more than
// kDoublingMaxPartitions partitions is doubled until it does not, but not
// beyond B·2^kLargestCapPow. maxFftPow −1: no cap. [any-thread, allocates]
PartitionPlan DoublingPlan(int32_t B, int32_t L, int32_t maxFftPow);

// The cheapest layout. maxFftPow bounds the blocks (B·2^maxFftPow) unless
// the call budget allows larger ones, which it then may use up to
// B·2^kLargestCapPow and kLargestBudgetBlock; −1: no bound and no budget
// (tests). [any-thread,
// allocates]
PartitionPlan CheapestPlan(int32_t B, int32_t L, int32_t maxFftPow, const CallBudget& budget = {});

// The cost model behind CheapestPlan, in nanoseconds of one channel, for
// tests and benchmarks: CPU per sample, and the dearest call of a stereo
// pair. [any-thread]
struct PlanCost {
  double perSample = 0.0;
  double dearestCall = 0.0;
};
PlanCost ModelPlanCost(const PartitionPlan& plan);

}  // namespace olvenna
