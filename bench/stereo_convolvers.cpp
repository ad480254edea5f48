#include "bench/stereo_convolvers.h"

#include <sched.h>
#include <zita-convolver.h>

#include <cstring>
#include <stdexcept>

#include "engine/convolution.h"
#include "engine/fft_plan.h"
#include "engine/complex_kernels.h"

namespace olvenna::bench {
namespace {

// As the plug-in runs them: one set of response spectra for both channels.
class Ours : public StereoConvolver {
 public:
  Ours(const AlignedVector<float>& ir, int block, int cap)
      : mSpectra(ResponseSpectra::Make(ir.data(), int32_t(ir.size()), CheapestPlan(block, int32_t(ir.size()), cap))),
        mLeft(mSpectra),
        mRight(mSpectra) {}
  void Process(const float* inL, const float* inR, float* outL, float* outR) override {
    mLeft.Process(inL, outL);
    mRight.Process(inR, outR);
  }

 private:
  std::shared_ptr<const ResponseSpectra> mSpectra;
  ConvolutionPartitionedNonuniform<float> mLeft, mRight;
};

class Zita : public StereoConvolver {
 public:
  Zita(const AlignedVector<float>& ir, int block) : mBlock(block) {
    if (mConv.configure(2, 2, uint32_t(ir.size()), uint32_t(block), uint32_t(block), 8192, 0.5f) != 0)
      throw std::runtime_error("zita-convolver refused the configuration");
    AlignedVector<float> copy = ir;
    mConv.impdata_create(0, 0, 1, copy.data(), 0, int32_t(copy.size()));
    mConv.impdata_link(0, 0, 1, 1);
    if (mConv.start_process(0, SCHED_OTHER) != 0) throw std::runtime_error("zita-convolver did not start");
  }
  ~Zita() override {
    mConv.stop_process();
    while (!mConv.check_stop()) sched_yield();
    mConv.cleanup();
  }
  void Process(const float* inL, const float* inR, float* outL, float* outR) override {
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

// Overlap-save, partition B, FFT 2B: per block one forward transform of the
// last 2B inputs, P spectral products, one inverse, keep the last B samples.
class UniformChannel {
 public:
  UniformChannel(const AlignedVector<float>& ir, int block) : mB(block) {
    mPlan.Init(2 * block);
    mK = mPlan.Bins();
    mP = int((ir.size() + size_t(block) - 1) / size_t(block));
    mH.assign(size_t(mP) * size_t(mK), Complex());
    mX.assign(size_t(mP) * size_t(mK), Complex());
    mAcc.assign(size_t(mK), Complex());
    mHistory.assign(size_t(2 * block), 0.0f);
    for (int p = 0; p < mP; ++p) {
      std::fill(mPlan.TimeBuffer(), mPlan.TimeBuffer() + 2 * block, 0.0f);
      for (int i = 0; i < block && size_t(p * block + i) < ir.size(); ++i)
        mPlan.TimeBuffer()[i] = ir[size_t(p * block + i)] / float(2 * block);
      mPlan.Forward();
      std::copy(mPlan.FreqBuffer(), mPlan.FreqBuffer() + mK, mH.begin() + long(p) * mK);
    }
  }
  void Process(const float* in, float* out) {
    std::memmove(mHistory.data(), mHistory.data() + mB, sizeof(float) * size_t(mB));
    std::memcpy(mHistory.data() + mB, in, sizeof(float) * size_t(mB));
    std::memcpy(mPlan.TimeBuffer(), mHistory.data(), sizeof(float) * size_t(2 * mB));
    mPlan.Forward();
    mPos = (mPos + 1) % mP;
    std::copy(mPlan.FreqBuffer(), mPlan.FreqBuffer() + mK, mX.begin() + long(mPos) * mK);
    std::fill(mAcc.begin(), mAcc.end(), Complex());
    for (int p = 0; p < mP; ++p) {
      const int slot = (mPos - p + mP) % mP;
      MultiplyAccumulateSpectra(mAcc.data(), mX.data() + size_t(slot) * size_t(mK), mH.data() + size_t(p) * size_t(mK), mK);
    }
    std::copy(mAcc.begin(), mAcc.end(), mPlan.FreqBuffer());
    mPlan.InverseUnscaled();
    std::memcpy(out, mPlan.TimeBuffer() + mB, sizeof(float) * size_t(mB));
  }

 private:
  int mB, mK = 0, mP = 0, mPos = 0;
  FFTPlan mPlan;
  Spectrum mH, mX, mAcc;
  AlignedVector<float> mHistory;
};

class Uniform : public StereoConvolver {
 public:
  Uniform(const AlignedVector<float>& ir, int block) : mLeft(ir, block), mRight(ir, block) {}
  void Process(const float* inL, const float* inR, float* outL, float* outR) override {
    mLeft.Process(inL, outL);
    mRight.Process(inR, outR);
  }

 private:
  UniformChannel mLeft, mRight;
};

}  // namespace

std::unique_ptr<StereoConvolver> MakeOurs(const AlignedVector<float>& ir, int block, int cap) {
  return std::make_unique<Ours>(ir, block, cap);
}
std::unique_ptr<StereoConvolver> MakeZita(const AlignedVector<float>& ir, int block) {
  return std::make_unique<Zita>(ir, block);
}
std::unique_ptr<StereoConvolver> MakeUniform(const AlignedVector<float>& ir, int block) {
  return std::make_unique<Uniform>(ir, block);
}

}  // namespace olvenna::bench
