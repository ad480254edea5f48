// The window as the X server and the host's window see it: the XEmbed
// marking, repainting when uncovered, and which keys it takes.

#include "plugin/param_table.h"
#include "vst3_x11/view_fixture.h"

namespace olvenna::test {
namespace {

using namespace Steinberg;

TEST_F(ViewTest, WindowIsAnXEmbedClientMappedAtOnce) {
  ASSERT_TRUE(host->Open());
  const unsigned long window = host->Window();
  ASSERT_NE(window, 0u);
  EXPECT_EQ(x.Property(window, "_XEMBED_INFO"), (std::vector<long>{0, 1}));  // version 0, mapped
}

TEST_F(ViewTest, UncoveredWindowIsRepainted) {
  ASSERT_TRUE(host->Open());
  OffscreenEditor offscreen;
  const auto expected = offscreen.Pixels();
  x.SpoilAndExpose(host->Window());
  std::string where;
  int differences = -1;
  host->loop.RunUntil(
      [&] {
        differences = CountDifferences(host->Capture(), expected, kEditorW, 2, where);
        return differences == 0;
      },
      std::chrono::seconds(3));
  EXPECT_EQ(differences, 0) << "first at " << where;
}

// Keys typed over the editor go on to the host's window (its shortcuts),
// except while a menu is open: then Escape closes it without a choice.
TEST_F(ViewTest, KeysGoToTheHostUnlessAMenuIsOpen) {
  ASSERT_TRUE(host->Open());
  x.SelectKeys(host->parent);
  OffscreenEditor offscreen;
  int px = 0, py = 0;
  offscreen.Centre(kRenderMode, px, py);
  x.MoveTo(px, py);
  host->loop.RunFor(std::chrono::milliseconds(20));
  x.TypeKey(kSpaceKey);
  host->loop.RunFor(std::chrono::milliseconds(20));
  EXPECT_TRUE(x.TookKeyPress(host->parent)) << "the host's window should get the key";

  const double before = host->plugin->Controller()->getParamNormalized(kRenderMode);
  host->handler.Clear();
  x.Button(kLeftButton, true);
  x.Button(kLeftButton, false);
  host->loop.RunUntil([&] { return host->handler.Trace() == "b37 e37"; }, std::chrono::seconds(3));
  host->loop.RunTicks(1);
  x.TypeKey(kEscapeKey);
  host->loop.RunTicks(2);
  EXPECT_FALSE(x.TookKeyPress(host->parent)) << "the open menu should take the key";
  x.ParkPointer();
  host->loop.RunTicks(2);
  EXPECT_EQ(host->plugin->Controller()->getParamNormalized(kRenderMode), before);
  for (const auto& e : host->handler.mEdits) {
    if (e.kind == 'p') {
      EXPECT_EQ(e.value, before);  // a dismissed menu re-sends the old value
    }
  }
  std::string where;
  EXPECT_EQ(host->Differences(offscreen.Pixels(), kEditorW, 2, where), 0)
      << "menu still shown? first difference at " << where;
}

}  // namespace
}  // namespace olvenna::test
