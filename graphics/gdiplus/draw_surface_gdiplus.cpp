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
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "graphics/draw_surface.h"
#include "graphics/pixel_compositing.h"
#include "graphics/scaled_frame_cache.h"
#include "graphics/text_tile_cache.h"
#include "graphics/win/win_module.h"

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

}  // namespace

struct DrawSurface::Impl {
  explicit Impl(double surfaceScale) : scale(surfaceScale), scaled(surfaceScale) {}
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
  ScaledFrameCache scaled;
  TextTileCache texts;

  PixelView View() { return PixelView{reinterpret_cast<std::uint8_t*>(pixels.data()), width, height, width * 4}; }
  const TextTile* Text(const IText& style, std::string_view utf8);
};

// Drawn by GDI+ into a tile of its own the first time.
const TextTile* DrawSurface::Impl::Text(const IText& style, std::string_view utf8) {
  if (const TextTile* tile = texts.Find(style, utf8)) return tile;
  StyleFont font;
  TextMetrics metrics;
  if (!MakeFont(style, font) || !DrawSurface::MeasureText(style, utf8, metrics)) return nullptr;
  TextTile tile = TextTile::ForText(metrics.advance, font.ascent, style.mSize, scale);
  {
    Gdiplus::Bitmap target(tile.pixels.width, tile.pixels.height, tile.pixels.width * 4, PixelFormat32bppPARGB,
                           reinterpret_cast<BYTE*>(tile.pixels.words.data()));
    Gdiplus::Graphics g(&target);
    Configure(g);
    g.ScaleTransform(Gdiplus::REAL(scale), Gdiplus::REAL(scale));
    const std::wstring text = WideText(utf8);
    Gdiplus::SolidBrush brush(ToColor(style.mColor));
    // The typographic format puts the line's top (the cell's ascent above
    // the baseline) at the point, with no padding around the text.
    g.DrawString(
        text.c_str(), INT(text.size()), font.font,
        Gdiplus::PointF(Gdiplus::REAL(tile.penX / scale), Gdiplus::REAL(tile.baselineY / scale - font.ascent)),
        Gdiplus::StringFormat::GenericTypographic(), &brush);
    g.Flush(Gdiplus::FlushIntentionSync);
  }
  return &texts.Keep(style, utf8, std::move(tile));
}

void DrawSurface::ImplDeleter::operator()(Impl* impl) const { delete impl; }

DrawSurface::DrawSurface(int pixelWidth, int pixelHeight, double scale) : mImpl(new Impl(scale)) {
  Impl& d = *mImpl;
  if (!d.session.held) throw std::bad_alloc();
  d.width = pixelWidth;
  d.height = pixelHeight;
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
    FillPixels(d.View(), IRECT(int(l), int(t), int(r), int(b)).Intersect(d.clip), PackColor(color));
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
// resampled once to the scale (ScaledFrameCache), and blended over what
// lies below in software (pixel_compositing.h), as GDI+ would, at a
// fraction of its cost under Wine.
void DrawSurface::DrawImage(const IBitmap& bitmap, int top, int w, int h, int x, int y, bool smooth) {
  Impl& d = *mImpl;
  d.graphics->Flush(Gdiplus::FlushIntentionSync);
  if (!smooth) {
    const IRECT to = IRECT(x, y, x + w, y + h).Intersect(d.clip);
    if (!to.Empty()) BlendOver(bitmap.View(), to.L - x, top + to.T - y, d.View(), to);
    return;
  }
  const BitmapPixels& frame = d.scaled.Get(bitmap, top, w, h);
  BlendOverAt(ViewOf(frame), int(std::lround(x * d.scale)), int(std::lround(y * d.scale)), d.View(), d.clip);
}

void DrawSurface::ShowText(const IText& style, std::string_view utf8, double x, double baseline) {
  Impl& d = *mImpl;
  const double px = x * d.scale, py = baseline * d.scale;
  if (px == std::round(px) && py == std::round(py)) {
    const TextTile* tile = d.Text(style, utf8);
    if (!tile) return;
    d.graphics->Flush(Gdiplus::FlushIntentionSync);
    tile->BlendAt(int(px), int(py), d.View(), d.clip);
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
