/*
 * Joins the general editor to an Olvenna object by giving it a display that starts with a
 * one-sample response of 1.
 */
#include "editor/olvenna_plug_editor.h"

#include "editor/editor_layout.h"
#include "editor/ir_display.h"
#include "plugin/olvenna.h"

namespace olvenna {

OlvennaPlugEditor::OlvennaPlugEditor(Olvenna& plug) : mPlug(plug), mEditor(plug) {
  const double rate = plug.GetSampleRate() > 0 ? plug.GetSampleRate() : 44100.0;
  auto display = std::make_unique<IOlvennaWaveformSpectrogram>(layout::kDisplayRect, layout::kWaveRect,
                                                               layout::kSpecRect, layout::DisplayText(), int(rate),
                                                               AlignedVector<float>{1.0f});
  // The raw pointer has to be taken before the move below empties `display`.
  plug.SetDisplay(display.get());
  mEditor.AttachDisplay(std::move(display));
}

// Runs before mEditor is destroyed, so the plug-in never holds a dangling display pointer.
OlvennaPlugEditor::~OlvennaPlugEditor() { mPlug.SetDisplay(nullptr); }

std::unique_ptr<IEditor> CreateOlvennaEditor(IPlugBase& plug) {
  auto* olvenna = dynamic_cast<Olvenna*>(&plug);
  if (!olvenna) return nullptr;
  return std::make_unique<OlvennaPlugEditor>(*olvenna);
}

}  // namespace olvenna
