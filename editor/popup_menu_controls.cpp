/*
 * Implements menus that translate between a parameter's normalised value and an entry number. A
 * click opens the menu, the choice comes back through OnChosen, and Draw turns the value into
 * text; the subclasses supply only the two mappings.
 */
#include "editor/popup_menu_controls.h"

#include <cmath>

#include "editor/editor_layout.h"
#include "graphics/igraphics.h"
#include "plugin/param_table.h"

namespace olvenna {

namespace {

constexpr int kFftEntries = 13;  // 0 to 12 blocks

// Non-negative remainder, so that an out-of-range value still names an entry.
int Wrap(long long i, int n) { return int(((i % n) + n) % n); }

}  // namespace

IParamPopupMenu::IParamPopupMenu(const IRECT& rect, int paramIdx, std::vector<std::string> entries)
    : IControl(rect, paramIdx), mMenu(std::move(entries)) {}

// The callback captures this and may run after the click has returned, so the control must still
// exist when the menu answers.
void IParamPopupMenu::OnMouseDown(int x, int y, const IMouseMod& mod) {
  IGraphics* g = GetGraphics();
  if (!g) return;
  g->CreatePopupMenu(mMenu, mRECT, layout::MenuText(), [this](int entry) { OnChosen(entry); });
}

void IParamPopupMenu::OnChosen(int entry) {
  if (entry >= 0 && entry < mMenu.NItems()) mValue = EntryValue(entry);
  // Sent in every case: a dismissed menu re-sends the unchanged value.
  SetDirty(true);
}

void IParamPopupMenu::Draw(IGraphics& g) {
  const int shown = ShownEntry(mValue);
  // ShownEntry wraps by a fixed count, not by the menu's real size, so a shorter list is caught
  // here.
  if (shown < 0 || shown >= mMenu.NItems()) return;
  g.DrawIText(layout::MenuText(), mMenu.Item(shown), mRECT);
}

IFFTSizePopupMenu::IFFTSizePopupMenu(const IRECT& rect)
    : IParamPopupMenu(rect, kMaxFftPow, ParamMenuEntries(kMaxFftPow)) {}

double IFFTSizePopupMenu::EntryValue(int i) const { return double(i) / double(kFftEntries - 1); }

// 0.5 gives 6, the entry "6 Blocks". Beyond the range the number wraps: 13/12 rounds to 13 and
// shows entry 0.
int IFFTSizePopupMenu::ShownEntry(double normalised) const {
  return Wrap(std::llround(normalised * double(kFftEntries - 1)), kFftEntries);
}

double ITwoEntryPopupMenu::EntryValue(int i) const { return double(i); }

int ITwoEntryPopupMenu::ShownEntry(double normalised) const { return Wrap(std::llround(normalised), 2); }

INormModePopupMenu::INormModePopupMenu(const IRECT& rect)
    : ITwoEntryPopupMenu(rect, kNormizationMode, ParamMenuEntries(kNormizationMode)) {}

IComputeModePopupMenu::IComputeModePopupMenu(const IRECT& rect)
    : ITwoEntryPopupMenu(rect, kRenderMode, ParamMenuEntries(kRenderMode)) {}

}  // namespace olvenna
