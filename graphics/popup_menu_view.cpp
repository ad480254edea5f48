/*
 * Lays the menu out once, in the constructor, then answers hit tests and draws from that layout.
 * EntryRect alone defines where a row lies, so EntryAt and Draw agree. The highlight is an index,
 * with -1 for none.
 */
#include "graphics/popup_menu_view.h"

#include <algorithm>
#include <cmath>

#include "graphics/igraphics.h"

namespace olvenna {

namespace {

constexpr int kPadX = 10;  // text inset from the menu's sides
constexpr int kPadY = 3;   // space above and below each entry's text
constexpr int kBorder = 1;
const IColor kFace(255, 22, 30, 52);
const IColor kEdge(255, 110, 128, 170);
const IColor kHighlightFace(255, 58, 84, 140);

}  // namespace

PopupMenuView::PopupMenuView(const IPopupMenu& menu, const IRECT& anchor, const IText& style, int windowW,
                             int windowH, std::function<void(int)> onDone)
    : mMenu(menu), mStyle(style), mEntryHeight(style.mSize + 2 * kPadY), mOnDone(std::move(onDone)) {
  mStyle.mAlign = IText::Align::kNear;
  double widest = 0.0;
  for (int i = 0; i < mMenu.NItems(); ++i) widest = std::max(widest, IGraphics::MeasureText(mStyle, mMenu.Item(i)));
  const int w = std::max(anchor.W(), int(std::ceil(widest)) + 2 * kPadX + 2 * kBorder);
  // With a text size of 14, a row is 20 high and three entries give 62 with the borders.
  const int h = mMenu.NItems() * mEntryHeight + 2 * kBorder;
  // Below the anchor; moved up or left when it would leave the window.
  int left = std::clamp(anchor.L, 0, std::max(0, windowW - w));
  // For a height of 62, an anchor bottom of 250 and a window of 300, the top becomes 238. A menu
  // larger than the window starts at 0 and runs past the far edge.
  int top = anchor.B + h <= windowH ? anchor.B : std::max(0, windowH - h);
  mRect = IRECT(left, top, left + w, top + h);
}

IRECT PopupMenuView::EntryRect(int i) const {
  if (i < 0 || i >= mMenu.NItems()) return IRECT();
  const int top = mRect.T + kBorder + i * mEntryHeight;
  return IRECT(mRect.L + kBorder, top, mRect.R - kBorder, top + mEntryHeight);
}

int PopupMenuView::EntryAt(int x, int y) const {
  for (int i = 0; i < mMenu.NItems(); ++i) {
    if (EntryRect(i).Contains(x, y)) return i;
  }
  return -1;
}

// The index is stored unchecked; one outside the menu matches no row in Draw.
bool PopupMenuView::SetHighlight(int i) {
  if (i == mHighlight) return false;
  mHighlight = i;
  return true;
}

bool PopupMenuView::MoveHighlight(int step) {
  const int n = mMenu.NItems();
  if (n == 0) return false;
  // Without a highlight the start lies just outside the list, so a step of 1 lands on the first
  // entry and -1 on the last. At either end the clamp stops the move instead of wrapping round.
  const int from = mHighlight < 0 ? (step > 0 ? -1 : n) : mHighlight;
  return SetHighlight(std::clamp(from + step, 0, n - 1));
}

void PopupMenuView::Draw(IGraphics& g) const {
  // The edge colour fills the whole rectangle first; the inset face then leaves a frame of
  // kBorder.
  g.FillRect(kEdge, mRect);
  g.FillRect(kFace, IRECT(mRect.L + kBorder, mRect.T + kBorder, mRect.R - kBorder, mRect.B - kBorder));
  for (int i = 0; i < mMenu.NItems(); ++i) {
    const IRECT r = EntryRect(i);
    if (i == mHighlight) g.FillRect(kHighlightFace, r);
    g.DrawIText(mStyle, mMenu.Item(i), IRECT(r.L + kPadX, r.T + kPadY, r.R - kPadX, r.B - kPadY));
  }
}

}  // namespace olvenna
