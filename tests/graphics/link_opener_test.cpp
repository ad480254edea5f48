// Web links: the opener program is run directly with the address as its one
// argument, reaped, and the fallback is tried when the page fails.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "graphics/igraphics.h"
#include "graphics/iurl_control.h"
#include "graphics/linux/spawn_link_opener.h"
#include "tests/graphics/fake_params.h"

namespace olvenna {
namespace {

// A stand-in for xdg-open: appends its arguments, one per line, to a log and
// fails for addresses containing "broken".
class FakeOpener {
 public:
  FakeOpener() {
    char dir[] = "/tmp/olvenna-link-XXXXXX";
    mDir = mkdtemp(dir);
    mLog = mDir + "/log";
    mProgram = mDir + "/fake-open";
    std::ofstream(mProgram) << "#!/bin/sh\n"
                               "printf '%s|%s\\n' \"$#\" \"$1\" >> '"
                            << mLog
                            << "'\n"
                               "case \"$1\" in *broken*) exit 1;; esac\n"
                               "exit 0\n";
    chmod(mProgram.c_str(), 0755);
  }
  ~FakeOpener() { std::system(("rm -rf '" + mDir + "'").c_str()); }
  const std::string& Program() const { return mProgram; }
  std::string Log() const {
    std::ifstream in(mLog);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

 private:
  std::string mDir, mLog, mProgram;
};

// Polls like the frame timer until every child is reaped.
void Settle(SpawnLinkOpener& opener) {
  for (int i = 0; i < 500 && opener.Pending() > 0; ++i) {
    opener.Poll();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

TEST(LinkOpener, PassesTheAddressAsOneArgumentWithoutAShell) {
  FakeOpener fake;
  SpawnLinkOpener opener(fake.Program());
  const std::string tricky = "https://example.org/a b?x=1&y=$(touch /tmp/olvenna-pwned);'\"";
  opener.Open(tricky, "https://example.org/");
  Settle(opener);
  EXPECT_EQ(opener.Pending(), 0);
  EXPECT_EQ(fake.Log(), "1|" + tricky + "\n");  // the fallback was not needed
  EXPECT_NE(access("/tmp/olvenna-pwned", F_OK), 0);
}

TEST(LinkOpener, FallsBackWhenThePageFailsOrCannotStart) {
  FakeOpener fake;
  SpawnLinkOpener opener(fake.Program());
  opener.Open("https://example.org/broken", "https://example.org/home");
  Settle(opener);
  EXPECT_EQ(fake.Log(), "1|https://example.org/broken\n1|https://example.org/home\n");

  SpawnLinkOpener missing("/nonexistent/opener");
  missing.Open("https://example.org/", "https://example.org/home");
  EXPECT_EQ(missing.Pending(), 0);  // neither could start; nothing left behind
}

class RecordingOpener final : public ILinkOpener {
 public:
  explicit RecordingOpener(std::vector<std::string>& log) : mLog(log) {}
  void Open(const std::string& page, const std::string& fallback) override {
    mLog.push_back(page + " / " + fallback);
  }

 private:
  std::vector<std::string>& mLog;
};

TEST(LinkOpener, LinkAreaOpensItsPageWithEitherButton) {
  test::FakeParams params(1);
  IGraphics g(params, 100, 100);
  std::vector<std::string> opened;
  g.SetLinkOpener(std::make_unique<RecordingOpener>(opened));
  g.AttachControl(
      std::make_unique<IURLControl>(IRECT(10, 10, 50, 20), "https://a/", "https://b/", "Page unavailable"));
  g.OnMouseDown(20, 15, IMouseMod(true));
  g.OnMouseUp(20, 15, IMouseMod(true));
  g.OnMouseDown(20, 15, IMouseMod(false, true));  // no parameter: the right button reaches it
  g.OnMouseUp(20, 15, IMouseMod(false, true));
  g.OnMouseDown(60, 15, IMouseMod(true));
  EXPECT_EQ(opened, (std::vector<std::string>{"https://a/ / https://b/", "https://a/ / https://b/"}));
}

}  // namespace
}  // namespace olvenna
