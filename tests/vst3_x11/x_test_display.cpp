/*
 * Drives and inspects an X server over a connection of its own, so tests see the windows as
 * another client would. Methods that change something end with XSync, which returns only once the
 * server has handled the requests and any errors they caused have reached the handler. Input made
 * through XTest enters at the server, which then routes it to whichever window should get it.
 * SelectKeys has to come before the key press that TookKeyPress looks for. Errors go into one
 * count shared by the whole process.
 */
#include "vst3_x11/x_test_display.h"

// gtest first: the X headers define None, which gtest uses as a name.
#include <gtest/gtest.h>
// (separate block: the X headers must stay after gtest)
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <dirent.h>

#include <atomic>

namespace olvenna::test {

namespace {

std::atomic<int> gErrors{0};

// Replaces Xlib's default handler, which ends the process, so a bad request becomes a test failure
// and the run goes on. Xlib ignores the returned value.
int RecordError(Display* display, XErrorEvent* e) {
  char text[256] = {};
  XGetErrorText(display, e->error_code, text, sizeof text);
  ++gErrors;
  ADD_FAILURE() << "X error: " << text << " (request " << int(e->request_code) << ", resource 0x" << std::hex
                << e->resourceid << ")";
  return 0;
}

}  // namespace

TestDisplay::TestDisplay() {
  mDisplay = XOpenDisplay(nullptr);
  if (!mDisplay) {
    ADD_FAILURE() << "cannot open the X display '" << (getenv("DISPLAY") ? getenv("DISPLAY") : "") << "'"
                  << " (run it under tests/vst3_x11/with_xvfb.sh, as `make test` does)";
    return;
  }
  // The handler belongs to the process, not to one connection, so it also catches errors on
  // connections opened by the code under test.
  XSetErrorHandler(RecordError);
  int event = 0, error = 0, major = 0, minor = 0;
  if (!XTestQueryExtension(mDisplay, &event, &error, &major, &minor)) ADD_FAILURE() << "the X server lacks XTest";
}

TestDisplay::~TestDisplay() {
  if (mDisplay) XCloseDisplay(mDisplay);
}

int TestDisplay::Errors() { return gErrors.load(); }

unsigned long TestDisplay::CreateParent(int x, int y, int w, int h) {
  XSetWindowAttributes attrs{};
  attrs.background_pixel = 0x203040;
  attrs.override_redirect = True;  // placed where asked, whatever manages windows
  const Window w0 = XCreateWindow(mDisplay, DefaultRootWindow(mDisplay), x, y, unsigned(w), unsigned(h), 0,
                                  CopyFromParent, InputOutput, CopyFromParent, CWBackPixel | CWOverrideRedirect,
                                  &attrs);
  XMapWindow(mDisplay, w0);
  XSync(mDisplay, False);
  return w0;
}

void TestDisplay::DestroyWindow(unsigned long window) {
  XDestroyWindow(mDisplay, window);
  XSync(mDisplay, False);
}

std::vector<unsigned long> TestDisplay::Children(unsigned long window) {
  XSync(mDisplay, False);
  Window root = 0, parent = 0, *children = nullptr;
  unsigned int n = 0;
  std::vector<unsigned long> out;
  // XQueryTree lists children from bottom to top, an order MenuWindows passes on.
  if (XQueryTree(mDisplay, window, &root, &parent, &children, &n)) out.assign(children, children + n);
  if (children) XFree(children);
  return out;
}

void TestDisplay::Size(unsigned long window, int& w, int& h) {
  Window root = 0;
  int x = 0, y = 0;
  unsigned int uw = 0, uh = 0, border = 0, depth = 0;
  XGetGeometry(mDisplay, window, &root, &x, &y, &uw, &uh, &border, &depth);
  // If the query fails, the zeros set above remain and the size reads 0 by 0.
  w = int(uw), h = int(uh);
}

void TestDisplay::Placement(unsigned long window, int& x, int& y, int& w, int& h) {
  Size(window, w, h);
  Window child = 0;
  x = y = -1;
  XTranslateCoordinates(mDisplay, window, DefaultRootWindow(mDisplay), 0, 0, &x, &y, &child);
}

void TestDisplay::ScreenSize(int& w, int& h) {
  w = DisplayWidth(mDisplay, DefaultScreen(mDisplay));
  h = DisplayHeight(mDisplay, DefaultScreen(mDisplay));
}

std::vector<unsigned long> TestDisplay::MenuWindows() {
  const Atom menuType = XInternAtom(mDisplay, "_NET_WM_WINDOW_TYPE_POPUP_MENU", False);
  std::vector<unsigned long> out;
  for (unsigned long w : Children(DefaultRootWindow(mDisplay))) {
    XWindowAttributes attrs{};
    if (!XGetWindowAttributes(mDisplay, w, &attrs) || attrs.map_state != IsViewable || !attrs.override_redirect) {
      continue;
    }
    const std::vector<long> type = Property(w, "_NET_WM_WINDOW_TYPE");
    // A window that lists several types is not counted, even if popup menu is one of them.
    if (type.size() == 1 && Atom(type[0]) == menuType) out.push_back(w);
  }
  return out;
}

bool TestDisplay::InputFree() {
  const Window root = DefaultRootWindow(mDisplay);
  // A grab fails while another client holds one, so trying it is the test. Both devices are tried
  // whatever the first gives, and each grab won is released at once so that input is not held up.
  const bool pointer = XGrabPointer(mDisplay, root, False, ButtonPressMask, GrabModeAsync, GrabModeAsync, 0, 0,
                                    CurrentTime) == GrabSuccess;
  if (pointer) XUngrabPointer(mDisplay, CurrentTime);
  const bool keyboard = XGrabKeyboard(mDisplay, root, False, GrabModeAsync, GrabModeAsync, CurrentTime) ==
                        GrabSuccess;
  if (keyboard) XUngrabKeyboard(mDisplay, CurrentTime);
  XSync(mDisplay, False);
  return pointer && keyboard;
}

std::vector<std::uint32_t> TestDisplay::Capture(unsigned long window, int w, int h) {
  XSync(mDisplay, False);
  std::vector<std::uint32_t> out;
  XImage* image = XGetImage(mDisplay, window, 0, 0, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
  if (!image) return out;
  out.reserve(std::size_t(w) * std::size_t(h));
  for (int y = 0; y < h; ++y) {
    // Keeps the low 24 bits, so a pixel 0xFF203040 compares as 0x203040.
    for (int x = 0; x < w; ++x) out.push_back(std::uint32_t(XGetPixel(image, x, y)) & 0xFFFFFF);
  }
  XDestroyImage(image);
  return out;
}

void TestDisplay::MoveTo(int x, int y) {
  XTestFakeMotionEvent(mDisplay, DefaultScreen(mDisplay), x, y, CurrentTime);
  XSync(mDisplay, False);
}

void TestDisplay::Button(int button, bool press) {
  XTestFakeButtonEvent(mDisplay, unsigned(button), press ? True : False, CurrentTime);
  XSync(mDisplay, False);
}

void TestDisplay::ParkPointer() {
  MoveTo(DisplayWidth(mDisplay, DefaultScreen(mDisplay)) - 1, DisplayHeight(mDisplay, DefaultScreen(mDisplay)) - 1);
}

void TestDisplay::TypeKey(unsigned long keysym) {
  // With the focus at PointerRoot, keys go to the window under the pointer, so where MoveTo left
  // it decides who gets them.
  XSetInputFocus(mDisplay, PointerRoot, RevertToPointerRoot, CurrentTime);
  const KeyCode code = XKeysymToKeycode(mDisplay, keysym);
  XTestFakeKeyEvent(mDisplay, code, True, CurrentTime);
  XTestFakeKeyEvent(mDisplay, code, False, CurrentTime);
  XSync(mDisplay, False);
}

void TestDisplay::SelectKeys(unsigned long window) {
  XSelectInput(mDisplay, window, KeyPressMask);
  XSync(mDisplay, False);
}

bool TestDisplay::TookKeyPress(unsigned long window) {
  // Brings in events still on their way, since the check below never waits. The loop empties the
  // queue, so a later call reports only newer presses.
  XSync(mDisplay, False);
  XEvent e;
  bool took = false;
  while (XCheckWindowEvent(mDisplay, window, KeyPressMask, &e)) took = true;
  return took;
}

std::vector<long> TestDisplay::Property(unsigned long window, const char* name) {
  const Atom atom = XInternAtom(mDisplay, name, False);
  Atom type = 0;
  int format = 0;
  unsigned long n = 0, after = 0;
  unsigned char* data = nullptr;
  std::vector<long> out;
  // Reads at most 16 values. Xlib hands over format 32 data as an array of long, even where long
  // has 64 bits, hence the cast.
  if (XGetWindowProperty(mDisplay, window, atom, 0, 16, False, AnyPropertyType, &type, &format, &n, &after, &data) ==
          Success &&
      format == 32) {
    const auto* values = reinterpret_cast<const long*>(data);
    out.assign(values, values + n);
  }
  if (data) XFree(data);
  return out;
}

void TestDisplay::SpoilAndExpose(unsigned long window) {
  GC gc = XCreateGC(mDisplay, window, 0, nullptr);
  XSetForeground(mDisplay, gc, 0);
  // Larger than the window on purpose, as the server clips it. The black must come before the
  // Expose, or it could cover the owner's repaint.
  XFillRectangle(mDisplay, window, gc, 0, 0, 4000, 4000);
  XFreeGC(mDisplay, gc);
  // Zero width and height mean up to the window's edges; True asks for the Expose events.
  XClearArea(mDisplay, window, 0, 0, 0, 0, True);
  XSync(mDisplay, False);
}

int OpenDescriptors() {
  // Counts directory entries, including ".", ".." and the descriptor opendir itself uses: 5 open
  // descriptors give 8. The extra 3 cancel out when two counts are compared.
  int n = 0;
  if (DIR* dir = opendir("/proc/self/fd")) {
    while (readdir(dir)) ++n;
    closedir(dir);
  }
  return n;
}

}  // namespace olvenna::test
