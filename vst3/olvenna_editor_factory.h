#pragma once
// The editor the factory builds beside each plug-in object, where the
// platform has an editor window (vst3/<platform>/): null elsewhere, and
// hosts show their own editor over the parameters.

#include <memory>

#include "framework/iplug_base.h"
#include "graphics/ieditor.h"

namespace olvenna {

using OlvennaEditorFactory = std::unique_ptr<IEditor> (*)(IPlugBase& plug);
OlvennaEditorFactory PlatformEditorFactory();

}  // namespace olvenna
