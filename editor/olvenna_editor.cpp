/*
 * Builds the editor's standing set of controls and ties them to the plug-in's parameters. The
 * constructor creates the graphics object on top of a parameter delegate, then attaches the
 * background, the FFT menu and knobs, the mode menus, one row per room and the links. Each control
 * is handed over as a unique_ptr together with its place and, for the parameter controls, the
 * index it edits. The sequence of these calls fixes the order of the controls, with the background
 * first and the display joining last through AttachDisplay.
 */
#include "editor/olvenna_editor.h"

#include <string>

#include "editor/editor_images.h"
#include "editor/editor_layout.h"
#include "editor/icircle_knob_multi_control_text.h"
#include "editor/ifader_multi_control_text.h"
#include "editor/plug_param_delegate.h"
#include "editor/popup_menu_controls.h"
#include "graphics/ibitmap_control.h"
#include "graphics/iurl_control.h"
#include "plugin/param_table.h"
#include "plugin/plugin_identity.h"

namespace olvenna {

namespace {

// x, y and r go unchanged to the knob's constructor, in the positions where a room row passes its
// own place and kReflectionRadius; param is the index the knob edits.
struct KnobPlace {
  int x, y, r, param;
};

// The Time, Misc. and Freq. knobs in their order of creation.
constexpr KnobPlace kKnobs[] = {
    {722, 149, 31, kTimeDelay},     {722, 250, 31, kTimeT0Percent},
    {799, 149, 31, kTimeStretch},   {874, 149, 31, kReversePercent},
    {799, 250, 31, kTimeLinearity}, {874, 250, 31, kTimeAttenuation},
    {722, 419, 30, kPan},           {798, 419, 30, kStereoHaas},
    {875, 419, 30, kMix},           {875, 516, 30, kGain},
    {722, 516, 30, kStereoMidSide}, {798, 516, 30, kStereoLrPhase},
    {568, 166, 32, kHighDecay},     {568, 260, 32, kLowDecay},
    {629, 200, 22, kLowCutFreq},    {629, 262, 22, kLowCutQuality},
};

constexpr double kSizeTextShift = 2.5;
constexpr double kDepthTextShift = 4.0;
constexpr int kReflectionRadius = 20;
constexpr int kReflectionX = 512;

// Plain concatenation adds no separator, so the path brings its own leading slash.
std::string Site(const char* path) { return std::string(kManufacturerUrl) + path; }

}  // namespace

// mGraphics is built from *mDelegate. Members are initialised in the order of their declaration,
// so mDelegate has to stay declared before mGraphics in the class.
OlvennaEditor::OlvennaEditor(IPlugBase& plug)
    : mPlug(plug),
      mDelegate(std::make_unique<PlugParamDelegate>(plug)),
      mGraphics(std::make_unique<IGraphics>(*mDelegate, layout::kWidth, layout::kHeight, 0)) {
  mGraphics->HandleMouseOver(true);
  mGraphics->AttachControl(std::make_unique<IBitmapControl>(0, 0, LoadEditorImage(kImgBackground)));
  AttachKnobsAndFftMenu();
  // Decoded now so that the first frame never waits; kept by the image cache.
  LoadEditorImage(kImgCircle);
  LoadEditorImage(kImgFastmode);
  AttachModeMenus();
  for (int k = 0; k < layout::kRoomCount; ++k) AttachRoomRow(k);
  AttachLinks();
}

// Defined here because the header only forward-declares PlugParamDelegate, and destroying the
// unique_ptr needs the complete type.
OlvennaEditor::~OlvennaEditor() {
  mGraphics.reset();  // the controls go before the delegate they use
}

void OlvennaEditor::AttachKnobsAndFftMenu() {
  mGraphics->AttachControl(std::make_unique<IFFTSizePopupMenu>(IRECT(610, 125, 655, 140)));
  for (const KnobPlace& k : kKnobs) {
    mGraphics->AttachControl(std::make_unique<ICircleKnobMultiControlText>(k.x, k.y, k.r, k.param, layout::KnobText(),
                                                                           layout::kIndicatorColor));
  }
}

void OlvennaEditor::AttachModeMenus() {
  mGraphics->AttachControl(std::make_unique<IComputeModePopupMenu>(IRECT(855, 354, 893, 370)));
  mGraphics->AttachControl(std::make_unique<INormModePopupMenu>(IRECT(707, 354, 740, 370)));
}

// Everything in row k is placed from the one line y: the switch starts 16 above it, the size fader
// 24 above it, and the depth fader and reflection knob take y itself. Moving a row therefore needs
// a change only in RoomY.
void OlvennaEditor::AttachRoomRow(int k) {
  const int y = layout::RoomY(k);
  const auto horizontal = IFaderControl::Direction::kHorizontal;
  // The image is found by offset, so the switch images must have consecutive numbers from kImgV1,
  // one for each k below kRoomCount.
  mGraphics->AttachControl(
      std::make_unique<ISwitchControl>(60, y - 16, RoomEnableIndex(k), LoadEditorImage(kImgV1 + k)));
  mGraphics->AttachControl(std::make_unique<IFaderMultiControlText>(
      layout::kTrackLeft, y - 24, layout::kTrackLength, RoomSizeIndex(k), LoadEditorImage(kImgTriangleUp),
      kSizeTextShift, horizontal, true, layout::FaderText()));
  mGraphics->AttachControl(std::make_unique<IFaderMultiControlText>(
      layout::kTrackLeft, y, layout::kTrackLength, RoomDepthIndex(k), LoadEditorImage(kImgTriangleDown),
      kDepthTextShift, horizontal, true, layout::FaderText()));
  mGraphics->AttachControl(std::make_unique<ICircleKnobMultiControlText>(
      kReflectionX, y, kReflectionRadius, RoomReflIndex(k), layout::ReflectionText(), layout::kIndicatorColor));
}

void OlvennaEditor::AttachLinks() {
  const std::string home = Site("/");
  mGraphics->AttachControl(
      std::make_unique<IURLControl>(IRECT(280, 14, 435, 35), Site("/about"), home, "Homepage unavailable"));
  mGraphics->AttachControl(std::make_unique<IURLControl>(IRECT(565, 17, 631, 35), Site("/products/olvenna"), home,
                                                         "Homepage unavailable"));
  mGraphics->AttachControl(
      std::make_unique<IURLControl>(IRECT(758, 17, 830, 35), Site("/forum/olvenna"), home, "Forum page unavailable"));
}

// Ownership moves to the graphics object; the pointer returned is for access only and must not be
// deleted by the caller.
IControl* OlvennaEditor::AttachDisplay(std::unique_ptr<IControl> display) {
  return mGraphics->AttachControl(std::move(display));
}

}  // namespace olvenna
