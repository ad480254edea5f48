#include "engine/convolution_zero_latency.h"

#include <algorithm>
#include <cstring>

#include "engine/denormal_guard.h"
#include "engine/direct_convolution.h"
#include "engine/ring_buffer.h"

namespace olvenna {

// ---------------------------------------------------------------- response

ZeroLatencyResponse::Layout ZeroLatencyResponse::ChooseLayout(int32_t hostBlock) {
  Layout c;
  c.tailBlock = std::max(hostBlock, kMinTailBlock);
  // For calls that do not bring whole blocks, the direct taps D and the near
  // engine of block D, whose whole blocks take its block head. Measured with
  // random calls of 1 to the host's block, per second of a 4 s stereo
  // response, 48 kHz (15 cores, shared): T = 128: 128 taps 2.12-2.33 ms,
  // 64 and a near engine 2.37-2.58; T = 256: 256 taps 2.30-2.46, 64 2.17-2.30;
  // T = 512: 64 taps 2.01-2.10, 96 2.02-2.11, 128 2.08-2.16; T = 1024: 128
  // 1.83-1.90, 64 1.93-1.99; T = 4096: 128 1.67-1.76, 64 1.93-2.02.
  c.headLength = c.tailBlock <= 128 ? c.tailBlock : c.tailBlock <= 512 ? 64 : 128;
  // Whole blocks: the block head costs the tail engine's own first-stage
  // transform and one more product, against 64 taps and more (fixed calls of
  // 64: 2.34-2.37 ms with it, 2.54-3.19 without; of 128: 2.11-2.15 against
  // 2.52-2.53).
  c.blockHead = true;
  return c;
}

std::shared_ptr<ZeroLatencyResponse> ZeroLatencyResponse::Allocate(int32_t length, int32_t hostBlock,
                                                                   int32_t maxFftPow, const CallBudget& budget,
                                                                   const Layout* layout) {
  auto r = std::make_shared<ZeroLatencyResponse>();
  r->mLayout = layout ? *layout : ChooseLayout(hostBlock);
  r->mLength = length;
  r->mHostBlock = hostBlock;
  const int32_t T = r->mLayout.tailBlock;
  const int32_t D = std::min(r->mLayout.headLength, T);
  r->mLayout.headLength = D;
  r->mHeadReversed.assign(size_t(D), 0.0f);
  if (length > T) r->mTail = ResponseSpectra::Allocate(length - T, CheapestPlan(T, length - T, maxFftPow, budget));
  const int32_t nearEnd = std::min(T, length);
  if (nearEnd > D) r->mNear = ResponseSpectra::Allocate(nearEnd - D, CheapestPlan(D, nearEnd - D, maxFftPow, budget));
  // The block head reads the spectrum the tail's first stage makes.
  if (!r->mTail) r->mLayout.blockHead = false;
  // A block head: one partition of a level's block, read with the spectrum
  // its engine's first stage makes.
  auto blockHead = [](int32_t block, int32_t taps) {
    PartitionPlan one;
    one.hostBlock = block;
    one.responseLength = taps;
    one.stages = {{block, 1, 0}};
    return ResponseSpectra::Allocate(taps, one);
  };
  if (r->mLayout.blockHead) {
    r->mBlockHead = blockHead(T, nearEnd);
    if (r->mNear) r->mNearBlockHead = blockHead(D, D);
  }
  r->mNearConst = r->mNear;
  r->mTailConst = r->mTail;
  r->mBlockHeadConst = r->mBlockHead;
  r->mNearBlockHeadConst = r->mNearBlockHead;
  return r;
}

void ZeroLatencyResponse::Fill(const float* ir) {
  const int32_t D = mLayout.headLength;
  const int32_t taps = std::min(D, mLength);
  for (int32_t k = 0; k < taps; ++k) mHeadReversed[size_t(D - 1 - k)] = ir[k];
  if (mNear) mNear->Fill(ir + D);
  if (mTail) mTail->Fill(ir + mLayout.tailBlock);
  if (mBlockHead) mBlockHead->Fill(ir);
  if (mNearBlockHead) mNearBlockHead->Fill(ir);
}

std::shared_ptr<const ZeroLatencyResponse> ZeroLatencyResponse::Make(const float* ir, int32_t length,
                                                                     int32_t hostBlock, int32_t maxFftPow,
                                                                     const CallBudget& budget, const Layout* layout) {
  auto r = Allocate(length, hostBlock, maxFftPow, budget, layout);
  r->Fill(ir);
  return r;
}

size_t ZeroLatencyResponse::Bytes() const {
  size_t bytes = mHeadReversed.size() * sizeof(float);
  for (const auto* s : {&mNear, &mTail, &mBlockHead, &mNearBlockHead})
    if (*s) bytes += (*s)->Bytes();
  return bytes;
}

bool ZeroLatencyResponse::SameAs(const ZeroLatencyResponse& o) const {
  auto same = [](const std::shared_ptr<ResponseSpectra>& a, const std::shared_ptr<ResponseSpectra>& b) {
    return (!a && !b) || (a && b && a->SameAs(*b));
  };
  return mLayout.tailBlock == o.mLayout.tailBlock && mLayout.headLength == o.mLayout.headLength &&
         mLayout.blockHead == o.mLayout.blockHead && mLength == o.mLength && mHostBlock == o.mHostBlock &&
         mHeadReversed == o.mHeadReversed && same(mNear, o.mNear) && same(mTail, o.mTail) &&
         same(mBlockHead, o.mBlockHead) && same(mNearBlockHead, o.mNearBlockHead);
}

// ---------------------------------------------------------------- convolver

template <typename T>
ConvolutionZeroLatency<T>::ConvolutionZeroLatency(std::shared_ptr<const ZeroLatencyResponse> response)
    : mResponse(std::move(response)) {
  const ZeroLatencyResponse& r = *mResponse;
  mTailBlock = r.Cut().tailBlock;
  mHeadLength = r.Cut().headLength;
  const int32_t D = mHeadLength;
  // Room for eight blocks of the head between the moves of its window.
  mHeadWindow.assign(size_t(D - 1 + 8 * D), T(0));
  mHeadWrite = D - 1;
  mRingOutLength = D;
  if (r.Near()) {
    mNear.engine = std::make_unique<Engine>(r.Near());
    mNear.block = D;
    mNear.buffer.assign(size_t(D), T(0));
    mRingOutLength = std::max(mRingOutLength, D + mNear.engine->RingOutLength());
  }
  if (r.Tail()) {
    mTail.engine = std::make_unique<Engine>(r.Tail());
    mTail.block = mTailBlock;
    mTail.buffer.assign(size_t(mTailBlock), T(0));
    mRingOutLength = std::max(mRingOutLength, mTailBlock + mTail.engine->RingOutLength());
  }
  auto holdFirst = [](Level& level, const ResponseSpectra& blockHead) {
    const ResponseSpectra::Stage& s = blockHead.StageAt(0);
    level.blockHead = &blockHead;
    level.plan.Init(s.fftLength);
    level.held.assign(size_t(s.groups) * kSplitGroupFloats, 0.0f);
  };
  if (r.NearBlockHead()) holdFirst(mNear, *r.NearBlockHead());
  if (r.BlockHead()) {
    holdFirst(mTail, *r.BlockHead());
    if (mNear.engine) {
      // A rebuilt near engine has heard everything that still reaches its
      // output: its response and the reach of its stages' blocks, whose
      // work is spread over the calls after they start.
      int32_t largest = 0;
      for (int32_t i = 0; i < mNear.engine->StageCount(); ++i)
        largest = std::max(largest, mNear.engine->Stage(i).blockSize);
      const int64_t span = mNear.engine->RingOutLength() + 2 * int64_t{largest} + D;
      mRebuildSpan = int32_t((span + D - 1) / D * D);
      mHistory.assign(size_t(mRebuildSpan + D), T(0));
    }
  }
  mRestartAfter = std::max<int64_t>(mRingOutLength, int64_t(mHistory.size()) + D);
  mSilentRun = mRestartAfter;  // nothing heard yet: as silent as after ringing out
}

template <typename T>
ConvolutionZeroLatency<T>::ConvolutionZeroLatency(int32_t hostBlock, const AlignedVector<T>& ir, int32_t maxFftPow,
                                                  const CallBudget& budget)
    : ConvolutionZeroLatency(ZeroLatencyResponse::Make(ir.data(), int32_t(ir.size()), hostBlock, maxFftPow, budget)) {
}

template <typename T>
ConvolutionZeroLatency<T>::~ConvolutionZeroLatency() = default;

template <typename T>
void ConvolutionZeroLatency<T>::Reset() {
  for (Level* l : {&mNear, &mTail}) {
    if (l->engine) l->engine->Reset();
    std::fill(l->buffer.begin(), l->buffer.end(), T(0));
  }
  std::fill(mHeadWindow.begin(), mHeadWindow.end(), T(0));
  mHeadWrite = mHeadLength - 1;
  std::fill(mHistory.begin(), mHistory.end(), T(0));
  mNear.heldProducts = mTail.heldProducts = false;
  mPosition = 0;
  mSilentRun = mRestartAfter;
  mNearLive = true;
  mAlignedRun = 0;
}

template <typename T>
bool ConvolutionZeroLatency<T>::InStep(const ConvolutionZeroLatency& a, const ConvolutionZeroLatency& b) {
  return a.mResponse == b.mResponse && a.mPosition == b.mPosition && a.mNearLive == b.mNearLive &&
         a.mAlignedRun == b.mAlignedRun;
}

template <typename T>
void ConvolutionZeroLatency<T>::Process(const T* in, T* out, int32_t frames) {
  ConvolutionZeroLatency* ch[1] = {this};
  Run(ch, 1, &in, &out, frames);
}

template <typename T>
void ConvolutionZeroLatency<T>::ProcessPair(ConvolutionZeroLatency& left, ConvolutionZeroLatency& right,
                                            const T* inLeft, const T* inRight, T* outLeft, T* outRight,
                                            int32_t frames) {
  if (!InStep(left, right)) {
    left.Process(inLeft, outLeft, frames);
    right.Process(inRight, outRight, frames);
    return;
  }
  ConvolutionZeroLatency* ch[2] = {&left, &right};
  const T* in[2] = {inLeft, inRight};
  T* out[2] = {outLeft, outRight};
  Run(ch, 2, in, out, frames);
}

// The call is cut into segments at the tail's block boundaries: a segment
// that is a whole block of its grid takes the block head (once the near
// engine has been passed over for kAlignedBeforeSkip of them); the others go
// through the head and the near engine in pieces that end where a near
// block ends, so that each piece completes at most one block of each engine.
// A piece that is a whole near block takes the near engine's block head in
// place of the direct taps.
template <typename T>
void ConvolutionZeroLatency<T>::Run(ConvolutionZeroLatency* const* ch, int count, const T* const* in, T* const* out,
                                    int32_t frames) {
  const DenormalGuard denormals;
  ConvolutionZeroLatency& first = *ch[0];
  const int32_t B = first.mTailBlock;
  // Once everything has rung out to silence, the grid may start afresh:
  // after a call of odd length, a host's whole blocks line up with it again.
  if (RingWrap(first.mPosition, B) != 0 &&
      std::all_of(ch, ch + count, [](const ConvolutionZeroLatency* z) { return z->mSilentRun >= z->mRestartAfter; }))
    for (int c = 0; c < count; ++c) ch[c]->mPosition = 0;
  const bool blockHead = first.mResponse->Cut().blockHead;
  const bool near = first.mNear.engine != nullptr;
  for (int32_t done = 0; done < frames;) {
    const int32_t fill = RingWrap(first.mPosition, B);
    const bool whole = fill == 0 && frames - done >= B;
    const int32_t segment = whole ? B : std::min(frames - done, B - fill);
    if (whole && blockHead && (!near || !first.mNearLive || first.mAlignedRun >= kAlignedBeforeSkip)) {
      const T* pin[2] = {in[0] + done, count > 1 ? in[1] + done : nullptr};
      T* pout[2] = {out[0] + done, count > 1 ? out[1] + done : nullptr};
      BlockHeadSegment(ch, count, pin, pout);
      done += B;
      continue;
    }
    if (fill == 0)
      for (int c = 0; c < count; ++c) FinishHeld(ch[c]->mTail);
    for (int c = 0; c < count; ++c)
      ch[c]->mAlignedRun = whole ? std::min(ch[c]->mAlignedRun + 1, kAlignedBeforeSkip) : 0;
    if (near && !first.mNearLive) RebuildNear(ch, count);
    for (const int32_t end = done + segment; done < end;) {
      int32_t n = end - done;
      const int32_t nearFill = near ? RingWrap(first.mPosition, first.mNear.block) : 0;
      if (near) n = std::min(n, first.mNear.block - nearFill);
      int64_t silentBefore[2] = {};
      for (int c = 0; c < count; ++c) {
        silentBefore[c] = ch[c]->mSilentRun;
        ch[c]->Remember(in[c] + done, n);
      }
      bool nearHead = false;
      if (near) {
        nearHead = nearFill == 0 && n == first.mNear.block && first.mNear.blockHead;
        // Sound after everything has rung out: the transform would leave its
        // rounding on the silent outputs before the first sample; the
        // direct taps keep them exactly zero. (Remember has just judged the
        // piece: a silent run of 0 is a piece that sounds.)
        for (int c = 0; c < count && nearHead; ++c)
          nearHead = !(silentBefore[c] >= ch[c]->mRingOutLength && ch[c]->mSilentRun == 0);
        if (nearFill == 0 && !nearHead)
          for (int c = 0; c < count; ++c) FinishHeld(ch[c]->mNear);
      }
      const T* x[2] = {};
      T* pout[2] = {out[0] + done, count > 1 ? out[1] + done : nullptr};
      for (int c = 0; c < count; ++c) x[c] = ch[c]->Head(in[c] + done, pout[c], n, !nearHead);
      StepLevel(&ConvolutionZeroLatency::mNear, ch, count, x, pout, n, nearHead);
      StepLevel(&ConvolutionZeroLatency::mTail, ch, count, x, pout, n);
      for (int c = 0; c < count; ++c) ch[c]->mPosition += n;
      done += n;
    }
  }
}

// A whole block of the tail's grid: the tail's output for it (the block
// before, convolved), the block itself convolved in place by the tail
// engine, whose first stage has thereby transformed it for the block head.
// `in` may be `out`.
template <typename T>
void ConvolutionZeroLatency<T>::BlockHeadSegment(ConvolutionZeroLatency* const* ch, int count, const T* const* in,
                                                 T* const* out) {
  const int32_t B = ch[0]->mTailBlock;
  const T* source[2] = {};
  T* buffer[2] = {};
  for (int c = 0; c < count; ++c) {
    ConvolutionZeroLatency& z = *ch[c];
    z.Remember(in[c], B);
    z.KeepHeadWindow(in[c], B);
    z.mNearLive = !z.mNear.engine;
    buffer[c] = z.mTail.buffer.data();
    // The engine reads the block where it is, unless the output overwrites it.
    source[c] = in[c];
    if (in[c] == out[c]) {
      std::swap_ranges(out[c], out[c] + B, buffer[c]);
      source[c] = buffer[c];
    } else {
      std::copy(buffer[c], buffer[c] + B, out[c]);
    }
  }
  if (count == 2)
    Engine::ProcessPairHoldingFirst(*ch[0]->mTail.engine, *ch[1]->mTail.engine, source[0], source[1], buffer[0],
                                    buffer[1]);
  else
    ch[0]->mTail.engine->ProcessHoldingFirst(source[0], buffer[0]);
  for (int c = 0; c < count; ++c) {
    ch[c]->AddBlockHead(ch[c]->mTail, out[c]);
    HoldFirst(ch[c]->mTail);
    ch[c]->mPosition += B;
  }
}

// Adds the level's output for these frames (the previous block's result) and
// puts their input in its place; a completed block is convolved in place.
// `frames` never crosses the end of the level's block; with `blockHead` they
// are the whole block, and its block head is added too.
template <typename T>
void ConvolutionZeroLatency<T>::StepLevel(Level ConvolutionZeroLatency::*level, ConvolutionZeroLatency* const* ch,
                                          int count, const T* const* in, T* const* out, int32_t frames,
                                          bool blockHead) {
  Level& l0 = ch[0]->*level;
  if (!l0.engine) return;
  const int32_t fill = RingWrap(ch[0]->mPosition, l0.block);
  for (int c = 0; c < count; ++c) {
    T* buffer = (ch[c]->*level).buffer.data() + fill;
    T* o = out[c];
    const T* x = in[c];
    for (int32_t i = 0; i < frames; ++i) {
      o[i] += buffer[i];
      buffer[i] = x[i];
    }
  }
  if (fill + frames < l0.block) return;
  ConvolveLevel(level, ch, count);
  if (!l0.blockHead) return;
  for (int c = 0; c < count; ++c) {
    if (blockHead) ch[c]->AddBlockHead(ch[c]->*level, out[c]);
    HoldFirst(ch[c]->*level);
  }
}

template <typename T>
void ConvolutionZeroLatency<T>::ConvolveLevel(Level ConvolutionZeroLatency::*level, ConvolutionZeroLatency* const* ch,
                                              int count) {
  Level& l0 = ch[0]->*level;
  T* b0 = l0.buffer.data();
  if (count == 2) {
    Level& l1 = ch[1]->*level;
    T* b1 = l1.buffer.data();
    if (l0.blockHead)
      Engine::ProcessPairHoldingFirst(*l0.engine, *l1.engine, b0, b1, b0, b1);
    else
      Engine::ProcessPair(*l0.engine, *l1.engine, b0, b1, b0, b1);
  } else if (l0.blockHead) {
    l0.engine->ProcessHoldingFirst(b0, b0);
  } else {
    l0.engine->Process(b0, b0);
  }
}

// The near engine missed the blocks that took the block head: it restarts
// on silence and hears again the input that still reaches its output, so
// that its next block is what it would have been had it been fed all along.
template <typename T>
void ConvolutionZeroLatency<T>::RebuildNear(ConvolutionZeroLatency* const* ch, int count) {
  ConvolutionZeroLatency& first = *ch[0];
  const int32_t D = first.mNear.block;
  const int32_t capacity = int32_t(first.mHistory.size());
  const int64_t blockStart = first.mPosition - RingWrap(first.mPosition, D);
  for (int c = 0; c < count; ++c) ch[c]->mNear.engine->Reset();
  for (int64_t at = blockStart - first.mRebuildSpan; at < blockStart; at += D) {
    for (int c = 0; c < count; ++c) {
      T* buffer = ch[c]->mNear.buffer.data();
      if (at < 0)
        std::fill_n(buffer, D, T(0));
      else
        RingRead(ch[c]->mHistory.data(), capacity, RingWrap(at, capacity), buffer, D);
    }
    ConvolveLevel(&ConvolutionZeroLatency::mNear, ch, count);
  }
  if (first.mNear.blockHead)
    for (int c = 0; c < count; ++c) {
      HoldFirst(ch[c]->mNear);
      FinishHeld(ch[c]->mNear);
    }
  // What this block already brought takes the place of the outputs that
  // were due for it (they came from the block head).
  const int32_t into = int32_t(first.mPosition - blockStart);
  for (int c = 0; c < count; ++c) {
    RingRead(ch[c]->mHistory.data(), capacity, RingWrap(blockStart, capacity), ch[c]->mNear.buffer.data(), into);
    ch[c]->mNearLive = true;
    ch[c]->mAlignedRun = 0;
  }
}

template <typename T>
void ConvolutionZeroLatency<T>::Remember(const T* in, int32_t frames) {
  const bool zero = std::all_of(in, in + frames, [](T v) { return v == T(0); });
  mSilentRun = zero ? mSilentRun + frames : 0;
  if (!mHistory.empty())
    RingWrite(mHistory.data(), int32_t(mHistory.size()), RingWrap(mPosition, int32_t(mHistory.size())), in, frames);
}

// out = the input convolved with h[0, D), from the window of the D − 1
// samples before it (without `direct`: out = 0, for a block head to add).
// Returns where the window holds the input (`in` may be `out`), until the
// next call.
template <typename T>
const T* ConvolutionZeroLatency<T>::Head(const T* in, T* out, int32_t frames, bool direct) {
  const int32_t D = mHeadLength;
  if (mHeadWrite + frames > int32_t(mHeadWindow.size())) {
    std::memmove(mHeadWindow.data(), mHeadWindow.data() + mHeadWrite - (D - 1), sizeof(T) * size_t(D - 1));
    mHeadWrite = D - 1;
  }
  T* window = mHeadWindow.data() + mHeadWrite - (D - 1);
  T* input = mHeadWindow.data() + mHeadWrite;
  std::copy(in, in + frames, input);
  mHeadWrite += frames;
  if (!direct || mSilentRun >= int64_t{frames} + D - 1)
    std::fill_n(out, frames, T(0));
  else
    ConvolveDirect(mResponse->HeadReversed().data(), D, window, out, frames);
  return input;
}

// After a block that took the block head: the head's window needs only its
// last D − 1 samples (frames >= D − 1).
template <typename T>
void ConvolutionZeroLatency<T>::KeepHeadWindow(const T* in, int32_t frames) {
  const int32_t keep = mHeadLength - 1;
  std::copy(in + frames - keep, in + frames, mHeadWindow.data());
  mHeadWrite = keep;
}

// A level's engine leaves its first stage's block unfinished: its products
// are kept until the level's next block starts.
template <typename T>
void ConvolutionZeroLatency<T>::HoldFirst(Level& level) {
  const ConvolutionPartitionedUniform<T>& stage = level.engine->FirstStage();
  level.heldProducts = stage.HasProducts();
  if (level.heldProducts) std::copy(stage.Accumulator(), stage.Accumulator() + level.held.size(), level.held.data());
}

// A block of the level that does not take its block head: the first stage's
// share joins the rest of the level's output for it.
template <typename T>
void ConvolutionZeroLatency<T>::FinishHeld(Level& level) {
  if (!level.heldProducts) return;
  level.heldProducts = false;
  const ResponseSpectra::Stage& s = level.blockHead->StageAt(0);
  FromSplit(level.held.data(), s.fftLength / 2, level.plan.FreqBuffer());
  level.plan.InverseUnscaled();
  const float* y = level.plan.TimeBuffer() + (s.fftLength - level.block);
  T* buffer = level.buffer.data();
  for (int32_t i = 0; i < level.block; ++i) buffer[i] += y[i];
}

// The block head of a level of block b (the tail's, T; the near engine's,
// D). Its engine's first stage has just transformed the block (the N
// samples that end with it), and its products of the block before are held,
// unfinished: one inverse transform of those products plus this block's with
// h[0, b) finishes both, and its last b samples are the block's response to
// the first b taps and to the level's first stage, added to `out`. (An
// engine on h[0, L) does the same in one stage; the level's own inverse
// transform of its first stage is saved, which is what makes the block head
// cheap: b taps convolved directly cost more than one product of b bins.)
template <typename T>
void ConvolutionZeroLatency<T>::AddBlockHead(Level& level, T* out) {
  const ResponseSpectra::Stage& s = level.blockHead->StageAt(0);
  const bool silent = mSilentRun >= s.fftLength;  // the block and the samples before it
  if (silent && !level.heldProducts) return;
  const ConvolutionPartitionedUniform<T>& stage = level.engine->FirstStage();
  FFTPlan& plan = level.plan;
  if (silent)
    FromSplit(level.held.data(), s.fftLength / 2, plan.FreqBuffer());
  else
    MultiplyAddSplitToBins(stage.NewestInputSpectrum(), stage.GroupStride(), s.Partition(0),
                           level.heldProducts ? level.held.data() : nullptr, s.fftLength / 2, plan.FreqBuffer());
  plan.InverseUnscaled();
  const float* y = plan.TimeBuffer() + (s.fftLength - level.block);
  for (int32_t i = 0; i < level.block; ++i) out[i] += y[i];
}

template class ConvolutionZeroLatency<float>;

}  // namespace olvenna
