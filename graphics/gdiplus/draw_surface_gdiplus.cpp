// The drawing back end on GDI+ (Windows): a 32-bit premultiplied bitmap over
// memory of our own, so the pixels need no copying to be read, and a world
// transform of the scale, so that the drawing calls work in editor pixels.

#include "graphics/gdiplus/gdiplus_session.h"
// (separate block: the Windows headers first)
#include <shlwapi.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <tuple>
#include <vector>
#include <new>
#include <string>

#include "graphics/draw_surface.h"
#include "graphics/win32/win32_module.h"

namespace olvenna {

namespace {

Gdiplus::Color ToColor(const IColor& c) {
  auto clamp = [](int v) { return BYTE(std::clamp(v, 0, 255)); };
  return Gdiplus::Color(clamp(c.A), clamp(c.R), clamp(c.G), clamp(c.B));
}

// Anti-aliased shapes with pixel centres at half coordinates, as Cairo
// places them; grey anti-aliased text fitted to the pixel grid.
void Configure(Gdiplus::Graphics& g) {
  g.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
  g.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
  g.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAliasGridFit);
  g.SetCompositingMode(Gdiplus::CompositingModeSourceOver);
}

// The style's font and its ascent in editor pixels: the style's size is the
// cell height (ascent plus descent), as a Windows font height.
struct StyleFont {
  const Gdiplus::Font* font = nullptr;
  double ascent = 0;
};

bool MakeFont(const IText& style, StyleFont& out) {
  if (style.mSize <= 0) return false;
  out.font = EditorFont(style.mSize, out.ascent);
  return out.font != nullptr;
}

// Source-over of premultiplied pixels, channel by channel (A too):
// d = s + d·(255 − sA)/255, rounded.
void BlendOver(const PixelView& src, int srcX, int srcY, const PixelView& dst, const IRECT& to) {
  for (int y = to.T; y < to.B; ++y) {
    const std::uint32_t* s = src.Row(srcY + y - to.T) + srcX;
    std::uint32_t* d = dst.Row(y) + to.L;
    for (int i = 0; i < to.W(); ++i) {
      const std::uint32_t p = s[i];
      const std::uint32_t keep = 255 - (p >> 24);
      if (keep == 255) continue;
      if (keep == 0) {
        d[i] = p;
        continue;
      }
      std::uint32_t out = 0;
      for (int shift = 0; shift < 32; shift += 8) {
        const std::uint32_t t = ((d[i] >> shift) & 0xFF) * keep + 128;
        out |= (((p >> shift) & 0xFF) + ((t + (t >> 8)) >> 8)) << shift;
      }
      d[i] = out;
    }
  }
}

// Rows [top, top + h) and columns [0, w) of `src` resampled bilinearly to
// fill `out`, premultiplied channels (A too) weighted alike; samples beyond
// an edge repeat the edge pixel, so the border never darkens. Done here
// rather than by GDI+, which took 0.2 s for the background at scale 2 under
// Wine (the first view of an editor at that scale waited for it).
void ResampleBilinear(const PixelView& src, int top, int w, int h, BitmapPixels& out) {
  struct Tap {
    int i0, i1;
    int w1;  // weight of i1 in 1/256
  };
  auto taps = [](int from, int to) {
    std::vector<Tap> t(static_cast<std::size_t>(to));
    for (int o = 0; o < to; ++o) {
      const double at = (o + 0.5) * from / to - 0.5;
      const double base = std::floor(at);
      const int i0 = int(base);
      t[std::size_t(o)] = Tap{std::clamp(i0, 0, from - 1), std::clamp(i0 + 1, 0, from - 1),
                              int(std::lround((at - base) * 256))};
    }
    return t;
  };
  const std::vector<Tap> xs = taps(w, out.width), ys = taps(h, out.height);
  for (int oy = 0; oy < out.height; ++oy) {
    const Tap ty = ys[std::size_t(oy)];
    const std::uint32_t* r0 = src.Row(top + ty.i0);
    const std::uint32_t* r1 = src.Row(top + ty.i1);
    std::uint32_t* d = out.words.data() + std::size_t(oy) * std::size_t(out.width);
    for (int ox = 0; ox < out.width; ++ox) {
      const Tap tx = xs[std::size_t(ox)];
      const std::uint32_t p00 = r0[tx.i0], p01 = r0[tx.i1], p10 = r1[tx.i0], p11 = r1[tx.i1];
      std::uint32_t word = 0;
      for (int shift = 0; shift < 32; shift += 8) {
        auto c = [shift](std::uint32_t p) { return int((p >> shift) & 0xFF); };
        const int upper = c(p00) * (256 - tx.w1) + c(p01) * tx.w1;
        const int lower = c(p10) * (256 - tx.w1) + c(p11) * tx.w1;
        const int v = (upper * (256 - ty.w1) + lower * ty.w1 + (1 << 15)) >> 16;
        word |= std::uint32_t(std::min(v, 255)) << shift;
      }
      d[ox] = word;
    }
  }
}

}  // namespace

struct DrawSurface::Impl {
  // GDI+ objects below are destroyed before the session is released.
  struct Session {
    bool held = AcquireGdiplus();
    ~Session() {
      if (held) ReleaseGdiplus();
    }
  } session;
  std::vector<std::uint32_t> pixels;
  int width = 0, height = 0;
  double scale = 1.0;
  std::unique_ptr<Gdiplus::Bitmap> bitmap;
  std::unique_ptr<Gdiplus::Graphics> graphics;
  IRECT clip;  // surface pixels the drawing may touch
  // Image frames filtered to this surface's scale, once each: filtering a
  // large image on every redraw is slow, copying it is not.
  struct ScaledKey {
    const BitmapPixels* pixels;
    int top, w, h;
    bool operator<(const ScaledKey& o) const {
      return std::tie(pixels, top, w, h) < std::tie(o.pixels, o.top, o.w, o.h);
    }
  };
  std::map<ScaledKey, std::pair<std::shared_ptr<const BitmapPixels>, BitmapPixels>> scaled;
  // Texts drawn by GDI+ once each into a tile of their own, then blended
  // from there: a label took 70 µs under Wine, a third of a full redraw.
  // Keyed by all that changes the pixels (texts start on whole surface
  // pixels); dropped wholesale when a long drag has made many values.
  struct TextKey {
    std::string text;
    int size;
    std::uint32_t color;
    bool operator<(const TextKey& o) const {
      return std::tie(text, size, color) < std::tie(o.text, o.size, o.color);
    }
  };
  struct TextTile {
    BitmapPixels pixels;
    int penX = 0, baselineY = 0;  // the pen's start in the tile
  };
  static constexpr std::size_t kMaxTextTiles = 512;
  std::map<TextKey, TextTile> texts;

  PixelView View() {
    return PixelView{reinterpret_cast<std::uint8_t*>(pixels.data()), width, height, width * 4};
  }
  const BitmapPixels& Scaled(const IBitmap& bitmap, int top, int w, int h);
  const TextTile* Text(const IText& style, std::string_view utf8);
};

const DrawSurface::Impl::TextTile* DrawSurface::Impl::Text(const IText& style, std::string_view utf8) {
  const Gdiplus::Color color = ToColor(style.mColor);
  TextKey key{std::string(utf8), style.mSize, std::uint32_t(color.GetValue())};
  auto found = texts.find(key);
  if (found != texts.end()) return &found->second;
  StyleFont font;
  TextMetrics metrics;
  if (!MakeFont(style, font) || !DrawSurface::MeasureText(style, utf8, metrics)) return nullptr;
  // Room around the advance for anti-aliased edges and overhanging glyphs.
  const int pad = 2 + int(std::ceil(scale));
  TextTile tile;
  tile.penX = pad;
  tile.baselineY = pad + int(std::ceil(font.ascent * scale));
  tile.pixels.width = int(std::ceil(metrics.advance * scale)) + 2 * pad;
  tile.pixels.height = int(std::ceil(style.mSize * scale)) + 2 * pad;
  tile.pixels.words.assign(std::size_t(tile.pixels.width) * std::size_t(tile.pixels.height), 0u);
  {
    Gdiplus::Bitmap target(tile.pixels.width, tile.pixels.height, tile.pixels.width * 4, PixelFormat32bppPARGB,
                           reinterpret_cast<BYTE*>(tile.pixels.words.data()));
    Gdiplus::Graphics g(&target);
    Configure(g);
    g.ScaleTransform(Gdiplus::REAL(scale), Gdiplus::REAL(scale));
    const std::wstring text = WideText(utf8);
    Gdiplus::SolidBrush brush(color);
    // The typographic format puts the line's top (the cell's ascent above
    // the baseline) at the point, with no padding around the text.
    g.DrawString(text.c_str(), INT(text.size()), font.font,
                 Gdiplus::PointF(Gdiplus::REAL(tile.penX / scale),
                                 Gdiplus::REAL(tile.baselineY / scale - font.ascent)),
                 Gdiplus::StringFormat::GenericTypographic(), &brush);
    g.Flush(Gdiplus::FlushIntentionSync);
  }
  if (texts.size() >= kMaxTextTiles) texts.clear();
  return &texts.emplace(std::move(key), std::move(tile)).first->second;
}

const BitmapPixels& DrawSurface::Impl::Scaled(const IBitmap& bitmap, int top, int w, int h) {
  const ScaledKey key{bitmap.Pixels().get(), top, w, h};
  auto found = scaled.find(key);
  if (found != scaled.end()) return found->second.second;
  BitmapPixels out;
  out.width = std::max(1, int(std::lround(w * scale)));
  out.height = std::max(1, int(std::lround(h * scale)));
  out.words.assign(std::size_t(out.width) * std::size_t(out.height), 0u);
  ResampleBilinear(bitmap.View(), top, w, h, out);
  // The entry keeps the source alive, so its address stays its own.
  return scaled.emplace(key, std::make_pair(bitmap.Pixels(), std::move(out))).first->second.second;
}

void DrawSurface::ImplDeleter::operator()(Impl* impl) const { delete impl; }

DrawSurface::DrawSurface(int pixelWidth, int pixelHeight, double scale) : mImpl(new Impl) {
  Impl& d = *mImpl;
  if (!d.session.held) throw std::bad_alloc();
  d.width = pixelWidth;
  d.height = pixelHeight;
  d.scale = scale;
  d.pixels.assign(std::size_t(pixelWidth) * std::size_t(pixelHeight), 0u);
  d.bitmap = std::make_unique<Gdiplus::Bitmap>(pixelWidth, pixelHeight, pixelWidth * 4, PixelFormat32bppPARGB,
                                               reinterpret_cast<BYTE*>(d.pixels.data()));
  d.graphics.reset(Gdiplus::Graphics::FromImage(d.bitmap.get()));
  if (!d.graphics || d.graphics->GetLastStatus() != Gdiplus::Ok) throw std::bad_alloc();
  Configure(*d.graphics);
  d.graphics->ScaleTransform(Gdiplus::REAL(scale), Gdiplus::REAL(scale));
  d.clip = IRECT(0, 0, pixelWidth, pixelHeight);
}

DrawSurface::~DrawSurface() = default;

void DrawSurface::BeginRedraw(const IRECT& pixels) {
  mImpl->clip = pixels.Intersect(IRECT(0, 0, mImpl->width, mImpl->height));
  const double s = mImpl->scale;
  mImpl->graphics->SetClip(Gdiplus::RectF(Gdiplus::REAL(pixels.L / s), Gdiplus::REAL(pixels.T / s),
                                          Gdiplus::REAL(pixels.W() / s), Gdiplus::REAL(pixels.H() / s)));
}

void DrawSurface::EndRedraw() {
  mImpl->graphics->ResetClip();
  mImpl->clip = IRECT(0, 0, mImpl->width, mImpl->height);
}

// An opaque rectangle on whole surface pixels is written straight into the
// pixels: the redraw of every region starts with one, and GDI+ took 7 ms
// for the whole editor (30 ms at scale 2) under Wine.
void DrawSurface::FillRect(const IColor& color, const IRECT& rect) {
  Impl& d = *mImpl;
  const double l = rect.L * d.scale, t = rect.T * d.scale, r = rect.R * d.scale, b = rect.B * d.scale;
  if (color.A >= 255 && l == std::floor(l) && t == std::floor(t) && r == std::floor(r) && b == std::floor(b)) {
    d.graphics->Flush(Gdiplus::FlushIntentionSync);
    const IRECT to = IRECT(int(l), int(t), int(r), int(b)).Intersect(d.clip);
    const Gdiplus::Color c = ToColor(color);
    const std::uint32_t word = c.GetValue();  // opaque: premultiplied is the same
    const PixelView view = d.View();
    for (int y = to.T; y < to.B; ++y) std::fill(view.Row(y) + to.L, view.Row(y) + to.R, word);
    return;
  }
  Gdiplus::SolidBrush brush(ToColor(color));
  mImpl->graphics->FillRectangle(&brush, Gdiplus::RectF(Gdiplus::REAL(rect.L), Gdiplus::REAL(rect.T),
                                                        Gdiplus::REAL(rect.W()), Gdiplus::REAL(rect.H())));
}

void DrawSurface::FillCircle(float cx, float cy, float radius, const IColor& color) {
  Gdiplus::SolidBrush brush(ToColor(color));
  mImpl->graphics->FillEllipse(&brush, Gdiplus::RectF(cx - radius, cy - radius, 2 * radius, 2 * radius));
}

// Image frames are placed pixel for pixel: at scale 1 as they are, above it
// filtered once by GDI+ to the scale (Impl::Scaled). The copy blends them
// over what lies below, as GDI+ would, at a fraction of its cost under Wine
// (a full-size background took 50 ms there).
void DrawSurface::DrawImage(const IBitmap& bitmap, int top, int w, int h, int x, int y, bool smooth) {
  Impl& d = *mImpl;
  d.graphics->Flush(Gdiplus::FlushIntentionSync);
  if (!smooth) {
    const IRECT to = IRECT(x, y, x + w, y + h).Intersect(d.clip);
    if (!to.Empty()) BlendOver(bitmap.View(), to.L - x, top + to.T - y, d.View(), to);
    return;
  }
  const BitmapPixels& frame = d.Scaled(bitmap, top, w, h);
  const int px = int(std::lround(x * d.scale)), py = int(std::lround(y * d.scale));
  const IRECT to = IRECT(px, py, px + frame.width, py + frame.height).Intersect(d.clip);
  const PixelView view{reinterpret_cast<std::uint8_t*>(const_cast<std::uint32_t*>(frame.words.data())), frame.width,
                       frame.height, frame.width * 4};
  if (!to.Empty()) BlendOver(view, to.L - px, to.T - py, d.View(), to);
}

void DrawSurface::ShowText(const IText& style, std::string_view utf8, double x, double baseline) {
  Impl& d = *mImpl;
  const double px = x * d.scale, py = baseline * d.scale;
  if (px == std::round(px) && py == std::round(py)) {
    const Impl::TextTile* tile = d.Text(style, utf8);
    if (!tile) return;
    d.graphics->Flush(Gdiplus::FlushIntentionSync);
    const int left = int(px) - tile->penX, top = int(py) - tile->baselineY;
    const IRECT to = IRECT(left, top, left + tile->pixels.width, top + tile->pixels.height).Intersect(d.clip);
    const PixelView view{reinterpret_cast<std::uint8_t*>(const_cast<std::uint32_t*>(tile->pixels.words.data())),
                         tile->pixels.width, tile->pixels.height, tile->pixels.width * 4};
    if (!to.Empty()) BlendOver(view, to.L - left, to.T - top, d.View(), to);
    return;
  }
  StyleFont font;
  if (!MakeFont(style, font)) return;
  const std::wstring text = WideText(utf8);
  Gdiplus::SolidBrush brush(ToColor(style.mColor));
  // The typographic format puts the line's top (the cell's ascent above the
  // baseline) at the point, with no padding around the text.
  mImpl->graphics->DrawString(text.c_str(), INT(text.size()), font.font,
                              Gdiplus::PointF(Gdiplus::REAL(x), Gdiplus::REAL(baseline - font.ascent)),
                              Gdiplus::StringFormat::GenericTypographic(), &brush);
}

// Measured once per text and size: every drawn text is measured first (to
// align it), at 25 µs a text under Wine.
bool DrawSurface::MeasureText(const IText& style, std::string_view utf8, TextMetrics& out) {
  static std::mutex mutex;
  static std::map<std::pair<std::string, double>, TextMetrics> known;
  constexpr std::size_t kMaxKnown = 2048;
  std::pair<std::string, double> key(std::string(utf8), style.mSize);
  {
    std::lock_guard<std::mutex> lock(mutex);
    auto found = known.find(key);
    if (found != known.end()) {
      out = found->second;
      return true;
    }
  }
  StyleFont font;
  if (!MakeFont(style, font)) return false;
  Gdiplus::RectF bounds;
  if (!MeasureTypographic(WideText(utf8), *font.font, bounds)) return false;
  out.advance = bounds.Width;
  out.ascent = font.ascent;
  std::lock_guard<std::mutex> lock(mutex);
  if (known.size() >= kMaxKnown) known.clear();
  known.emplace(std::move(key), out);
  return true;
}

PixelView DrawSurface::Pixels() {
  Impl& d = *mImpl;
  d.graphics->Flush(Gdiplus::FlushIntentionSync);
  return d.View();
}

// GDI+ draws straight into our memory and keeps nothing of it.
void DrawSurface::PixelsChanged(const IRECT&) {}

bool DecodePng(const unsigned char* data, std::size_t size, BitmapPixels& out) {
  if (!EnsureGdiplus()) return false;
  IStream* stream = SHCreateMemStream(data, UINT(size));
  if (!stream) return false;
  bool ok = false;
  {
    std::unique_ptr<Gdiplus::Bitmap> image(Gdiplus::Bitmap::FromStream(stream));
    if (image && image->GetLastStatus() == Gdiplus::Ok) {
      const int w = int(image->GetWidth()), h = int(image->GetHeight());
      Gdiplus::Rect all(0, 0, w, h);
      Gdiplus::BitmapData locked;
      if (w > 0 && h > 0 &&
          image->LockBits(&all, Gdiplus::ImageLockModeRead, PixelFormat32bppPARGB, &locked) == Gdiplus::Ok) {
        out.width = w;
        out.height = h;
        out.words.resize(std::size_t(w) * std::size_t(h));
        for (int y = 0; y < h; ++y)
          std::memcpy(out.words.data() + std::size_t(y) * std::size_t(w),
                      static_cast<const std::uint8_t*>(locked.Scan0) + std::ptrdiff_t(y) * locked.Stride,
                      std::size_t(w) * 4);
        image->UnlockBits(&locked);
        ok = true;
      }
    }
  }
  stream->Release();
  return ok;
}

bool EncodePng(const PixelView& pixels, std::vector<unsigned char>& out) {
  if (!EnsureGdiplus()) return false;
  UINT count = 0, bytes = 0;
  Gdiplus::GetImageEncodersSize(&count, &bytes);
  std::vector<unsigned char> storage(bytes);
  auto* encoders = reinterpret_cast<Gdiplus::ImageCodecInfo*>(storage.data());
  if (bytes == 0 || Gdiplus::GetImageEncoders(count, bytes, encoders) != Gdiplus::Ok) return false;
  const CLSID* png = nullptr;
  for (UINT i = 0; i < count; ++i)
    if (std::wstring(encoders[i].MimeType) == L"image/png") png = &encoders[i].Clsid;
  if (!png) return false;
  IStream* stream = SHCreateMemStream(nullptr, 0);
  if (!stream) return false;
  bool ok = false;
  {
    Gdiplus::Bitmap image(pixels.width, pixels.height, pixels.stride, PixelFormat32bppPARGB, pixels.data);
    if (image.Save(stream, png, nullptr) == Gdiplus::Ok) {
      STATSTG stat;
      LARGE_INTEGER zero{};
      if (stream->Stat(&stat, STATFLAG_NONAME) == S_OK && stream->Seek(zero, STREAM_SEEK_SET, nullptr) == S_OK) {
        const std::size_t start = out.size();
        out.resize(start + std::size_t(stat.cbSize.QuadPart));
        ULONG read = 0;
        ok = stream->Read(out.data() + start, ULONG(stat.cbSize.QuadPart), &read) == S_OK &&
             read == ULONG(stat.cbSize.QuadPart);
      }
    }
  }
  stream->Release();
  return ok;
}

}  // namespace olvenna
