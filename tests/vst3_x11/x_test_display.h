#pragma once
// The test's own connection to the X server the editor runs on: the host's
// parent windows, pictures read back from the server, and pointer input
// made by the server itself (XTest), exactly as a user's would arrive.
// Every X error, of this connection or the editor's, fails the test.

#include <cstdint>
#include <vector>

typedef struct _XDisplay Display;

namespace olvenna::test {

// Pointer buttons as X numbers them.
inline constexpr int kLeftButton = 1, kRightButton = 3, kWheelUpButton = 4, kWheelDownButton = 5;
// Key symbols as X names them.
inline constexpr unsigned long kEscapeKey = 0xFF1B, kSpaceKey = 0x20, kDownKey = 0xFF54, kReturnKey = 0xFF0D;

class TestDisplay {
 public:
  // Fails the test (loudly) when $DISPLAY cannot be opened or lacks XTest.
  TestDisplay();
  ~TestDisplay();
  TestDisplay(const TestDisplay&) = delete;
  TestDisplay& operator=(const TestDisplay&) = delete;

  Display* Get() const { return mDisplay; }
  bool Ok() const { return mDisplay != nullptr; }
  // X errors reported on any connection of this process so far.
  static int Errors();

  // A mapped top-level window at (x, y), as a host's editor frame.
  unsigned long CreateParent(int x, int y, int w, int h);
  void DestroyWindow(unsigned long window);
  std::vector<unsigned long> Children(unsigned long window);
  // Width and height of a window.
  void Size(unsigned long window, int& w, int& h);
  // A window's place on the screen (root coordinates) and size.
  void Placement(unsigned long window, int& x, int& y, int& w, int& h);
  void ScreenSize(int& w, int& h);
  // Mapped override-redirect windows on the root marked as popup menus
  // (_NET_WM_WINDOW_TYPE_POPUP_MENU), topmost last.
  std::vector<unsigned long> MenuWindows();
  // Whether pointer and keyboard are free (no client holds them grabbed).
  bool InputFree();
  // The window's pixels as 0xRRGGBB, row by row.
  std::vector<std::uint32_t> Capture(unsigned long window, int w, int h);

  // Pointer input in root coordinates; each call reaches the server.
  void MoveTo(int x, int y);
  void Button(int button, bool press);
  // Moves the pointer far from every window.
  void ParkPointer();
  // A key press and release; the key goes where the server sends it (the
  // window under the pointer, the focus following the pointer).
  void TypeKey(unsigned long keysym);
  // Key presses that reach `window` are recorded (TookKeyPress).
  void SelectKeys(unsigned long window);
  bool TookKeyPress(unsigned long window);
  // A 32-bit property of a window, as longs (empty when not set).
  std::vector<long> Property(unsigned long window, const char* name);
  // Paints the window black and has the server ask its owner to repaint it
  // (an Expose), as when the host's window is uncovered.
  void SpoilAndExpose(unsigned long window);

 private:
  Display* mDisplay = nullptr;
};

// The descriptors open in this process.
int OpenDescriptors();

}  // namespace olvenna::test
