#pragma once
// What the graphics layer keeps for the whole module rather than for one
// editor: the window system's part (Win32: the editor's window class) and
// the drawing library's (GDI+: its session and the typeface). Each starts
// by itself when first needed, never while the module is being loaded
// (inside DllMain the loader lock forbids it); this is where they end. Each
// platform folder supplies its half: ShutDownWindowSystem (iwindow.h) and
// ShutDownDrawing (draw_surface.h).
//
// Threads: tags of framework/thread_contract.h.

namespace olvenna {

// [main-thread] The module is about to be unloaded (ExitDll) and no editor
// is left. Harmless when nothing was started; an editor made afterwards
// starts everything again.
void ShutDownGraphics();

}  // namespace olvenna
