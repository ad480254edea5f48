#pragma once
// The editor an Olvenna plug-in object carries through its life in a host:
// every control and the impulse-response display, attached to the plug-in
// so that each computed response is shown, open window or not.
//
// Thread contract: [main-thread] for everything.

#include <memory>

#include "editor/olvenna_editor.h"
#include "graphics/ieditor.h"

namespace olvenna {

class Olvenna;

class OlvennaPlugEditor final : public IEditor {
 public:
  // `plug` must outlive the editor. Attach the editor before the plug-in's
  // first set-up, so that the response computed there is already shown.
  explicit OlvennaPlugEditor(Olvenna& plug) : OlvennaPlugEditor(plug, plug) {}
  // The controls of `controls` beside the display of what `sound` computes
  // (a UI that keeps values of its own while the host runs the instance).
  // Both must outlive the editor.
  OlvennaPlugEditor(Olvenna& controls, Olvenna& sound);
  // Detaches the display from the plug-in before it goes.
  ~OlvennaPlugEditor() override;

  IGraphics& Graphics() override { return mEditor.Graphics(); }

 private:
  Olvenna& mSound;
  OlvennaEditor mEditor;
};

// The editor for a plug-in object that is an Olvenna; null otherwise.
std::unique_ptr<IEditor> CreateOlvennaEditor(IPlugBase& plug);
// The same with the display of another one's responses; null unless both
// are Olvennas.
std::unique_ptr<IEditor> CreateOlvennaEditor(IPlugBase& controls, IPlugBase& sound);

}  // namespace olvenna
