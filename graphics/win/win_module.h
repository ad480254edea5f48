#pragma once
// The module the editor's code lives in (the plug-in's DLL, or a test
// program) and what every Windows part of the graphics layer shares: the
// module's handle, for its resources and its window class, and the UTF-16
// text the Windows API takes. Neither a window nor a drawing back end: both
// use it, and neither uses the other. Tags of framework/thread_contract.h.

#include <windows.h>

#include <string>
#include <string_view>

namespace olvenna {

// [any-thread] Not the host's handle: the module holding this code.
HMODULE ThisModule();

// [any-thread, allocates] UTF-8 to the UTF-16 the Windows API takes.
std::wstring WideText(std::string_view utf8);

}  // namespace olvenna
