#pragma once
// Impulse-response generator: room table → raw envelope → progressive decay →
// normalise and trim. Every stage is cached; Update reruns only the stages
// whose inputs changed, always starting again from the cached raw envelope.
// Threads (tags of framework/thread_contract.h beside each call): one
// computation at a time; its stages share their work with helper threads
// they join before they return.

#include <cstdint>

#include "engine/aligned_vector.h"
#include "synth/gauss_volume.h"
#include "synth/voom.h"

namespace olvenna {

// The fixed per-sample polarity pattern: a 32-bit linear congruential
// generator reproduced exactly, so every computation gets the same signs.
class PolarityRandom {
 public:
  // [any-thread]
  explicit PolarityRandom(uint32_t seed) : mState(seed) {}
  // [any-thread] One object per thread.
  int Next() {
    mState = mState * 214013u + 2531011u;
    return static_cast<int>((mState >> 16) & 0x7FFFu);
  }

 private:
  uint32_t mState;
};

// [worker-thread, allocates] Scales the signal down to a peak of 1 when it
// exceeds 1, drops the leading and trailing samples at or below 1e-6 and
// makes the first sample positive.
// A signal with nothing above the threshold becomes the unit impulse {1}.
// Returns the number of leading samples removed.
int NormalizeAndTrimSignal(AlignedVector<float>& x);

// Which stages the last Update ran.
struct GeneratorStages {
  bool roomTable = false;
  bool envelope = false;
  bool decay = false;
  bool trim = false;
};

// Time spent per stage in the last Update (0 for stages that did not run).
// Stages may split their work over helper threads, which a clock of the
// calling thread would not see: the plain fields are CPU seconds of the whole
// process while the stage ran (so another busy thread of the process, an
// audio thread for one, is counted too), the *Wall fields elapsed seconds.
struct GeneratorTimes {
  double roomTable = 0.0;
  double envelope = 0.0;
  double decay = 0.0;
  double trim = 0.0;
  double roomTableWall = 0.0;
  double envelopeWall = 0.0;
  double decayWall = 0.0;
  double trimWall = 0.0;
};

template <typename T>
class FIROrtho {
 public:
  // [worker-thread, allocates, locks, blocks] Builds the generator and runs
  // its first Update with these inputs.
  FIROrtho(const AlignedVector<VoomImage>& images, float range, int sampleRate, float stretch, float linearity,
           float attenuation, float lowDecayGain, float highDecayGain);
  FIROrtho(const FIROrtho&) = delete;
  FIROrtho& operator=(const FIROrtho&) = delete;

  // [worker-thread, allocates, locks, blocks] Brings the output up to date.
  // The decay gains are in dB per second (negative for a decay); range is
  // the dynamic range of the room model.
  void Update(const AlignedVector<VoomImage>& images, float range, int sampleRate, float stretch, float linearity,
              float attenuation, float lowDecayGain, float highDecayGain);

  // [worker-thread, allocates, locks, blocks] Stages, public so that tools
  // can rerun them; Update is the normal entry.
  void update_Gauss_volume();
  // The raw envelope from the room table (the output is left to the decay
  // stage, which always follows).
  void UpdateEnvelope();
  void NormalizeAndTrim();

  // [worker-thread] Whether the decay stage keeps a copy of its result
  // before normalisation (for tools that show the stages); off by default,
  // as the copy costs N floats that nothing else reads.
  void KeepDecayedEnvelope(bool keep) { mKeepDecayed = keep; }

  // [worker-thread] What the last Update left, until the next one.
  const AlignedVector<T>& Output() const { return mOutput; }
  const AlignedVector<T>& RawEnvelope() const { return mRaw; }
  // The N samples of the last decay stage before normalisation and trimming,
  // when KeepDecayedEnvelope is on; else empty.
  const AlignedVector<T>& DecayedEnvelope() const { return mDecayed; }
  // Whether the room table is kept for the next update (see kKeptVolumeMaxBytes).
  bool RoomTableKept() const { return mRoom.K() > 0; }
  // Bytes the generator holds between updates.
  size_t CachedBytes() const;
  const GaussVolume& Room() const { return mRoom; }
  int R() const { return mR; }
  int N() const { return mN; }
  int K() const { return mK; }
  int LeadingTrim() const { return mLeadingTrim; }
  const AlignedVector<T>& DecayTaps() const { return mDecayTaps; }
  GeneratorStages LastRun() const { return mLastRun; }
  GeneratorTimes LastTimes() const { return mLastTimes; }

 private:
  bool RoomsDiffer(const AlignedVector<VoomImage>& images, float range) const;
  void ApplyDecayStage();

  AlignedVector<T> mOutput;
  int mOutputLength = 0;
  int mLeadingTrim = 0;
  AlignedVector<VoomImage> mImages;
  int mK = 0;
  int mR = 0;
  float mRange = 0.0f;
  int mSampleRate = 0;
  float mStretch = 0.0f;
  float mLinearity = 0.0f;
  float mAttenuation = 0.0f;
  float mLowDecayGain = 0.0f;
  float mHighDecayGain = 0.0f;
  AlignedVector<T> mDecayTaps;
  double mP = 1.0;
  double mNDouble = 0.0;
  double mNp = 0.0;
  GaussVolume mRoom;
  AlignedVector<T> mRaw;
  AlignedVector<T> mDecayed;
  float mSpeed = 0.0f;
  float mMetresPerSample = 0.0f;
  int mN = 0;

  bool mCacheValid = false;  // false until an Update has run every stage
  bool mKeepDecayed = false;
  GeneratorStages mLastRun;
  GeneratorTimes mLastTimes;
};

extern template class FIROrtho<float>;

}  // namespace olvenna
