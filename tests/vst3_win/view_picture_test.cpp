// What the Windows window shows, read back from the screen, against the
// Linux build's offscreen picture of the same state (`olvenna snapshot`,
// made by `make test-windows` into $OLVENNA_LINUX_SNAPSHOTS). The two text
// rasterisers (GDI+ here, FreeType there) differ in their anti-aliasing, so
// the pictures are compared in small blocks: every control, knob dot,
// fader handle, switch and the display must be in the same place and
// colour, while a glyph's edge may shade differently.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "graphics/draw_surface.h"
#include "vst3_host/win/win_view_fixture.h"

namespace olvenna::test {
namespace {

// Blocks of 16 editor pixels a side: a knob dot (Wine's GDI+ fills circles
// without anti-aliasing and half a pixel off) or a glyph's shading moves a
// block's mean little, a control or text out of place a lot.
constexpr int kBlockSize = 16;        // editor pixels a side
constexpr int kBlockTolerance = 24;   // mean difference per channel in a block
constexpr double kPixelShare = 0.95;  // of pixels within kPixelTolerance
constexpr int kPixelTolerance = 40;

std::vector<std::uint32_t> LoadSnapshot(const std::string& name, int& width, int& height) {
  width = height = 0;
  const char* folder = std::getenv("OLVENNA_LINUX_SNAPSHOTS");
  if (!folder) return {};
  std::ifstream file(std::string(folder) + "\\" + name + ".png", std::ios::binary);
  const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  BitmapPixels pixels;
  if (bytes.empty() || !DecodePng(bytes.data(), bytes.size(), pixels)) return {};
  width = pixels.width, height = pixels.height;
  for (auto& v : pixels.words) v &= 0xFFFFFF;
  return pixels.words;
}

// Writes what the window showed beside the snapshots, for a look by eye.
void KeepPicture(const std::string& name, std::vector<std::uint32_t> pixels, int width, int height) {
  const char* folder = std::getenv("OLVENNA_WINDOWS_PICTURES");
  if (!folder) return;
  for (auto& v : pixels) v |= 0xFF000000u;
  std::vector<unsigned char> png;
  const PixelView view{reinterpret_cast<std::uint8_t*>(pixels.data()), width, height, width * 4};
  if (!EncodePng(view, png)) return;
  std::ofstream(std::string(folder) + "\\" + name + ".png", std::ios::binary)
      .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
}

int Channel(std::uint32_t p, int shift) { return int((p >> shift) & 0xFF); }

struct Comparison {
  double closePixels = 0;  // share within kPixelTolerance in every channel
  int worstBlock = 0;      // largest mean channel difference of a block
  int worstX = 0, worstY = 0;
};

Comparison Compare(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b, int width, int height,
                   int block) {
  Comparison c;
  long close = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    int worst = 0;
    for (int shift : {0, 8, 16}) worst = std::max(worst, std::abs(Channel(a[i], shift) - Channel(b[i], shift)));
    close += worst <= kPixelTolerance;
  }
  c.closePixels = double(close) / double(a.size());
  for (int by = 0; by + block <= height; by += block) {
    for (int bx = 0; bx + block <= width; bx += block) {
      for (int shift : {0, 8, 16}) {
        int sum = 0;
        for (int y = by; y < by + block; ++y)
          for (int x = bx; x < bx + block; ++x) {
            const std::size_t i = std::size_t(y) * std::size_t(width) + std::size_t(x);
            sum += Channel(a[i], shift) - Channel(b[i], shift);
          }
        const int mean = std::abs(sum) / (block * block);
        if (mean > c.worstBlock) c.worstBlock = mean, c.worstX = bx, c.worstY = by;
      }
    }
  }
  return c;
}

// One block of silence through the instance: launches a pending response
// computation and swaps a finished one in.
void ProcessSilence(HostedPlugin& plugin) {
  std::vector<std::vector<double>> in(2, std::vector<double>(kBlock)), out = in;
  plugin.Process(in, out, kBlock);
}

struct PictureCase {
  const char* snapshot;
  int preset;
  double scale;
};

bool Matches(const Comparison& d) { return d.closePixels >= kPixelShare && d.worstBlock <= kBlockTolerance; }

TEST(WinViewPicture, WindowMatchesTheLinuxSnapshotOfTheSameState) {
  for (const PictureCase& c :
       {PictureCase{"defaults", -1, 1.0}, PictureCase{"hall", 3, 1.0}, PictureCase{"hall-scale2", 3, 2.0}}) {
    SCOPED_TRACE(c.snapshot);
    int rw = 0, rh = 0;
    const std::vector<std::uint32_t> reference = LoadSnapshot(c.snapshot, rw, rh);
    ASSERT_FALSE(reference.empty()) << "no Linux snapshot '" << c.snapshot
                                    << "' (make test-windows sets OLVENNA_LINUX_SNAPSHOTS)";
    WinViewHost host;
    ASSERT_TRUE(host.Open(c.scale));
    if (c.preset >= 0) {
      host.plugin->SetNormalised(kPresetId, c.preset / 27.0);
      ProcessSilence(*host.plugin);  // starts the response's computation
    }
    // The display follows once the response is computed (and swapped in).
    std::vector<std::uint32_t> shown;
    int w = 0, h = 0;
    Comparison d;
    PumpMessages(20000, [&] {
      ProcessSilence(*host.plugin);
      shown = host.Capture(w, h);
      if (w != rw || h != rh) return false;
      d = Compare(shown, reference, w, h, int(kBlockSize * c.scale));
      return Matches(d);
    });
    KeepPicture(c.snapshot, shown, w, h);
    ASSERT_EQ(w, rw);
    ASSERT_EQ(h, rh);
    std::printf("%s: %.2f %% of pixels close, worst block mean %d\n", c.snapshot, 100 * d.closePixels, d.worstBlock);
    EXPECT_GE(d.closePixels, kPixelShare);
    EXPECT_LE(d.worstBlock, kBlockTolerance) << "at block (" << d.worstX << ", " << d.worstY << ")";
  }
}

}  // namespace
}  // namespace olvenna::test
