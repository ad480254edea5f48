#pragma once
// The three popup controls: each shows its parameter's current entry as
// text and, when clicked, a menu of all entries. The choice arrives later
// (the menu never blocks); a chosen entry sets the parameter, and even a
// dismissed menu sends the unchanged value again.

#include <string>
#include <vector>

#include "graphics/icontrol.h"
#include "graphics/ipopup_menu.h"

namespace olvenna {

class IParamPopupMenu : public IControl {
 public:
  void OnMouseDown(int x, int y, const IMouseMod& mod) override;
  void Draw(IGraphics& g) override;
  // The normalised value of entry i, and the entry a value shows.
  virtual double EntryValue(int i) const = 0;
  virtual int ShownEntry(double normalised) const = 0;
  const IPopupMenu& Menu() const { return mMenu; }

 protected:
  IParamPopupMenu(const IRECT& rect, int paramIdx, std::vector<std::string> entries);

 private:
  void OnChosen(int entry);
  IPopupMenu mMenu;
};

// "Max FFT Pow": "0 Blocks" … "12 Blocks", entry i ↔ i / 12.
class IFFTSizePopupMenu final : public IParamPopupMenu {
 public:
  explicit IFFTSizePopupMenu(const IRECT& rect);
  double EntryValue(int i) const override;
  int ShownEntry(double normalised) const override;
};

// Two entries, entry i ↔ i.
class ITwoEntryPopupMenu : public IParamPopupMenu {
 public:
  double EntryValue(int i) const override;
  int ShownEntry(double normalised) const override;

 protected:
  using IParamPopupMenu::IParamPopupMenu;
};

// "Normization Mode": "None", "RMS".
class INormModePopupMenu final : public ITwoEntryPopupMenu {
 public:
  explicit INormModePopupMenu(const IRECT& rect);
};

// "Render Mode": "Low Mem", "Fast".
class IComputeModePopupMenu final : public ITwoEntryPopupMenu {
 public:
  explicit IComputeModePopupMenu(const IRECT& rect);
};

}  // namespace olvenna
