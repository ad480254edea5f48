#include "synth/fir_ortho.h"

#include <math.h>
#include <time.h>

#include <algorithm>
#include <system_error>
#include <thread>
#include <type_traits>

#include "engine/system_memory.h"
#include "synth/decay_filter.h"

namespace olvenna {

namespace {

constexpr double kSpeedOfSound = 340.29;  // m/s
constexpr uint32_t kPolaritySeed = 345;
constexpr double kTrimThreshold = 1e-6;
// Below this many samples the envelope is quicker than starting a thread.
constexpr int kEnvelopeThreadMinLength = 32768;
// The room table of all axes (V_K) is kept for the next update, which then
// skips rebuilding it after a change of "Time Stretch", "Time Linearity" or
// "Time Attenuation" (or of the rate), when it is no larger than this: it is
// R² floats, 8.3 MB for the default preset's 1441 m and 11.6 MB for the
// largest radius (1701 m), which would be a fifth of what an instance of the
// longest presets may hold; rebuilding it takes those 150-180 ms.
constexpr size_t kKeptVolumeMaxBytes = size_t(9) << 20;

double ClockSeconds(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

// Runs `stage` and adds its process CPU time to `cpu` and its elapsed time to
// `wall`.
template <typename F>
void Timed(double& cpu, double& wall, F&& stage) {
  const double cpuStart = ClockSeconds(CLOCK_PROCESS_CPUTIME_ID);
  const double wallStart = ClockSeconds(CLOCK_MONOTONIC);
  stage();
  wall += ClockSeconds(CLOCK_MONOTONIC) - wallStart;
  cpu += ClockSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpuStart;
}

}  // namespace

int NormalizeAndTrimSignal(AlignedVector<float>& x) {
  float peak = 0.0f;
  for (float v : x) peak = std::max(peak, fabsf(v));
  // Scaled by 1/peak where the peak exceeds 1; the ends are found on the
  // scaled values, and the samples kept are scaled, moved to the front and
  // given the sign that makes the first one positive in a single pass (a
  // change of sign is exact, so the values are those of scaling, trimming
  // and negating one after another; 3.7 MB went through memory five times).
  const bool scaled = peak > 1.0f;
  const float scale = scaled ? 1.0f / peak : 1.0f;
  auto level = [&](float v) { return scaled ? v * scale : v; };
  auto audible = [&](float v) { return fabsf(level(v)) > kTrimThreshold; };
  const auto first = std::find_if(x.begin(), x.end(), audible);
  if (first == x.end()) {
    x.assign(1, 1.0f);
    return 0;
  }
  const auto last = std::find_if(x.rbegin(), x.rend(), audible).base();
  const int leading = static_cast<int>(first - x.begin());
  const size_t kept = static_cast<size_t>(last - first);
  const float sign = level(*first) < 0.0f ? -1.0f : 1.0f;
  float* out = x.data();
  const float* in = out + leading;  // ahead of out: a forward pass reads before it writes
  if (scaled)
    for (size_t i = 0; i < kept; ++i) out[i] = sign * (in[i] * scale);
  else
    for (size_t i = 0; i < kept; ++i) out[i] = sign * in[i];
  x.resize(kept);
  return leading;
}

template <typename T>
FIROrtho<T>::FIROrtho(const AlignedVector<VoomImage>& images, float range, int sampleRate, float stretch,
                      float linearity, float attenuation, float lowDecayGain, float highDecayGain) {
  static_assert(std::is_same_v<T, float>, "the generator's arithmetic is defined in float");
  Update(images, range, sampleRate, stretch, linearity, attenuation, lowDecayGain, highDecayGain);
}

template <typename T>
bool FIROrtho<T>::RoomsDiffer(const AlignedVector<VoomImage>& images, float range) const {
  if (range != mRange || images.size() != mImages.size()) return true;
  for (size_t j = 0; j < images.size(); ++j) {
    const VoomImage& a = images[j];
    const VoomImage& b = mImages[j];
    if (a.size != b.size || a.depth != b.depth || a.gain != b.gain) return true;
  }
  return false;
}

template <typename T>
void FIROrtho<T>::Update(const AlignedVector<VoomImage>& images, float range, int sampleRate, float stretch,
                         float linearity, float attenuation, float lowDecayGain, float highDecayGain) {
  const bool shape = !mCacheValid || sampleRate != mSampleRate || stretch != mStretch || linearity != mLinearity ||
                     attenuation != mAttenuation;
  // A shape change needs the room table too, when it was not kept.
  const bool rooms = !mCacheValid || RoomsDiffer(images, range) || (shape && !RoomTableKept());
  const bool decay = !mCacheValid || lowDecayGain != mLowDecayGain || highDecayGain != mHighDecayGain;
  mLastRun = {};
  mLastTimes = {};

  mRange = range;
  mImages = images;
  mK = static_cast<int>(images.size());
  mSampleRate = sampleRate;
  mStretch = stretch;
  mLinearity = linearity;
  mAttenuation = attenuation;
  mLowDecayGain = lowDecayGain;
  mHighDecayGain = highDecayGain;

  // Per-sample amplitude factors at DC (low) and Nyquist (high).
  const float wL = powf(10.0f, (lowDecayGain / static_cast<float>(sampleRate)) / 20.0f);
  const float wH = powf(10.0f, (highDecayGain / static_cast<float>(sampleRate)) / 20.0f);
  const float c0 = (wH + wL) * 0.5f;
  mDecayTaps.assign({c0, wL - c0});

  if (mK == 0) {
    // No room at all: a unit impulse, as when every room is switched off. The
    // cache is left invalid so that the next room list rebuilds everything.
    mRoom.Clear();
    mR = mN = 0;
    mRaw.clear();
    mDecayed.clear();
    mOutput.assign(1, T(1));
    mOutputLength = 1;
    mLeadingTrim = 0;
    mCacheValid = false;
    return;
  }

  if (!rooms && !shape && !decay) return;  // the output is still valid
  // The output is made again: its memory goes first.
  AlignedVector<T>().swap(mOutput);
  AlignedVector<T>().swap(mDecayed);
  if (rooms) {
    Timed(mLastTimes.roomTable, mLastTimes.roomTableWall, [&] { update_Gauss_volume(); });
    mLastRun.roomTable = true;
  }
  if (rooms || shape) {
    Timed(mLastTimes.envelope, mLastTimes.envelopeWall, [&] {
      UpdateEnvelope();
      if (mRoom.Bytes() > kKeptVolumeMaxBytes) mRoom.Clear();
    });
    mLastRun.envelope = true;
  }

  Timed(mLastTimes.decay, mLastTimes.decayWall, [&] {
    ApplyDecayStage();
    ReturnFreeHeapMemory();  // what the transforms' plans left in the heap
  });
  mLastRun.decay = true;
  Timed(mLastTimes.trim, mLastTimes.trimWall, [&] { NormalizeAndTrim(); });
  mLastRun.trim = true;
  mCacheValid = true;
}

template <typename T>
void FIROrtho<T>::update_Gauss_volume() {
  std::vector<RoomAxis> axes;
  axes.reserve(mImages.size());
  for (const VoomImage& image : mImages) axes.push_back(MakeRoomAxis(image));
  mR = RoomRadius(axes, mRange);
  mRoom.Build(axes, mR, RoomTables::kVolumeOnly);
}

template <typename T>
void FIROrtho<T>::UpdateEnvelope() {
  // The number types follow the reference chain exactly: N and the warp
  // exponent are sensitive to float-versus-double evaluation.
  mSpeed = static_cast<float>(kSpeedOfSound / static_cast<double>(mStretch));
  mMetresPerSample = mSpeed / static_cast<float>(mSampleRate);
  mN = static_cast<int>(ceilf(static_cast<float>(mR) / mSpeed * static_cast<float>(mSampleRate)));
  mP = static_cast<double>(expf(mLinearity / static_cast<float>(mK)));
  mNDouble = static_cast<double>(mN);
  mNp = pow(mNDouble, mP);

  AlignedVector<T>().swap(mRaw);  // before the new one: never both
  mRaw.assign(size_t(mN), T(0));
  const float g = static_cast<float>(exp(static_cast<double>(mAttenuation)));
  const float spreading = static_cast<float>(mK - 1) * 0.5f * g;
  const float* volume = mRoom.Volume().data();
  const int lastIndex = mR * mR;
  const double metres = static_cast<double>(mMetresPerSample);
  const bool linear = mP == 1.0;  // pow(x, 1) is exact, so this shortcut changes no bit
  // Distance travelled by sample i and the count within it.
  auto countAt = [&](int i, float& u) {
    const double t = static_cast<double>(i) + 1.0;
    const double r = linear ? mNp - t : pow(mNp - pow(t, mP), 1.0 / mP);
    u = static_cast<float>((mNDouble - r) * metres);
    const int s = std::min(static_cast<int>(ceilf(u * u)), lastIndex);
    return volume[s];
  };
  auto fill = [&](int begin, int end) {
    float u = 0.0f;
    float previous = begin > 0 ? countAt(begin - 1, u) : 0.0f;
    for (int i = begin; i < end; ++i) {
      const float count = countAt(i, u);
      mRaw[size_t(i)] = (count - previous) / (powf(u, spreading) + 1.0f);
      previous = count;
    }
  };
  // Every sample depends on its index alone (the count before a range's
  // first sample is looked up again), so two threads can share the samples
  // without changing a bit.
  std::thread helper;
  const int split = mN >= kEnvelopeThreadMinLength && SynthesisThreads() > 1 ? mN / 2 : mN;
  if (split < mN) {
    try {
      helper = std::thread(fill, split, mN);
    } catch (const std::system_error&) {
      fill(split, mN);
    }
  }
  fill(0, split);
  if (helper.joinable()) helper.join();

  PolarityRandom random(kPolaritySeed);
  for (T& x : mRaw)
    if (random.Next() % 2 == 0) x = -x;
}

template <typename T>
void FIROrtho<T>::ApplyDecayStage() {
  if (mLowDecayGain <= 0.0f || mHighDecayGain <= 0.0f) {
    // Only the first N decayed samples are kept: the decay computes no more.
    ApplyDecayHead(mRaw, mDecayTaps[0], mDecayTaps[1], mOutput);
  } else {
    // Both gains growing: no decay stage. Start from the raw envelope all the
    // same, never from an output that was already trimmed.
    mOutput = mRaw;
  }
  if (mKeepDecayed) mDecayed = mOutput;
}

template <typename T>
size_t FIROrtho<T>::CachedBytes() const {
  return mRoom.Bytes() + (mRaw.capacity() + mOutput.capacity() + mDecayed.capacity()) * sizeof(T);
}

template <typename T>
void FIROrtho<T>::NormalizeAndTrim() {
  mLeadingTrim = NormalizeAndTrimSignal(mOutput);
  mOutputLength = static_cast<int>(mOutput.size());
}

template class FIROrtho<float>;

}  // namespace olvenna
