// olvenna_soak: several plug-in instances in one process, played for a
// long time the way a busy host plays them. Audio threads call the
// instances at real-time pacing in short blocks; the main thread automates
// every parameter, recalls presets, reads and restores state, and destroys
// and recreates instances. At the end every instance must play the
// response of its final parameters (the same as a new instance given its
// state) and the heap must be back where it started.
//
//   olvenna_soak [--seconds N] [--instances N] [--threads N] [--rate HZ] [--block N]
//
// Prints its figures and exits with 1 when a check fails.

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "plugin/olvenna.h"
#include "tools/soak/soak_host.h"

namespace olvenna::soak {
namespace {

using Clock = std::chrono::steady_clock;

struct Options {
  double seconds = 600.0;
  int instances = 4;
  int threads = 2;
  double rate = 48000.0;
  int block = 64;
};

bool ParseArgs(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (i + 1 >= argc) return false;
    const char* value = argv[++i];
    if (arg == "--seconds")
      o.seconds = std::atof(value);
    else if (arg == "--instances")
      o.instances = std::atoi(value);
    else if (arg == "--threads")
      o.threads = std::atoi(value);
    else if (arg == "--rate")
      o.rate = std::atof(value);
    else if (arg == "--block")
      o.block = std::atoi(value);
    else
      return false;
  }
  return o.seconds > 0 && o.instances > 0 && o.threads > 0 && o.threads <= o.instances && o.block > 0 &&
         o.block <= 8192 && o.rate >= 8000.0;
}

std::size_t HeapInUse() {
  const struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}

// A place in the host's rack: the audio thread plays what `live` points
// to; the main thread swaps instances in and out.
struct Slot {
  std::atomic<Instance*> live{nullptr};
  std::atomic<bool> busy{false};  // the audio thread is inside `live`
  AutomationRing automation;
  std::unique_ptr<Instance> owned;  // main thread only
};

struct AudioStats {
  std::uint64_t callbacks = 0;
  std::uint64_t late = 0;       // longer than the period
  std::uint64_t overruns = 0;   // the thread fell more than 20 periods behind
  std::uint64_t nonFinite = 0;  // callbacks with a sample that is not finite
  double worstSeconds = 0.0;
};

// Bursts of noise and stretches of silence, so that the plug-in also rings
// out and skips silence.
std::vector<double> TestSignal(double rate, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> noise(-0.3, 0.3);
  std::vector<double> x(std::size_t(rate * 4.0), 0.0);
  for (std::size_t i = 0; i < x.size(); ++i)
    if ((i / std::size_t(rate * 0.5)) % 3 != 2) x[i] = noise(rng);
  return x;
}

class AudioThread {
 public:
  AudioThread(std::vector<Slot*> slots, const Options& o, unsigned seed)
      : mSlots(std::move(slots)), mOptions(o), mSignal(TestSignal(o.rate, seed)) {
    for (auto& ch : mOut) ch.assign(std::size_t(o.block), 0.0);
  }

  void Start() {
    mThread = std::thread([this] { Run(); });
  }
  void Stop() {
    mStop.store(true);
    mThread.join();
  }
  const AudioStats& Stats() const { return mStats; }  // after Stop

 private:
  void Run() {
    const int block = mOptions.block;
    const auto period = std::chrono::duration<double>(block / mOptions.rate);
    const auto periodTicks = std::chrono::duration_cast<Clock::duration>(period);
    Clock::time_point next = Clock::now();
    std::size_t pos = 0;
    while (!mStop.load(std::memory_order_relaxed)) {
      next += periodTicks;
      std::this_thread::sleep_until(next);
      if (pos + std::size_t(block) > mSignal.size()) pos = 0;
      double* in[2] = {mSignal.data() + pos, mSignal.data() + (mSignal.size() - pos - std::size_t(block))};
      pos += std::size_t(block);
      for (Slot* slot : mSlots) PlaySlot(*slot, in, block, period.count());
      if (Clock::now() > next + 20 * periodTicks) {
        ++mStats.overruns;
        next = Clock::now();
      }
    }
  }

  void PlaySlot(Slot& slot, double* const in[2], int block, double period) {
    // Announce first, then look: the main thread clears `live` and waits
    // for `busy` to drop, so it never destroys an instance in use.
    slot.busy.store(true);
    Instance* instance = slot.live.load();
    if (instance) {
      mChanges.Clear();
      AutomationRing::Point p;
      for (int n = 0; n < 48 && slot.automation.Pop(p); ++n) mChanges.Set(p.id, p.value, (n * 7) % block);
      double* out[2] = {mOut[0].data(), mOut[1].data()};
      const Clock::time_point t0 = Clock::now();
      instance->Process(in, out, block, &mChanges);
      const double took = std::chrono::duration<double>(Clock::now() - t0).count();
      ++mStats.callbacks;
      if (took > period) ++mStats.late;
      mStats.worstSeconds = std::max(mStats.worstSeconds, took);
      for (int c = 0; c < 2; ++c) {
        if (!std::all_of(out[c], out[c] + block, [](double v) { return std::isfinite(v); })) {
          ++mStats.nonFinite;
          break;
        }
      }
    }
    slot.busy.store(false);
  }

  std::vector<Slot*> mSlots;
  Options mOptions;
  std::vector<double> mSignal;
  std::array<std::vector<double>, 2> mOut;
  FixedParamChanges mChanges;
  AudioStats mStats;
  std::atomic<bool> mStop{false};
  std::thread mThread;
};

struct MainStats {
  std::uint64_t automation = 0, presets = 0, stateReads = 0, stateRestores = 0, recreated = 0;
  std::uint64_t computations = 0, swaps = 0;  // of instances already destroyed
};

// Takes the instance out of the rack, waiting until no audio thread is in it.
std::unique_ptr<Instance> Unplug(Slot& slot, MainStats& stats) {
  slot.live.store(nullptr);
  while (slot.busy.load()) std::this_thread::yield();
  std::unique_ptr<Instance> out = std::move(slot.owned);
  if (out) {
    out->Plug().WaitForIrWorker();
    stats.computations += std::uint64_t(out->Plug().IrComputationsStarted());
    stats.swaps += std::uint64_t(out->Plug().IrSwaps());
  }
  return out;
}

void Plug(Slot& slot, std::unique_ptr<Instance> instance) {
  slot.owned = std::move(instance);
  slot.live.store(slot.owned.get());
}

// Plays on (silence, as a host does between songs) until every change has
// been computed and swapped in.
void Settle(Instance& instance, int block) {
  const std::size_t n = std::size_t(block);
  std::vector<double> zeros(n, 0.0), l(n), r(n);
  double* in[2] = {zeros.data(), zeros.data()};
  double* out[2] = {l.data(), r.data()};
  for (int i = 0; i < 100; ++i) {
    instance.Process(in, out, block, nullptr);
    instance.Plug().WaitForIrWorker();
    if (!instance.Plug().IrDirty() && !instance.Plug().BackReady()) {
      instance.Process(in, out, block, nullptr);
      return;
    }
  }
}

// Both instances cleared, fed the same impulse; the largest difference of
// their outputs and the larger peak.
struct Comparison {
  double maxDiff = 0.0;
  double peak = 0.0;
  double peakA = 0.0, peakB = 0.0;
};

Comparison CompareImpulse(Instance& a, Instance& b, double rate, int block, int frames) {
  const std::size_t n = std::size_t(block);
  std::vector<double> inL(n, 0.0), inR(n, 0.0), aL(n), aR(n), bL(n), bR(n);
  // A set-up clears every signal memory (activation does not); a few blocks
  // of silence then let delays and levels reach their values, which a new
  // instance has not played yet.
  for (Instance* i : {&a, &b}) {
    i->Component()->setActive(false);
    Steinberg::Vst::ProcessSetup setup{Steinberg::Vst::kRealtime, Steinberg::Vst::kSample64, block, rate};
    i->Processor()->setupProcessing(setup);
    i->Component()->setActive(true);
    double* in[2] = {inL.data(), inR.data()};
    double* out[2] = {aL.data(), aR.data()};
    for (int k = 0; k < 8; ++k) i->Process(in, out, block, nullptr);
  }
  Comparison c;
  for (int done = 0; done < frames; done += block) {
    inL[0] = done == 0 ? 1.0 : 0.0;
    inR[1] = done == 0 ? -0.5 : 0.0;
    double* in[2] = {inL.data(), inR.data()};
    double* outA[2] = {aL.data(), aR.data()};
    double* outB[2] = {bL.data(), bR.data()};
    a.Process(in, outA, block, nullptr);
    b.Process(in, outB, block, nullptr);
    for (std::size_t i = 0; i < n; ++i) {
      c.maxDiff = std::max({c.maxDiff, std::fabs(aL[i] - bL[i]), std::fabs(aR[i] - bR[i])});
      c.peak = std::max({c.peak, std::fabs(aL[i]), std::fabs(aR[i]), std::fabs(bL[i]), std::fabs(bR[i])});
      c.peakA = std::max({c.peakA, std::fabs(aL[i]), std::fabs(aR[i])});
      c.peakB = std::max({c.peakB, std::fabs(bL[i]), std::fabs(bR[i])});
    }
  }
  return c;
}

// The host's rack: the instances in their slots and the audio threads that
// play them, each thread a share of the slots.
struct Rack {
  std::vector<std::unique_ptr<Slot>> slots;
  std::vector<std::unique_ptr<AudioThread>> threads;
};

void Assemble(Rack& rack, const Options& o) {
  for (int i = 0; i < o.instances; ++i) {
    rack.slots.push_back(std::make_unique<Slot>());
    Plug(*rack.slots.back(), std::make_unique<Instance>(o.rate, o.block));
  }
  for (int t = 0; t < o.threads; ++t) {
    std::vector<Slot*> mine;
    for (int i = t; i < o.instances; i += o.threads) mine.push_back(rack.slots[std::size_t(i)].get());
    rack.threads.push_back(std::make_unique<AudioThread>(std::move(mine), o, 17u + unsigned(t)));
  }
}

// The main thread's side of a busy host, one tick (10 ms) at a time.
class HostMainThread {
 public:
  HostMainThread(Rack& rack, const Options& o)
      : mRack(rack),
        mOptions(o),
        mParams(rack.slots[0]->owned->Plug().NParams()),
        mPresets(rack.slots[0]->owned->Plug().NPresets()),
        mNextParam(std::size_t(o.instances), 0) {}

  void Tick(std::uint64_t tick) {
    Automate();
    Slot& slot = *mRack.slots[std::size_t(Pick(mOptions.instances))];
    if (tick % 100 == 50 && mPresets > 1) {  // a preset recalled through the program change
      if (slot.automation.Push({kVst3PresetParamId, double(Pick(mPresets)) / (mPresets - 1)})) ++mStats.presets;
    }
    if (tick % 300 == 150) slot.automation.Push({kVst3BypassParamId, 1.0});
    if (tick % 300 == 170) {
      for (auto& s : mRack.slots) s->automation.Push({kVst3BypassParamId, 0.0});
    }
    if (tick % 50 == 25) {  // the host saves its project
      mSavedStates.push_back(slot.owned->GetState());
      if (mSavedStates.size() > 32) mSavedStates.erase(mSavedStates.begin());
      ++mStats.stateReads;
    }
    if (tick % 150 == 75 && !mSavedStates.empty()) {  // and loads one
      slot.owned->SetState(mSavedStates[std::size_t(Pick(int(mSavedStates.size())))]);
      ++mStats.stateRestores;
    }
    if (tick % 700 == 350) Recreate(*mRack.slots[std::size_t(Pick(mOptions.instances))]);
  }

  MainStats& Stats() { return mStats; }

 private:
  int Pick(int n) { return int(mRng() % unsigned(n)); }

  // Every parameter of every instance in turn, a point per instance each
  // tick: a host playing back automation lanes.
  void Automate() {
    for (int i = 0; i < mOptions.instances; ++i) {
      int& p = mNextParam[std::size_t(i)];
      if (mRack.slots[std::size_t(i)]->automation.Push({ParamID(p), mUnit(mRng)})) ++mStats.automation;
      p = (p + 1) % mParams;
    }
  }

  // An instance removed and a new one inserted.
  void Recreate(Slot& s) {
    Unplug(s, mStats).reset();
    auto fresh = std::make_unique<Instance>(mOptions.rate, mOptions.block);
    if (!mSavedStates.empty()) fresh->SetState(mSavedStates.back());
    Plug(s, std::move(fresh));
    ++mStats.recreated;
  }

  Rack& mRack;
  const Options& mOptions;
  std::mt19937 mRng{1234};
  std::uniform_real_distribution<double> mUnit{0.0, 1.0};
  const int mParams;
  const int mPresets;
  std::vector<std::vector<std::uint8_t>> mSavedStates;
  std::vector<int> mNextParam;
  MainStats mStats;
};

// Plays the rack for o.seconds while the main thread works; the audio
// threads are stopped at the end.
void Soak(Rack& rack, const Options& o, MainStats& stats) {
  HostMainThread host(rack, o);
  for (auto& t : rack.threads) t->Start();
  const Clock::time_point start = Clock::now();
  const auto deadline = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(o.seconds));
  std::printf("soak: %.0f s, %d instances on %d audio threads, %.0f Hz, blocks of %d (%.3f ms)\n", o.seconds,
              o.instances, o.threads, o.rate, o.block, 1000.0 * o.block / o.rate);
  std::fflush(stdout);
  std::uint64_t tick = 0;
  for (Clock::time_point now = start; now < deadline; now = Clock::now(), ++tick) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    host.Tick(tick);
    if (tick % 6000 == 5999) {
      std::printf("  %5.0f s: heap %.1f MB\n", std::chrono::duration<double>(now - start).count(),
                  double(HeapInUse()) / 1e6);
      std::fflush(stdout);
    }
  }
  for (auto& t : rack.threads) t->Stop();
  stats = host.Stats();
}

// The figures of the run; false when an audio thread output a sample that
// is not finite.
bool Report(const Rack& rack, const Options& o, const MainStats& stats) {
  AudioStats audio;
  for (auto& t : rack.threads) {
    const AudioStats& s = t->Stats();
    audio.callbacks += s.callbacks;
    audio.late += s.late;
    audio.overruns += s.overruns;
    audio.nonFinite += s.nonFinite;
    audio.worstSeconds = std::max(audio.worstSeconds, s.worstSeconds);
  }
  std::uint64_t computations = stats.computations, swaps = stats.swaps;
  for (auto& s : rack.slots) {
    computations += std::uint64_t(s->owned->Plug().IrComputationsStarted());
    swaps += std::uint64_t(s->owned->Plug().IrSwaps());
  }
  const double period = o.block / o.rate;
  std::printf("callbacks: %llu, late (longer than the %.3f ms period): %llu (%.3f %%), worst callback: %.3f ms\n",
              (unsigned long long)audio.callbacks, 1000.0 * period, (unsigned long long)audio.late,
              audio.callbacks ? 100.0 * double(audio.late) / double(audio.callbacks) : 0.0,
              1000.0 * audio.worstSeconds);
  std::printf("audio threads fallen behind by more than 20 periods: %llu\n", (unsigned long long)audio.overruns);
  std::printf("response computations: %llu, swaps: %llu\n", (unsigned long long)computations,
              (unsigned long long)swaps);
  std::printf(
      "automation points: %llu, preset recalls: %llu, state reads: %llu, state restores: %llu, "
      "instances recreated: %llu\n",
      (unsigned long long)stats.automation, (unsigned long long)stats.presets, (unsigned long long)stats.stateReads,
      (unsigned long long)stats.stateRestores, (unsigned long long)stats.recreated);
  if (audio.nonFinite > 0)
    std::printf("FAIL: %llu callbacks output a sample that is not finite\n", (unsigned long long)audio.nonFinite);
  return audio.nonFinite == 0;
}

// Each instance against a new one given its final state.
bool ResponsesMatch(const Rack& rack, const Options& o) {
  bool ok = true;
  const int compareFrames = int(o.rate * 2.0);
  for (std::size_t i = 0; i < rack.slots.size(); ++i) {
    Instance& played = *rack.slots[i]->owned;
    Settle(played, o.block);
    Instance fresh(o.rate, o.block);
    fresh.SetState(played.GetState());
    const Comparison c = CompareImpulse(played, fresh, o.rate, o.block, compareFrames);
    const bool same = c.maxDiff <= 1e-5 * std::max(c.peak, 1e-3);
    std::printf("instance %zu: final response %s (largest difference %.3g, peak %.3g)\n", i,
                same ? "matches its parameters" : "DIFFERS from its parameters", c.maxDiff, c.peak);
    if (!same) {
      std::printf(
          "  played: peak %.3g, response %d samples, bypass %d; new: peak %.3g, response %d samples, bypass %d\n",
          c.peakA, played.Plug().ActiveIrLength(), int(played.Plug().IsBypassed()), c.peakB,
          fresh.Plug().ActiveIrLength(), int(fresh.Plug().IsBypassed()));
    }
    ok = ok && same;
  }
  return ok;
}

// Small process-wide caches may stay; one leaked instance is megabytes.
bool HeapBack(std::size_t heapAtStart) {
  const std::size_t heapAtEnd = HeapInUse();
  const double grew = double(heapAtEnd) - double(heapAtStart);
  const bool back = grew < 256.0 * 1024.0;
  std::printf("heap in use: %.2f MB at the start, %.2f MB at the end (%+.1f KB): %s\n", double(heapAtStart) / 1e6,
              double(heapAtEnd) / 1e6, grew / 1024.0, back ? "back" : "NOT BACK");
  return back;
}

int Run(const Options& o) {
  // The first instance of a process sets up what every later one shares;
  // the heap is measured from there on.
  { Instance warmUp(o.rate, o.block); }
  const std::size_t heapAtStart = HeapInUse();
  bool ok = true;
  {
    Rack rack;
    Assemble(rack, o);
    MainStats stats;
    Soak(rack, o, stats);
    ok = Report(rack, o, stats);
    ok = ResponsesMatch(rack, o) && ok;
    for (auto& s : rack.slots) Unplug(*s, stats).reset();
  }
  ok = HeapBack(heapAtStart) && ok;
  std::printf("soak: %s\n", ok ? "passed" : "FAILED");
  return ok ? 0 : 1;
}

}  // namespace
}  // namespace olvenna::soak

int main(int argc, char** argv) {
  olvenna::soak::Options options;
  if (!olvenna::soak::ParseArgs(argc, argv, options)) {
    std::fprintf(stderr, "usage: olvenna_soak [--seconds N] [--instances N] [--threads N] [--rate HZ] [--block N]\n");
    return 2;
  }
  return olvenna::soak::Run(options);
}
