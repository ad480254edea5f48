/*
 * Joins the control set to the impulse-response display and registers that display with the
 * plug-in whose responses it shows.
 */
#include "editor/olvenna_plug_editor.h"

#include "editor/editor_layout.h"
#include "editor/ir_display.h"
#include "plugin/olvenna.h"

namespace olvenna {

OlvennaPlugEditor::OlvennaPlugEditor(Olvenna& controls, Olvenna& sound) : mSound(sound), mEditor(controls) {
  // Before the host's set-up the rate is 0: the display takes the default.
  auto display = std::make_unique<IOlvennaWaveformSpectrogram>(
      layout::kDisplayRect, layout::kWaveRect, layout::kSpecRect, layout::DisplayText(), int(sound.GetSampleRate()),
      AlignedVector<float>{1.0f});
  // Registered before the move, which leaves `display` null; the control itself keeps its address.
  sound.SetDisplay(display.get());
  mEditor.AttachDisplay(std::move(display));
}

// The body runs before mEditor is destroyed, so the plug-in lets go of the pointer while the
// display still exists.
OlvennaPlugEditor::~OlvennaPlugEditor() { mSound.SetDisplay(nullptr); }

std::unique_ptr<IEditor> CreateOlvennaEditor(IPlugBase& plug) { return CreateOlvennaEditor(plug, plug); }

std::unique_ptr<IEditor> CreateOlvennaEditor(IPlugBase& controls, IPlugBase& sound) {
  auto* c = dynamic_cast<Olvenna*>(&controls);
  auto* s = dynamic_cast<Olvenna*>(&sound);
  // A pointer dynamic_cast yields null on a mismatch instead of throwing.
  if (!c || !s) return nullptr;
  return std::make_unique<OlvennaPlugEditor>(*c, *s);
}

}  // namespace olvenna
