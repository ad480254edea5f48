/*
 * Runs the GDI+ session that the whole module shares, and keeps the embedded typeface and its
 * sized fonts with it. The session starts on first need, through whichever call comes first.
 * Surfaces count themselves in and out, and shutting down does nothing while one is counted. After
 * a shutdown the next call starts everything again.
 */
#include "graphics/gdiplus/gdiplus_session.h"

#include <map>
#include <memory>
#include <mutex>

#include "graphics/draw_surface.h"
#include "graphics/embedded_files.h"

namespace olvenna {

namespace {

constexpr const char* kFontFile = "DejaVuSans.ttf";

// `mutex` guards the session, the user count and the fonts; `measureMutex` guards only probe and
// measuring, so measuring text doesn't hold up font lookups.
struct Session {
  std::mutex mutex;
  ULONG_PTR token = 0;
  bool started = false;
  int users = 0;
  std::unique_ptr<Gdiplus::PrivateFontCollection> fonts;
  std::unique_ptr<Gdiplus::FontFamily> family;
  // By cell height: making a font from the private collection took about
  // as long as drawing its text under Wine, and the editor draws a few
  // sizes only.
  struct SizedFont {
    std::unique_ptr<Gdiplus::Font> font;
    double ascent = 0;
  };
  std::map<double, SizedFont> sized;
  std::mutex measureMutex;
  std::unique_ptr<Gdiplus::Bitmap> probe;
  std::unique_ptr<Gdiplus::Graphics> measuring;
};

Session& TheSession() {
  static Session session;
  return session;
}

}  // namespace

// True means that GDI+ runs, not that there is a font: without one, family stays null and
// EditorFont returns null. A failed start is tried again on the next call.
bool EnsureGdiplus() {
  Session& s = TheSession();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (s.started) return true;
  Gdiplus::GdiplusStartupInput input;
  s.started = Gdiplus::GdiplusStartup(&s.token, &input, nullptr) == Gdiplus::Ok;
  if (!s.started) return false;
  // The font from memory: nothing is installed on the user's system.
  const EmbeddedFile file = FindEmbeddedFile(kFontFile);
  if (file) {
    s.fonts = std::make_unique<Gdiplus::PrivateFontCollection>();
    INT found = 0;
    if (s.fonts->AddMemoryFont(file.data, INT(file.size)) == Gdiplus::Ok && s.fonts->GetFamilyCount() > 0) {
      s.family = std::make_unique<Gdiplus::FontFamily>();
      if (s.fonts->GetFamilies(1, s.family.get(), &found) != Gdiplus::Ok || found != 1) s.family.reset();
    }
  }
  return true;
}

bool AcquireGdiplus() {
  // Called before locking, since it takes the same mutex, which is not recursive.
  if (!EnsureGdiplus()) return false;
  Session& s = TheSession();
  std::lock_guard<std::mutex> lock(s.mutex);
  ++s.users;
  return true;
}

void ReleaseGdiplus() {
  Session& s = TheSession();
  std::lock_guard<std::mutex> lock(s.mutex);
  --s.users;
}

void ShutDownDrawing() {
  Session& s = TheSession();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (!s.started || s.users > 0) return;
  {
    // Taken inside the session mutex; MeasureTypographic never holds both, so the two can't
    // deadlock.
    std::lock_guard<std::mutex> measure(s.measureMutex);
    s.measuring.reset();
    s.probe.reset();
  }
  // Fonts go before their family, the family before its collection, and all of them before
  // GdiplusShutdown, after which no GDI+ object may be destroyed.
  s.sized.clear();
  s.family.reset();
  s.fonts.reset();
  Gdiplus::GdiplusShutdown(s.token);
  s.started = false;
}

const Gdiplus::FontFamily* EditorFontFamily() {
  if (!EnsureGdiplus()) return nullptr;
  return TheSession().family.get();
}

const Gdiplus::Font* EditorFont(double cellHeight, double& ascent) {
  const Gdiplus::FontFamily* family = EditorFontFamily();
  if (!family) return nullptr;
  Session& s = TheSession();
  std::lock_guard<std::mutex> lock(s.mutex);
  // A failure below leaves an entry without a font, so the next call tries again.
  Session::SizedFont& entry = s.sized[cellHeight];
  if (!entry.font) {
    const double emHeight = family->GetEmHeight(Gdiplus::FontStyleRegular);
    const double cellAscent = family->GetCellAscent(Gdiplus::FontStyleRegular);
    const double cell = cellAscent + family->GetCellDescent(Gdiplus::FontStyleRegular);
    if (!(emHeight > 0 && cell > 0)) return nullptr;
    // With an em of 1000 units, ascent 900 and descent 300, a cell height of 12 gives em 10 and
    // ascent 9.
    const double em = cellHeight * emHeight / cell;
    auto font = std::make_unique<Gdiplus::Font>(family, Gdiplus::REAL(em), Gdiplus::FontStyleRegular,
                                                Gdiplus::UnitPixel);
    if (font->GetLastStatus() != Gdiplus::Ok) return nullptr;
    entry.font = std::move(font);
    entry.ascent = em * cellAscent / emHeight;
  }
  ascent = entry.ascent;
  // Still owned by the map: valid until ShutDownDrawing clears it.
  return entry.font.get();
}

bool MeasureTypographic(const std::wstring& text, const Gdiplus::Font& font, Gdiplus::RectF& bounds) {
  if (!EnsureGdiplus()) return false;
  Session& s = TheSession();
  std::lock_guard<std::mutex> lock(s.measureMutex);
  if (!s.measuring) {
    // Nothing is drawn here, so one pixel is enough.
    s.probe = std::make_unique<Gdiplus::Bitmap>(1, 1, PixelFormat32bppPARGB);
    s.measuring.reset(Gdiplus::Graphics::FromImage(s.probe.get()));
    if (!s.measuring) return false;
    s.measuring->SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAliasGridFit);
  }
  // A copy, so that the flag doesn't change the shared generic format.
  Gdiplus::StringFormat format(Gdiplus::StringFormat::GenericTypographic());
  format.SetFormatFlags(format.GetFormatFlags() | Gdiplus::StringFormatFlagsMeasureTrailingSpaces);
  return s.measuring->MeasureString(text.c_str(), INT(text.size()), &font, Gdiplus::PointF(0, 0), &format, &bounds) ==
         Gdiplus::Ok;
}

}  // namespace olvenna
