#pragma once
// A plug-in's editor as a host binding sees it: the graphics object that a
// window shows and sends input to. The binding keeps one editor per plug-in
// object, built with the plug-in and gone with it, whether or not a window
// is open; the editor's controls keep their values in between.
//
// Threads (tags: framework/thread_contract.h): [main-thread] (the host's UI
// thread).

namespace olvenna {

class IGraphics;

class IEditor {
 public:
  virtual ~IEditor() = default;
  virtual IGraphics& Graphics() = 0;
};

}  // namespace olvenna
