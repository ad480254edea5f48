// The impulse-response display, tested through the pictures it draws.

#include "editor/ir_display.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "editor/ir_display_pictures.h"
#include "support/reference.h"

namespace olvenna {

class IrDisplayTestAccess {
 public:
  static std::mutex& Mutex(IOlvennaWaveformSpectrogram& d) { return d.mMutex; }
};

namespace {

using test::DisplayWindow;
using test::IsBlack;

const IColor kOpaqueTimeColor(255, 0, 255, 0);
const IColor kFullAmber(255, 255, 187, 0);
const IText kTimeStyle = layout::DisplayText().WithColor(IColor(178, 0, 255, 0));
const IText kLevelStyle = layout::DisplayText().WithColor(IColor(178, 255, 255, 0));

// The time axis by its definition, in double: the pixel column of time t
// within a response of length T.
int AxisColumn(double t, double T) { return int(72.0 + 424.0 * std::log(1.0 + (std::numbers::e - 1.0) * t / T)); }

AlignedVector<float> Aligned(const std::vector<float>& v) { return AlignedVector<float>(v.begin(), v.end()); }

// Noise falling off like a room, its first sample at full scale.
AlignedVector<float> RoomLike(size_t n, uint32_t seed) {
  std::vector<float> v = test::Noise(n, seed, 4.0 / double(n));
  v[0] = 1.0f;
  return Aligned(v);
}

bool HasRedOnly(const IColor& c) { return c.R > 0 && c.G == 0 && c.B == 0; }

TEST(IrDisplay, OneSampleResponseIsOneVerticalLineAtTheOrigin) {
  DisplayWindow w(44100, AlignedVector<float>{1.0f});
  for (int y = 44; y <= 144; ++y) EXPECT_FALSE(IsBlack(w.At(72, y))) << y;
  for (int y = 48; y <= 140; ++y) {
    if (y == 94 || y == 119) continue;  // level grid
    EXPECT_TRUE(IsBlack(w.At(71, y))) << y;
    EXPECT_TRUE(IsBlack(w.At(73, y))) << y;
    EXPECT_TRUE(IsBlack(w.At(200, y))) << y;
  }
  // Its spectrogram is one column just above −120 dB: nothing shows.
  for (int y = 196; y < 306; ++y) {
    if (y == 242 || y == 274) continue;  // frequency grid
    for (int x = 72; x < 420; ++x) ASSERT_TRUE(IsBlack(w.At(x, y))) << x << "," << y;
  }
}

// A spike shows where the warped axis puts its time, as high as its level.
TEST(IrDisplay, SpikeStandsAtItsTimeAndLevel) {
  AlignedVector<float> ir(65536, 0.0f);
  ir[0] = 1.0f;
  ir[24576] = 0.375f;  // three eighths of the length, three eighths of the peak
  DisplayWindow w(44100, ir);
  const int x = AxisColumn(24576, 65536);
  ASSERT_EQ(x, 282);
  for (int y = 106; y < 144; ++y) {
    if (y == 119) continue;  // level grid
    EXPECT_TRUE(HasRedOnly(w.At(x, y))) << y;
    EXPECT_TRUE(IsBlack(w.At(x - 1, y))) << y;
    EXPECT_TRUE(IsBlack(w.At(x + 1, y))) << y;
  }
  EXPECT_TRUE(IsBlack(w.At(x, 105)));
  // The silence around it lies on the baseline.
  for (int px : {250, 300, 400, 480}) EXPECT_TRUE(HasRedOnly(w.At(px, 144))) << px;
}

// 65536 samples at 44100 Hz: 1.49 s, grid lines at a half, a quarter and an
// eighth of it (62.0 %, 35.7 % and 19.5 % of the width), labels centred 16
// pixels left of the full length and of each line.
TEST(IrDisplay, TimeGridAndLabelsOfA65536SampleResponse) {
  DisplayWindow w(44100, RoomLike(65536, 3));
  const struct {
    int eighths;
    double fraction;
    const char* label;
  } marks[] = {{8, 1.0, "1.49"}, {4, 0.620, "0.74"}, {2, 0.357, "0.37"}, {1, 0.195, "0.19"}};
  for (const auto& m : marks) {
    SCOPED_TRACE(m.label);
    const int x = AxisColumn(m.eighths, 8);
    EXPECT_NEAR((x - 72) / 424.0, m.fraction, 0.003);
    if (m.eighths < 8) {
      for (int y : {44, 60, 80, 100, 130, 144}) EXPECT_EQ(w.At(x, y), kOpaqueTimeColor) << y;
    }
    EXPECT_TRUE(test::ShowsTextAlone(*w.graphics, kTimeStyle, m.label, IRECT(x - 24, 145, x - 8, 153),
                                     IRECT(x - 36, 145, x + 4, 175)));
  }
  EXPECT_TRUE(test::ShowsTextAlone(*w.graphics, kTimeStyle, "Sec", IRECT(72, 145, 88, 153), IRECT(64, 145, 96, 175)));
}

TEST(IrDisplay, LevelLabelsMarkThePeakItsHalfAndItsQuarter) {
  DisplayWindow w(44100, RoomLike(4096, 5));
  const struct {
    int y;
    const char* label;
  } marks[] = {{44, "0.00 dB"}, {94, "-6.02 dB"}, {119, "-12.04 dB"}};
  for (const auto& m : marks) {
    SCOPED_TRACE(m.label);
    // The label box, right of where the waveform has died away.
    const IRECT box(420, m.y, 512, m.y + 14);
    const auto reference = test::Picture([&](IGraphics& g) {
      g.DrawIText(kLevelStyle, m.label, IRECT(456, m.y, 472, m.y + 8));
      if (m.y > 44) g.DrawLine(IColor(255, 255, 255, 0), 72, m.y, 496, m.y, IGraphics::LineMode::kCopy);
    });
    EXPECT_EQ(test::DifferingPixels(*w.graphics, *reference, box), 0);
  }
}

// Half the sample rate at the top, a quarter in the middle, an eighth below,
// following the sample rate of the last update.
TEST(IrDisplay, FrequencyLabelsFollowTheLastSampleRate) {
  DisplayWindow w(44100, AlignedVector<float>{1.0f});
  const struct {
    int rate;
    const char* labels[3];
  } cases[] = {{44100, {"22 kHz", "11 kHz", "5 kHz"}},
               {48000, {"24 kHz", "12 kHz", "6 kHz"}},
               {96000, {"48 kHz", "24 kHz", "12 kHz"}}};
  const int rows[3] = {178, 242, 274};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rate);
    w.display->SetComputing(true);
    w.display->UpdateImpulseResponse(c.rate, AlignedVector<float>{1.0f});
    w.display->SetComputing(false);
    w.graphics->Tick();
    const auto reference = test::Picture([&](IGraphics& g) {
      for (int k = 0; k < 3; ++k) {
        g.DrawIText(kLevelStyle, c.labels[k], IRECT(456, rows[k], 472, rows[k] + 8));
        if (k > 0) g.DrawLine(IColor(255, 255, 255, 0), 72, rows[k], 496, rows[k], IGraphics::LineMode::kCopy);
      }
    });
    EXPECT_EQ(test::DifferingPixels(*w.graphics, *reference, IRECT(380, 176, 512, 300)), 0);
  }
}

// "Computing" in red while a response is being made, "Ready" in green
// afterwards, centred on x 302 at the top of the waveform area.
TEST(IrDisplay, StatusReadsComputingInRedThenReadyInGreen) {
  DisplayWindow w(44100, AlignedVector<float>{1.0f});
  const IRECT status(282, 44, 322, 60), box(240, 44, 364, 64);
  const auto colours = [&](bool& red, bool& green) {
    red = green = false;
    for (int y = box.T; y < box.B; ++y)
      for (int x = box.L; x < box.R; ++x) {
        const IColor c = w.At(x, y);
        red |= c.R > 0;
        green |= c.G > 0;
      }
  };
  bool red = false, green = false;
  colours(red, green);
  EXPECT_TRUE(green && !red) << "a new display is Ready";
  EXPECT_FALSE(w.display->IsComputing());

  w.display->SetComputing(true);
  EXPECT_TRUE(w.display->IsComputing());
  EXPECT_TRUE(w.display->IsDirty());
  w.graphics->Tick();
  colours(red, green);
  EXPECT_TRUE(red && !green);
  EXPECT_TRUE(test::ShowsTextAlone(*w.graphics, layout::DisplayText().WithColor(IColor(255, 255, 0, 0)), "Computing",
                                   status, box));

  w.display->SetComputing(false);
  w.graphics->Tick();
  colours(red, green);
  EXPECT_TRUE(green && !red);
  EXPECT_TRUE(test::ShowsTextAlone(*w.graphics, layout::DisplayText().WithColor(IColor(255, 0, 255, 0)), "Ready",
                                   status, box));
}

// An update alone asks for no redraw: the new plots appear with "Ready".
TEST(IrDisplay, NewPlotsAppearTogetherWithReady) {
  DisplayWindow w(44100, AlignedVector<float>{1.0f});
  w.display->SetComputing(true);
  w.graphics->Tick();
  w.display->UpdateImpulseResponse(48000, AlignedVector<float>(48000, 1.0f));
  EXPECT_FALSE(w.display->IsDirty());
  w.graphics->Tick();
  EXPECT_TRUE(IsBlack(w.At(150, 44)));
  EXPECT_TRUE(IsBlack(w.At(200, 305)));

  w.display->SetComputing(false);
  w.graphics->Tick();
  EXPECT_TRUE(HasRedOnly(w.At(150, 44)));  // a full-scale constant runs along the top
  EXPECT_EQ(w.At(200, 305), kFullAmber);   // all its energy sits in the lowest bins
}

// A bin louder than 0 dB shows the full amber, never a colour wrapped past
// the top of the scale.
TEST(IrDisplay, BinsLouderThanZeroDbShowFullAmber) {
  std::vector<float> sine(48000);
  for (size_t i = 0; i < sine.size(); ++i)
    sine[i] = float(std::sin(2.0 * std::numbers::pi * 16.0 * double(i) / 256.0));
  DisplayWindow w(48000, Aligned(sine));
  const int row = int(306.0 - 16.0 * 128.0 / 129.0);  // bin 16
  ASSERT_EQ(row, 290);
  for (int x = 80; x < 480; x += 7) EXPECT_EQ(w.At(x, row), kFullAmber) << x;
  // Far from the tone, only the window's leakage: dim at most.
  for (int x = 80; x < 480; x += 7) EXPECT_LT(w.At(x, 206).R, 80) << x;
}

// The spectrogram shares the waveform's warped time axis, to its end: the
// last pixel column shows the last frame.
TEST(IrDisplay, SpectrogramColumnsFollowTheTimeAxis) {
  AlignedVector<float> ir(65536, 0.0f);
  const std::vector<float> burst = test::Noise(512, 9);
  ir[0] = 1.0f;
  std::copy(burst.begin(), burst.end(), ir.begin() + 32768);
  for (size_t i = ir.size() - 256; i < ir.size(); ++i)
    ir[i] = float(std::sin(2.0 * std::numbers::pi * 48.0 * double(i) / 256.0));  // bin 48
  DisplayWindow w(44100, ir);
  const int x = AxisColumn(32768 + 256, 65536);
  const int noiseRow = int(306.0 - 40.0 * 128.0 / 129.0);  // bin 40, well inside the noise
  EXPECT_GT(w.At(x, noiseRow).R, 150);
  EXPECT_TRUE(IsBlack(w.At(AxisColumn(30000, 65536), noiseRow)));
  EXPECT_TRUE(IsBlack(w.At(AxisColumn(36000, 65536), noiseRow)));
  const int toneRow = int(306.0 - 48.0 * 128.0 / 129.0);
  EXPECT_EQ(w.At(495, toneRow), kFullAmber);
  EXPECT_TRUE(IsBlack(w.At(AxisColumn(60000, 65536), toneRow)));
}

// A silent response lies flat on the baseline with no level labels or level
// grid; responses that are empty or hold non-numbers draw without a level
// scale too, and nothing of them strays into the picture.
TEST(IrDisplay, SilentAndDegenerateResponsesStayFlat) {
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    const char* name;
    AlignedVector<float> ir;
    int baselineX;  // a point of the flat line clear of the grid, or -1
  } cases[] = {{"zeros", AlignedVector<float>(4096, 0.0f), 400},
               {"one zero", AlignedVector<float>{0.0f}, -1},
               {"empty", AlignedVector<float>{}, -1},
               {"infinite", AlignedVector<float>{inf, 0.5f, -inf}, 200},
               {"not a number", AlignedVector<float>(300, std::nanf("")), 400}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DisplayWindow w(48000, c.ir);
    for (int y = 40; y < 144; ++y) {
      for (int x = 20; x < 520; ++x) {
        const IColor p = w.At(x, y);
        ASSERT_FALSE(p.R > 0 && p.G > 0 && p.B == 0) << "level label or grid at " << x << "," << y;
        ASSERT_FALSE(HasRedOnly(p)) << "waveform above the baseline at " << x << "," << y;
      }
    }
    if (c.baselineX >= 0) {
      EXPECT_TRUE(HasRedOnly(w.At(c.baselineX, 144)));
    }
  }
}

// A redraw while an update holds the display draws nothing and returns at
// once; the display asks for the next frame, which shows it again.
TEST(IrDisplay, RedrawDuringAnUpdateSkipsTheFrameWithoutWaiting) {
  DisplayWindow w(44100, AlignedVector<float>{1.0f});
  ASSERT_FALSE(IsBlack(w.At(72, 100)));
  std::mutex m;
  std::condition_variable cv;
  bool held = false, drawn = false, timedOut = false;
  std::thread updater([&] {
    std::lock_guard<std::mutex> display(IrDisplayTestAccess::Mutex(*w.display));
    std::unique_lock<std::mutex> lock(m);
    held = true;
    cv.notify_all();
    // A draw that waited for the display would never let this return.
    timedOut = !cv.wait_for(lock, std::chrono::seconds(20), [&] { return drawn; });
  });
  {
    std::unique_lock<std::mutex> lock(m);
    cv.wait(lock, [&] { return held; });
  }
  w.display->MarkDirty();
  w.graphics->Tick();
  {
    std::lock_guard<std::mutex> lock(m);
    drawn = true;
    cv.notify_all();
  }
  updater.join();
  EXPECT_FALSE(timedOut);
  EXPECT_TRUE(IsBlack(w.At(72, 100)));
  EXPECT_TRUE(IsBlack(w.At(302, 50)));

  EXPECT_TRUE(w.display->IsDirty());
  w.graphics->Tick();
  EXPECT_FALSE(IsBlack(w.At(72, 100)));
  EXPECT_FALSE(w.display->IsDirty());
}

// The worker's calls and the window's redraws, interleaved freely, end with
// the last response shown and "Ready".
TEST(IrDisplay, UpdatesFromAnotherThreadWhileRedrawing) {
  DisplayWindow w(44100, AlignedVector<float>{1.0f});
  std::atomic<bool> done{false};
  std::thread worker([&] {
    for (int i = 1; i <= 30; ++i) {
      w.display->SetComputing(true);
      w.display->UpdateImpulseResponse(44100, RoomLike(size_t(2000 * i), uint32_t(i)));
      w.display->SetComputing(false);
    }
    done = true;
  });
  while (!done) w.graphics->Tick();
  worker.join();
  w.graphics->Tick();
  const auto fresh = DisplayWindow(44100, RoomLike(60000, 30));
  EXPECT_EQ(test::DifferingPixels(*w.graphics, *fresh.graphics, IRECT(0, 0, layout::kWidth, layout::kHeight)), 0);
}

}  // namespace
}  // namespace olvenna
