#include "editor/olvenna_plug_editor.h"

#include "editor/editor_layout.h"
#include "editor/ir_display.h"
#include "plugin/olvenna.h"

namespace olvenna {

OlvennaPlugEditor::OlvennaPlugEditor(Olvenna& plug) : mPlug(plug), mEditor(plug) {
  // Before the host's set-up the rate is 0: the display takes the default.
  auto display = std::make_unique<IOlvennaWaveformSpectrogram>(layout::kDisplayRect, layout::kWaveRect,
                                                               layout::kSpecRect, layout::DisplayText(),
                                                               int(plug.GetSampleRate()), AlignedVector<float>{1.0f});
  plug.SetDisplay(display.get());
  mEditor.AttachDisplay(std::move(display));
}

OlvennaPlugEditor::~OlvennaPlugEditor() { mPlug.SetDisplay(nullptr); }

std::unique_ptr<IEditor> CreateOlvennaEditor(IPlugBase& plug) {
  auto* olvenna = dynamic_cast<Olvenna*>(&plug);
  if (!olvenna) return nullptr;
  return std::make_unique<OlvennaPlugEditor>(*olvenna);
}

}  // namespace olvenna
