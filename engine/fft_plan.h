#pragma once
// One single-precision real DFT of length N with its own aligned buffers.
//
// Layout: the forward transform writes K = N/2 + 1 complex bins (the ordinary
// real-to-complex layout, no Nyquist packing), unscaled. The inverse reads K
// bins and is scaled by 1/N, so Inverse(Forward(x)) == x.
//
// Protocol: data never lives in the plan. Callers copy N floats into
// TimeBuffer(), call Forward(), and copy K bins out of FreqBuffer(); the
// inverse the other way round.
//
// The transform library behind the plan (FFTW, engine/fftw/) decides which
// lengths it runs well, so callers ask the plan for a length rather than
// choosing one: RealtimeLength for transforms executed on the audio thread,
// FastLength for the rest.
//
// Threads: tags of framework/thread_contract.h beside each call.

#include <cstdint>
#include <memory>

#include "engine/aligned_vector.h"

namespace olvenna {

class FFTPlan {
 public:
  // [any-thread] An empty plan.
  FFTPlan();
  // [main-thread or worker-thread, allocates, locks]
  ~FFTPlan();
  FFTPlan(const FFTPlan&) = delete;
  FFTPlan& operator=(const FFTPlan&) = delete;

  // [any-thread] The smallest length >= n (n >= 1) that this back end
  // transforms at full speed.
  static int FastLength(int n);
  // [any-thread] The same among the lengths whose execution allocates
  // nothing: the lengths for transforms on the audio thread.
  static int RealtimeLength(int n);

  // [main-thread or worker-thread, allocates, locks] Builds (or rebuilds)
  // the plan for length n >= 1. Throws std::bad_alloc when out of memory.
  void Init(int n);
  // [main-thread or worker-thread, allocates, locks] The same on buffers the
  // caller owns and keeps alive while the plan exists: `time` holds n floats
  // and `freq` n/2 + 1 bins at least, both aligned like AlignedVector's.
  // Plans of different lengths may share them (one at a time), which saves
  // a pair of buffers per length; for a given length the plan is the one
  // Init(n) makes, so the results are the same to the bit. Init neither
  // reads nor writes the buffers, so a plan may be made while another
  // thread still transforms in them with another plan.
  void Init(int n, float* time, Complex* freq);
  // [main-thread or worker-thread, allocates, locks] Init(n, time, freq) in
  // two steps, for a caller that transforms forward while another thread
  // plans the inverse: InitForward plans the forward transform only;
  // AddInverse, on this plan once InitForward has returned, plans the
  // inverse, and may run while another thread calls Forward().
  void InitForward(int n, float* time, Complex* freq);
  void AddInverse();
  // [main-thread or worker-thread, allocates, locks] Frees buffers and plan; harmless
  // on an empty plan. The lengths stay.
  void Release();
  // [main-thread or worker-thread, allocates, locks] Frees what only the
  // forward transform uses (FFTW: half of a long plan's tables, 6.4 MB at
  // 2^20 points), for a caller that has made its last forward transform;
  // Forward() may not be called again until the next Init.
  void ReleaseForward();

  // [audio-thread & processing or worker-thread] One thread at a time per
  // plan. Real-time safe for a RealtimeLength length; a FastLength length
  // that is not one may allocate inside the back end (never used on the
  // audio thread).
  void Forward();  // TimeBuffer -> FreqBuffer, unscaled
  void Inverse();  // FreqBuffer -> TimeBuffer, scaled by 1/N
  // Inverse without the 1/N factor, for callers that fold it into their data.
  // May overwrite FreqBuffer.
  void InverseUnscaled();

  // [any-thread] Fixed by Init; the buffers belong to the plan's thread.
  int Length() const { return mLength; }
  int Bins() const { return mBins; }
  float* TimeBuffer() { return mTimeData; }
  Complex* FreqBuffer() { return mFreqData; }
  const float* TimeBuffer() const { return mTimeData; }
  const Complex* FreqBuffer() const { return mFreqData; }

 private:
  // The transform library's plan for one length, defined by the back end.
  struct Backend;
  struct BackendDeleter {
    void operator()(Backend* backend) const;
  };
  using BackendPtr = std::unique_ptr<Backend, BackendDeleter>;
  // Neither reads nor writes `time` and `freq`. Both directions, or with
  // forwardOnly the forward one until AddBackendInverse.
  static BackendPtr MakeBackend(int n, float* time, Complex* freq, bool forwardOnly = false);
  static void AddBackendInverse(Backend& backend, int n, float* time, Complex* freq);
  static void ReleaseBackendForward(Backend& backend);

  int32_t mLength = 0;
  int32_t mBins = 0;
  AlignedVector<float> mTime;  // own buffers; empty when the caller's are used
  Spectrum mFreq;
  float* mTimeData = nullptr;
  Complex* mFreqData = nullptr;
  BackendPtr mBackend;
};

// [any-thread] Smallest m >= n (n >= 1) whose prime factors are all in {2, 3, 5, 7}.
int NextSmoothLength(int n);
// [any-thread] The same, but even.
int NextEvenSmoothLength(int n);
// [any-thread] Smallest m >= n (n >= 1) whose prime factors are all in {2, 3, 5}.
int NextFiveSmoothLength(int n);

}  // namespace olvenna
