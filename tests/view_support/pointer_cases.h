#pragma once
// The pointer gestures every platform's editor window is tried with, and
// what the host must hear of each.

#include "plugin/param_table.h"
#include "vst3_host/host_editor_objects.h"

namespace olvenna::test {

enum class Gesture { kDrag, kWheelUp, kWheelDown, kDoubleClick, kClick, kMenuEntry };

struct PointerCase {
  const char* name;
  int param;
  Gesture gesture;
  int amount;         // drag: pixels upward (negative: downward); menu: the entry
  double startValue;  // normalised value the host sets first; < 0: leave it
};

inline const PointerCase kPointerCases[] = {
    {"knob drag up", kHighDecay, Gesture::kDrag, 40, -1},
    {"knob drag down", kTimeStretch, Gesture::kDrag, -25, -1},
    {"reflection knob drag", RoomReflIndex(1), Gesture::kDrag, 30, -1},
    {"wheel notch up", kGain, Gesture::kWheelUp, 1, -1},
    {"wheel notch down", kMix, Gesture::kWheelDown, 1, -1},
    {"double-click restores the default", kPan, Gesture::kDoubleClick, 0, 0.9},
    {"switch click", RoomEnableIndex(3), Gesture::kClick, 0, -1},
    {"popup choice", kNormizationMode, Gesture::kMenuEntry, 0, -1},
    {"popup choice, FFT size", kMaxFftPow, Gesture::kMenuEntry, 2, -1},
};

// Plays case `c` at the centre of its control, found on the offscreen
// editor. A platform's player has Drag(x, y, up), Wheel(x, y, up),
// DoubleClick(x, y), Click(x, y) and ChooseFromMenu(x, y, entry), each
// given to the offscreen editor and to the window alike.
template <class Player, class Offscreen>
void PlayPointerCase(const PointerCase& c, Player& player, Offscreen& offscreen) {
  int x = 0, y = 0;
  offscreen.Centre(c.param, x, y);
  switch (c.gesture) {
    case Gesture::kDrag: player.Drag(x, y, c.amount); break;
    case Gesture::kWheelUp: player.Wheel(x, y, true); break;
    case Gesture::kWheelDown: player.Wheel(x, y, false); break;
    case Gesture::kDoubleClick: player.DoubleClick(x, y); break;
    case Gesture::kClick: player.Click(x, y); break;
    case Gesture::kMenuEntry: player.ChooseFromMenu(x, y, c.amount); break;
  }
}

// One gesture of `param`: begin, at least one perform, end; the last value
// the host heard is `now`, the one the parameter holds.
void ExpectOneGestureReachedTheHost(const RecordingComponentHandler& handler, int param, double now);

}  // namespace olvenna::test
