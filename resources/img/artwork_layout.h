// Where the editor puts its controls and panels, in window pixels, and the
// images it loads. The artwork paints knob bodies, fader tracks and panels
// exactly under these places, so the controls drawn on top line up.
#pragma once

namespace olvenna::artwork {

// (left, top, right, bottom); right and bottom lie outside.
struct Box {
  double left, top, right, bottom;
  constexpr double Width() const { return right - left; }
  constexpr double Height() const { return bottom - top; }
  constexpr double CenterX() const { return (left + right) / 2; }
  constexpr double CenterY() const { return (top + bottom) / 2; }
};

inline constexpr int kWindowWidth = 960;
inline constexpr int kBackgroundHeight = 601;  // one row more than the window shows

// Panels of the background.
inline constexpr Box kWavePanel{49, 39, 516, 168};
inline constexpr Box kSpecPanel{49, 178, 516, 309};
inline constexpr Box kFreqPanel{527, 39, 661, 309};
inline constexpr Box kTimePanel{673, 39, 917, 309};
inline constexpr Box kVoomPanel{49, 324, 661, 580};
inline constexpr Box kMiscPanel{673, 324, 917, 580};

// Knob controls: centre and radius; the control draws its indicator dot at
// 0.8 r and its value text around the centre, the artwork the body.
enum class KnobTint { Blue, Red, Orange };
struct KnobSpot {
  int x, y, r;
  KnobTint tint;
};

inline constexpr KnobSpot kTimeKnobs[] = {
    {722, 149, 31, KnobTint::Red}, {799, 149, 31, KnobTint::Red}, {874, 149, 31, KnobTint::Red},
    {722, 250, 31, KnobTint::Red}, {799, 250, 31, KnobTint::Red}, {874, 250, 31, KnobTint::Red},
};
inline constexpr KnobSpot kMiscKnobs[] = {
    {722, 419, 30, KnobTint::Orange}, {798, 419, 30, KnobTint::Orange}, {875, 419, 30, KnobTint::Orange},
    {722, 516, 30, KnobTint::Orange}, {798, 516, 30, KnobTint::Orange}, {875, 516, 30, KnobTint::Orange},
};
inline constexpr KnobSpot kFreqKnobs[] = {
    {568, 166, 32, KnobTint::Blue},  // High decay
    {568, 260, 32, KnobTint::Blue},  // Low decay
    {629, 200, 22, KnobTint::Blue},  // Low cut frequency
    {629, 262, 22, KnobTint::Blue},  // Low cut Q
};

// Room rows: a switch, a Size fader above the track, a Depth fader below it
// and a reflection knob at the track's end.
inline constexpr int kRoomCount = 5;
constexpr int RoomY(int k) { return 360 + 47 * k; }
inline constexpr int kTrackLeft = 120;
inline constexpr int kTrackRight = 484;  // end of the fader travel
inline constexpr int kTrackHeight = 9;
inline constexpr int kReflX = 512;
inline constexpr int kReflRadius = 20;
constexpr KnobSpot ReflKnob(int k) { return {kReflX, RoomY(k), kReflRadius, KnobTint::Blue}; }
constexpr Box SwitchBox(int k) { return {60, RoomY(k) - 16.0, 106, RoomY(k) + 6.0}; }
constexpr Box SizeFaderBox(int k) { return {kTrackLeft, RoomY(k) - 24.0, kTrackRight, RoomY(k) + 2.0}; }
constexpr Box DepthFaderBox(int k) { return {kTrackLeft, double(RoomY(k)), kTrackRight, RoomY(k) + 24.0}; }

// Popup menus draw their entry's text, 12 px, centred in these boxes.
inline constexpr Box kFftPopup{610, 125, 655, 140};
inline constexpr Box kModePopup{855, 354, 893, 370};
inline constexpr Box kNormPopup{707, 354, 740, 370};

// Web links lie over the texts along the top edge.
inline constexpr Box kMakerLink{280, 14, 435, 35};
inline constexpr Box kAboutLink{565, 17, 631, 35};
inline constexpr Box kForumLink{758, 17, 830, 35};

// The impulse-response display and its two plot areas.
inline constexpr Box kDisplay{68, 44, 496, 306};
inline constexpr Box kDisplayWave{68, 44, 496, 160};
inline constexpr Box kDisplaySpec{68, 178, 496, 306};

// The ten images, with the file names the editor loads them by.
struct ImageSpec {
  int id;
  const char* file;
  int width, height, frames;
};
inline constexpr ImageSpec kBackgroundImage{101, "Olvenna_v2_small.png", 960, 601, 1};
inline constexpr ImageSpec kRingImage{102, "Circle_small.png", 28, 28, 1};
inline constexpr ImageSpec kDepthHandleImage{103, "Triangle_small.png", 27, 24, 1};
inline constexpr ImageSpec kSizeHandleImage{104, "TriangleUp_small.png", 29, 26, 1};
inline constexpr ImageSpec kRoomSwitchImages[kRoomCount] = {
    {105, "V1_small.png", 46, 45, 2}, {106, "V2_small.png", 46, 45, 2}, {107, "V3_small.png", 46, 44, 2},
    {108, "V4_small.png", 46, 45, 2}, {109, "V5_small.png", 46, 45, 2},
};
inline constexpr ImageSpec kFastModeImage{110, "Fastmode_small.png", 20, 39, 2};

// Frames of a strip image: every frame is height / n rows high and frame i
// (from 1) starts at row trunc(height (i - 1) / n + 0.5), so a 45-row image
// leaves row 22 unused.
struct FrameRows {
  int top, height;
};
constexpr FrameRows StripFrame(int height, int frames, int i) {
  return {int(double(height) * (i - 1) / frames + 0.5), height / frames};
}

}  // namespace olvenna::artwork
