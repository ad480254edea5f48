// Windows has no editor window yet: hosts show their own generic editor
// over the parameters.

#include "framework/vst3/vst3_open_view.h"

namespace olvenna {

Steinberg::IPlugView* CreateVst3EditorView(IPlugVST3&, IGraphics&) { return nullptr; }

}  // namespace olvenna
