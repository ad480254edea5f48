#include "vst3/olvenna_editor_factory.h"

namespace olvenna {

// No editor window on Windows yet.
OlvennaEditorFactory PlatformEditorFactory() { return nullptr; }

}  // namespace olvenna
