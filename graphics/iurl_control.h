#pragma once
// An invisible area that opens a web address when clicked (with any button
// that reaches it), trying a fallback address when the page cannot be
// opened. It has no parameter and draws nothing.
//
// Threads (tags: framework/thread_contract.h): like every control, every
// call is [main-thread, allocates].

#include <string>

#include "graphics/icontrol.h"

namespace olvenna {

class IURLControl : public IControl {
 public:
  // Addresses longer than 255 characters and a message longer than 1023 are
  // cut there. The message names the page for a failure notice; none is shown.
  IURLControl(const IRECT& rect, std::string page, std::string fallback, std::string message);
  void OnMouseDown(int x, int y, const IMouseMod& mod) override;
  const std::string& Page() const { return mPage; }
  const std::string& Message() const { return mMessage; }

 private:
  std::string mPage, mFallback, mMessage;
};

}  // namespace olvenna
