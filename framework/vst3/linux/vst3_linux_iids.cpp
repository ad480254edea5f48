// The interface IDs of the host's Linux run loop.

#include "pluginterfaces/gui/iplugview.h"

namespace Steinberg {

DEF_CLASS_IID(Linux::IEventHandler)
DEF_CLASS_IID(Linux::ITimerHandler)
DEF_CLASS_IID(Linux::IRunLoop)

}  // namespace Steinberg
