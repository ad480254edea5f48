#pragma once
// Room descriptions: the per-room record the plug-in keeps for its five rooms,
// and the per-room input of the impulse-response generator.

#include <math.h>
#include <cstdint>

namespace olvenna {

// The plug-in has five rooms ("Dimension 0" to "Dimension 4").
inline constexpr int kRoomCount = 5;

// One room ("Dimension") as the parameters describe it.
struct OLVENNA_VOOM {
  bool enabled = false;
  int32_t size = 0;   // metres, lattice spacing along this axis
  int32_t depth = 0;  // source offset, percent of the size
  float refl = 0.0f;  // reflection level per bounce, dB
};

// One enabled room as the generator sees it.
struct VoomImage {
  float size = 0.0f;   // metres
  float depth = 0.0f;  // metres, a whole number
  float gain = 0.0f;   // reflection amplitude in percent
};

// [any-thread] (tags: framework/thread_contract.h) Float throughout: the
// room radius sits on knife edges for several factory rooms, and evaluating
// this in double moves it by a metre.
inline VoomImage MakeVoomImage(const OLVENNA_VOOM& room) {
  VoomImage image;
  image.size = static_cast<float>(room.size);
  image.depth = floorf(static_cast<float>(room.depth) / 100.0f * image.size);
  image.gain = powf(10.0f, room.refl / 20.0f) * 100.0f;
  return image;
}

}  // namespace olvenna
