#pragma once
// The editor's fixed geometry, colours and text styles, shared by the editor
// and the controls that draw over the artwork.

#include "graphics/igraphics_types.h"

namespace olvenna::layout {

inline constexpr int kWidth = 960;
inline constexpr int kHeight = 600;

// Indicator dot of every knob, amber.
inline constexpr IColor kIndicatorColor(255, 255, 187, 0);
// Knob and reflection values: the indicator colour lightened by 0.66.
inline constexpr IColor kKnobTextColor = LightenColor(kIndicatorColor, 0.66f);
inline constexpr IColor kFaderTextColor(255, 255, 255, 255);

inline IText KnobText() { return IText(12, kKnobTextColor); }
inline IText FaderText() { return IText(11, kFaderTextColor); }
inline IText ReflectionText() { return IText(11, kKnobTextColor); }
// The impulse-response display replaces the colour for each text it draws.
inline IText DisplayText() { return IText(14, IColor(255, 255, 255, 255)); }
// Popup menu entries and the popup controls' own text.
inline IText MenuText() { return IText(12, IColor(255, 255, 255, 255)); }

// The impulse-response display: the whole control, the waveform area and the
// spectrogram area.
inline constexpr IRECT kDisplayRect(68, 44, 496, 306);
inline constexpr IRECT kWaveRect(68, 44, 496, 160);
inline constexpr IRECT kSpecRect(68, 178, 496, 306);

// Room rows: the track of room k is centred on y = 360 + 47·k.
inline constexpr int kRoomCount = 5;
inline constexpr int RoomY(int k) { return 360 + 47 * k; }
inline constexpr int kTrackLeft = 120;
inline constexpr int kTrackLength = 364;

}  // namespace olvenna::layout
