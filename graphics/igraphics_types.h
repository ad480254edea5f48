#pragma once
// Plain value types of the graphics layer: colours, rectangles, text styles
// and mouse modifiers. Everything here is a pure value: [any-thread] (tags:
// framework/thread_contract.h) for each object a thread owns.

#include <algorithm>
#include <string>

namespace olvenna {

// A colour as opacity and three channels, each 0..255 (not premultiplied).
struct IColor {
  int A = 255, R = 0, G = 0, B = 0;
  constexpr IColor() = default;
  constexpr IColor(int a, int r, int g, int b) : A(a), R(r), G(g), B(b) {}
  friend constexpr bool operator==(const IColor&, const IColor&) = default;
};

// Each of R, G and B moved toward 255 by `fraction`: c + (255 − c)·f,
// computed in single precision and truncated toward zero; A is kept.
constexpr IColor LightenColor(const IColor& c, float fraction) {
  auto up = [fraction](int v) { return static_cast<int>(float(v) + float(255 - v) * fraction); };
  return IColor(c.A, up(c.R), up(c.G), up(c.B));
}

// Same A, every channel replaced by 255 − channel.
constexpr IColor InvertColor(const IColor& c) { return IColor(c.A, 255 - c.R, 255 - c.G, 255 - c.B); }

// Window pixels: left and top inside, right and bottom just outside.
struct IRECT {
  int L = 0, T = 0, R = 0, B = 0;
  constexpr IRECT() = default;
  constexpr IRECT(int l, int t, int r, int b) : L(l), T(t), R(r), B(b) {}
  constexpr int W() const { return R - L; }
  constexpr int H() const { return B - T; }
  constexpr bool Empty() const { return R <= L || B <= T; }
  constexpr bool Contains(int x, int y) const { return x >= L && x < R && y >= T && y < B; }
  constexpr bool Intersects(const IRECT& o) const {
    return !Empty() && !o.Empty() && L < o.R && o.L < R && T < o.B && o.T < B;
  }
  constexpr IRECT Intersect(const IRECT& o) const {
    IRECT r(std::max(L, o.L), std::max(T, o.T), std::min(R, o.R), std::min(B, o.B));
    return r.Empty() ? IRECT() : r;
  }
  // The smallest rectangle holding both; an empty one counts as nothing.
  constexpr IRECT Union(const IRECT& o) const {
    if (Empty()) return o;
    if (o.Empty()) return *this;
    return IRECT(std::min(L, o.L), std::min(T, o.T), std::max(R, o.R), std::max(B, o.B));
  }
  constexpr IRECT Padded(int dx, int dy) const { return IRECT(L - dx, T - dy, R + dx, B + dy); }
  friend constexpr bool operator==(const IRECT&, const IRECT&) = default;
};

// How a text sits in its rectangle: it always starts at the rectangle's top
// and is never clipped; only the horizontal alignment varies.
struct IText {
  enum class Align { kNear, kCenter, kFar };
  // The font name is kept for the record; every style draws with the one
  // embedded typeface (DejaVu Sans, our stand-in for "Verdana").
  std::string mFont = "Verdana";
  // Cell height in pixels (ascent plus descent), as a Windows font height.
  int mSize = 12;
  IColor mColor = IColor(255, 0, 0, 0);
  Align mAlign = Align::kCenter;

  IText() = default;
  IText(int size, const IColor& color, Align align = Align::kCenter) : mSize(size), mColor(color), mAlign(align) {}
  IText WithSize(int size) const {
    IText t = *this;
    t.mSize = size;
    return t;
  }
  IText WithColor(const IColor& c) const {
    IText t = *this;
    t.mColor = c;
    return t;
  }
};

// The five modifier flags of a mouse event.
struct IMouseMod {
  bool L = false;  // left button
  bool R = false;  // right button
  bool S = false;  // Shift
  bool C = false;  // Ctrl
  bool A = false;  // Alt
  constexpr IMouseMod() = default;
  constexpr IMouseMod(bool l, bool r = false, bool s = false, bool c = false, bool a = false)
      : L(l), R(r), S(s), C(c), A(a) {}
  // Shift or Ctrl: the "fine" modifiers of knobs and wheels.
  constexpr bool Fine() const { return S || C; }
};

}  // namespace olvenna
