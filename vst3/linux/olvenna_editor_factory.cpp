/*
 * Gives Linux a non-null editor factory; calling it builds no editor.
 */
#include "vst3/olvenna_editor_factory.h"

#include "editor/olvenna_plug_editor.h"

namespace olvenna {

OlvennaEditorFactory PlatformEditorFactory() { return &CreateOlvennaEditor; }

}  // namespace olvenna
