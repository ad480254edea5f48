// The drawing back end on GDI+ (Windows): a 32-bit premultiplied bitmap over
// memory of our own, so the pixels need no copying to be read, and a world
// transform of the scale, so that the drawing calls work in editor pixels.

#include "graphics/gdiplus/gdiplus_session.h"
// (separate block: the Windows headers first)
#include <shlwapi.h>

#include <algorithm>
#include <cstring>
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
  std::unique_ptr<Gdiplus::Font> font;
  double ascent = 0;
};

bool MakeFont(const IText& style, StyleFont& out) {
  const Gdiplus::FontFamily* family = EditorFontFamily();
  if (!family || style.mSize <= 0) return false;
  const double emHeight = family->GetEmHeight(Gdiplus::FontStyleRegular);
  const double ascent = family->GetCellAscent(Gdiplus::FontStyleRegular);
  const double cell = ascent + family->GetCellDescent(Gdiplus::FontStyleRegular);
  if (!(emHeight > 0 && cell > 0)) return false;
  const double em = style.mSize * emHeight / cell;
  out.font = std::make_unique<Gdiplus::Font>(family, Gdiplus::REAL(em), Gdiplus::FontStyleRegular,
                                             Gdiplus::UnitPixel);
  out.ascent = em * ascent / emHeight;
  return out.font->GetLastStatus() == Gdiplus::Ok;
}

// A bitmap over rows [top, top + h) and columns [0, w) of an image, which
// it only reads.
std::unique_ptr<Gdiplus::Bitmap> WrapRows(const IBitmap& bitmap, int top, int w, int h) {
  const PixelView v = bitmap.View();
  return std::make_unique<Gdiplus::Bitmap>(w, h, v.stride, PixelFormat32bppPARGB,
                                           v.data + std::ptrdiff_t(top) * v.stride);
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
};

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
}

DrawSurface::~DrawSurface() = default;

void DrawSurface::BeginRedraw(const IRECT& pixels) {
  const double s = mImpl->scale;
  mImpl->graphics->SetClip(Gdiplus::RectF(Gdiplus::REAL(pixels.L / s), Gdiplus::REAL(pixels.T / s),
                                          Gdiplus::REAL(pixels.W() / s), Gdiplus::REAL(pixels.H() / s)));
}

void DrawSurface::EndRedraw() { mImpl->graphics->ResetClip(); }

void DrawSurface::FillRect(const IColor& color, const IRECT& rect) {
  Gdiplus::SolidBrush brush(ToColor(color));
  mImpl->graphics->FillRectangle(&brush, Gdiplus::RectF(Gdiplus::REAL(rect.L), Gdiplus::REAL(rect.T),
                                                        Gdiplus::REAL(rect.W()), Gdiplus::REAL(rect.H())));
}

void DrawSurface::FillCircle(float cx, float cy, float radius, const IColor& color) {
  Gdiplus::SolidBrush brush(ToColor(color));
  mImpl->graphics->FillEllipse(&brush, Gdiplus::RectF(cx - radius, cy - radius, 2 * radius, 2 * radius));
}

void DrawSurface::DrawImage(const IBitmap& bitmap, int top, int w, int h, int x, int y, bool smooth) {
  Gdiplus::Graphics& g = *mImpl->graphics;
  const std::unique_ptr<Gdiplus::Bitmap> source = WrapRows(bitmap, top, w, h);
  Gdiplus::ImageAttributes edges;
  // Edge pixels repeat outward (mirrored), so the filter never darkens the
  // border by reaching into nothing.
  edges.SetWrapMode(Gdiplus::WrapModeTileFlipXY);
  g.SetInterpolationMode(smooth ? Gdiplus::InterpolationModeHighQualityBilinear
                                : Gdiplus::InterpolationModeNearestNeighbor);
  g.DrawImage(source.get(), Gdiplus::RectF(Gdiplus::REAL(x), Gdiplus::REAL(y), Gdiplus::REAL(w), Gdiplus::REAL(h)),
              0, 0, Gdiplus::REAL(w), Gdiplus::REAL(h), Gdiplus::UnitPixel, &edges);
}

void DrawSurface::ShowText(const IText& style, std::string_view utf8, double x, double baseline) {
  StyleFont font;
  if (!MakeFont(style, font)) return;
  const std::wstring text = WideText(utf8);
  Gdiplus::SolidBrush brush(ToColor(style.mColor));
  // The typographic format puts the line's top (the cell's ascent above the
  // baseline) at the point, with no padding around the text.
  mImpl->graphics->DrawString(text.c_str(), INT(text.size()), font.font.get(),
                              Gdiplus::PointF(Gdiplus::REAL(x), Gdiplus::REAL(baseline - font.ascent)),
                              Gdiplus::StringFormat::GenericTypographic(), &brush);
}

bool DrawSurface::MeasureText(const IText& style, std::string_view utf8, TextMetrics& out) {
  StyleFont font;
  if (!MakeFont(style, font)) return false;
  Gdiplus::RectF bounds;
  if (!MeasureTypographic(WideText(utf8), *font.font, bounds)) return false;
  out.advance = bounds.Width;
  out.ascent = font.ascent;
  return true;
}

PixelView DrawSurface::Pixels() {
  Impl& d = *mImpl;
  d.graphics->Flush(Gdiplus::FlushIntentionSync);
  return PixelView{reinterpret_cast<std::uint8_t*>(d.pixels.data()), d.width, d.height, d.width * 4};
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
