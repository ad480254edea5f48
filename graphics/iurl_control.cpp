/*
 * Trims its strings once, at construction, so a press just hands the stored addresses to the
 * graphics object.
 */
#include "graphics/iurl_control.h"

#include "graphics/igraphics.h"

namespace olvenna {

namespace {
std::string Cut(std::string s, std::size_t n) {
  // The limit counts bytes: with n = 255, a string of 256 loses its last.
  if (s.size() > n) s.resize(n);
  return s;
}
}  // namespace

IURLControl::IURLControl(const IRECT& rect, std::string page, std::string fallback, std::string message)
    : IControl(rect),
      mPage(Cut(std::move(page), 255)),
      mFallback(Cut(std::move(fallback), 255)),
      mMessage(Cut(std::move(message), 1023)) {}

void IURLControl::OnMouseDown(int x, int y, const IMouseMod& mod) {
  // Without a graphics object the press does nothing.
  if (IGraphics* g = GetGraphics()) g->OpenURL(mPage, mFallback);
}

}  // namespace olvenna
