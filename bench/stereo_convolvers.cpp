/*
 * Puts the project's own convolution engines and zita-convolver behind the StereoConvolver
 * interface, so that a benchmark can drive them alike. Each wrapper prepares the response in its
 * constructor and then processes a left and a right channel per call. All three hold the response
 * once for both channels. The factory functions at the end choose the wrapper and, for the
 * partitioned engine, the plan that cuts the response into stages.
 */
#include "bench/stereo_convolvers.h"

#include <sched.h>
#include <zita-convolver.h>

#include <cstring>
#include <stdexcept>

#include "engine/convolution.h"
#include "engine/convolution_zero_latency.h"

namespace olvenna::bench {
namespace {

// As the plug-in runs them: one set of response spectra for both channels.
class Ours : public StereoConvolver {
 public:
  Ours(const AlignedVector<float>& ir, const PartitionPlan& plan)
      : mSpectra(ResponseSpectra::Make(ir.data(), int32_t(ir.size()), plan)), mLeft(mSpectra), mRight(mSpectra) {}
  void Process(const float* inL, const float* inR, float* outL, float* outR) override {
    ConvolutionPartitionedNonuniform<float>::ProcessPair(mLeft, mRight, inL, inR, outL, outR);
  }

 private:
  // Must stay declared before the two convolvers: members are initialised in declaration order,
  // and both are built from it.
  std::shared_ptr<const ResponseSpectra> mSpectra;
  ConvolutionPartitionedNonuniform<float> mLeft, mRight;
};

class OursZeroLatency : public StereoConvolver {
 public:
  OursZeroLatency(const AlignedVector<float>& ir, int hostBlock, int cap)
      : mResponse(ZeroLatencyResponse::Make(ir.data(), int32_t(ir.size()), hostBlock, cap)),
        mLeft(mResponse),
        mRight(mResponse),
        mBlock(hostBlock) {}
  void Process(const float* inL, const float* inR, float* outL, float* outR) override {
    // The interface's Process carries no length, so the host block given at construction is used.
    ProcessFrames(inL, inR, outL, outR, mBlock);
  }
  void ProcessFrames(const float* inL, const float* inR, float* outL, float* outR, int frames) override {
    ConvolutionZeroLatency<float>::ProcessPair(mLeft, mRight, inL, inR, outL, outR, frames);
  }

 private:
  // Declared first for the same reason as the spectra in Ours.
  std::shared_ptr<const ZeroLatencyResponse> mResponse;
  ConvolutionZeroLatency<float> mLeft, mRight;
  int mBlock;
};

class Zita : public StereoConvolver {
 public:
  Zita(const AlignedVector<float>& ir, int block) : mBlock(block) {
    // Two inputs and two outputs, with the block as both the period and the smallest partition. A
    // refused configuration throws, so no half-configured object reaches the caller.
    if (mConv.configure(2, 2, uint32_t(ir.size()), uint32_t(block), uint32_t(block), 8192, 0.5f) != 0)
      throw std::runtime_error("zita-convolver refused the configuration");
    // impdata_create takes a pointer to non-const data, while the caller's response is const.
    AlignedVector<float> copy = ir;
    mConv.impdata_create(0, 0, 1, copy.data(), 0, int32_t(copy.size()));
    // Lets the right-to-right path use the data of left-to-left. The cross paths get none, so the
    // channels stay separate.
    mConv.impdata_link(0, 0, 1, 1);
    if (mConv.start_process(0, SCHED_OTHER) != 0) throw std::runtime_error("zita-convolver did not start");
  }
  ~Zita() override {
    // stop_process only asks the worker threads to end. check_stop tells when they have, and the
    // buffers are released after that.
    mConv.stop_process();
    while (!mConv.check_stop()) sched_yield();
    mConv.cleanup();
  }
  void Process(const float* inL, const float* inR, float* outL, float* outR) override {
    // The buffer pointers are fetched anew on each call because they move on with every period.
    std::memcpy(mConv.inpdata(0), inL, sizeof(float) * size_t(mBlock));
    std::memcpy(mConv.inpdata(1), inR, sizeof(float) * size_t(mBlock));
    mConv.process(true);
    std::memcpy(outL, mConv.outdata(0), sizeof(float) * size_t(mBlock));
    std::memcpy(outR, mConv.outdata(1), sizeof(float) * size_t(mBlock));
  }

 private:
  Convproc mConv;
  int mBlock;
};

}  // namespace

// The plan is made for this block size, so each Process call must bring exactly that many samples
// per channel.
std::unique_ptr<StereoConvolver> MakeOurs(const AlignedVector<float>& ir, int block, int cap) {
  return std::make_unique<Ours>(ir, CheapestPlan(block, int32_t(ir.size()), cap));
}
std::unique_ptr<StereoConvolver> MakeOursDoubling(const AlignedVector<float>& ir, int block, int cap) {
  return std::make_unique<Ours>(ir, DoublingPlan(block, int32_t(ir.size()), cap));
}
// Works the plan out again instead of asking a convolver, so its CheapestPlan arguments must stay
// the same as in MakeOurs. A stage of block size 64 with 30 partitions becomes 64x30.
std::string DescribeOurPlan(const AlignedVector<float>& ir, int block, int cap) {
  std::string text;
  for (const PlannedStage& s : CheapestPlan(block, int32_t(ir.size()), cap).stages) {
    if (!text.empty()) text += " ";
    text += std::to_string(s.blockSize) + "x" + std::to_string(s.partitions);
  }
  return text;
}
std::unique_ptr<StereoConvolver> MakeOursZeroLatency(const AlignedVector<float>& ir, int hostBlock, int cap) {
  return std::make_unique<OursZeroLatency>(ir, hostBlock, cap);
}
std::unique_ptr<StereoConvolver> MakeZita(const AlignedVector<float>& ir, int block) {
  return std::make_unique<Zita>(ir, block);
}

}  // namespace olvenna::bench
