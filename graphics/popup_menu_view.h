#pragma once
// An open popup menu as the graphics layer draws it: a column of entries
// below an anchor rectangle, kept inside the window, with the entry under
// the mouse (or chosen with the arrow keys) highlighted. Drawn over the
// controls, or (anchored at the origin) in the menu's own window.
//
// Threads (tags: framework/thread_contract.h): every call is [main-thread,
// allocates].

#include <functional>

#include "graphics/igraphics_types.h"
#include "graphics/ipopup_menu.h"

namespace olvenna {

class IGraphics;

class PopupMenuView {
 public:
  PopupMenuView(const IPopupMenu& menu, const IRECT& anchor, const IText& style, int windowW, int windowH,
                std::function<void(int)> onDone);
  void Draw(IGraphics& g) const;
  const IRECT& Rect() const { return mRect; }
  const IPopupMenu& Menu() const { return mMenu; }
  IRECT EntryRect(int i) const;
  // The entry at a point, −1 when none.
  int EntryAt(int x, int y) const;
  int Highlight() const { return mHighlight; }
  // Returns whether the highlight moved.
  bool SetHighlight(int i);
  bool MoveHighlight(int step);
  std::function<void(int)> TakeCallback() { return std::move(mOnDone); }

 private:
  IPopupMenu mMenu;
  IText mStyle;
  IRECT mRect;
  int mEntryHeight;
  int mHighlight = -1;
  std::function<void(int)> mOnDone;
};

}  // namespace olvenna
