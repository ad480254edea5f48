#pragma once
// The plug-in's editor: the graphics object with the background and the
// controls over it, in their order of creation, bound to the plug-in's
// parameters. The impulse-response display is attached last, by whoever
// builds it, with AttachDisplay:
//
//   OlvennaEditor editor(plug);
//   auto display = std::make_unique<IOlvennaWaveformSpectrogram>(...);
//   plug.SetDisplay(display.get());
//   editor.AttachDisplay(std::move(display));
//
// Thread contract: [main-thread] (the window's thread) for everything.

#include <memory>

#include "framework/iplug_base.h"
#include "graphics/igraphics.h"

namespace olvenna {

class PlugParamDelegate;

class OlvennaEditor {
 public:
  // Loads the images and builds every control except the display; the
  // controls take the plug-in's current values and its defaults. `plug`
  // must outlive the editor.
  explicit OlvennaEditor(IPlugBase& plug);
  ~OlvennaEditor();
  OlvennaEditor(const OlvennaEditor&) = delete;
  OlvennaEditor& operator=(const OlvennaEditor&) = delete;

  // Appends the display as the last control; returns it.
  IControl* AttachDisplay(std::unique_ptr<IControl> display);

  IGraphics& Graphics() { return *mGraphics; }
  const IGraphics& Graphics() const { return *mGraphics; }

 private:
  void AttachKnobsAndFftMenu();
  void AttachModeMenus();
  void AttachRoomRow(int k);
  void AttachLinks();

  IPlugBase& mPlug;
  std::unique_ptr<PlugParamDelegate> mDelegate;
  std::unique_ptr<IGraphics> mGraphics;
};

}  // namespace olvenna
