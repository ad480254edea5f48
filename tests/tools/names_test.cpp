// Names the command line takes: parameters by name, "did you mean" hints,
// file-name endings; and the progress text.

#include <gtest/gtest.h>

#include "plugin/param_table.h"
#include "tools/audio_format.h"
#include "tools/closest_name.h"
#include "tools/param_names.h"
#include "tools/progress.h"

using namespace olvenna;
using namespace olvenna::cli;

// Looks up parameters, suggests near names, splits off file endings and formats progress through
// plain functions, each test giving fixed inputs and exact results or message fragments. The
// lookup ignores case and outer blanks and takes a beginning if it fits just one name: "time str"
// finds Time Stretch, though "time" alone is refused below.
TEST(ParamNames, FindsByNameIgnoringCaseOrByAUniqueStart) {
  const struct {
    const char* name;
    int index;
  } cases[] = {
      {"High Decay", kHighDecay},      {"high decay", kHighDecay},  {"HIGH D", kHighDecay},
      {" high decay ", kHighDecay},    {"time str", kTimeStretch},  {"size 1", RoomSizeIndex(1)},
      {"Stereo Left", kStereoLrPhase}, {"max fft pow", kMaxFftPow},
  };
  for (const auto& c : cases) {
    // Starts at -1, which no case expects, so a lookup that succeeds without setting the index
    // still fails.
    int index = -1;
    std::string error;
    EXPECT_TRUE(FindParam(c.name, index, error)) << c.name << ": " << error;
    EXPECT_EQ(index, c.index) << c.name;
  }
}

// "Future Param 0" matches six indices, so the message must ask for the index, whereas "time" can
// be settled by typing more. An empty name counts as unknown, not as the start of every name.
TEST(ParamNames, RefusesUnknownAndAmbiguousNamesWithTheCandidates) {
  const struct {
    const char* name;
    std::vector<const char*> mentions;
  } cases[] = {
      {"time", {"'Time Delay' (0)", "'Time Stretch' (1)", "'Time Attenuation' (36)", "give more of the name"}},
      {"Future Param 0", {"40, 41, 42, 43, 44, 45", "give the index"}},
      {"hgh decay", {"no parameter is named 'hgh decay'", "did you mean 'High Decay'", "'olvenna params'"}},
      {"reverb", {"no parameter is named 'reverb'", "'olvenna params'"}},
      {"", {"no parameter is named ''"}},
  };
  for (const auto& c : cases) {
    int index = -1;
    std::string error;
    EXPECT_FALSE(FindParam(c.name, index, error)) << c.name;
    for (const char* m : c.mentions) EXPECT_NE(error.find(m), std::string::npos) << error << " lacks " << m;
  }
}

TEST(ClosestName, SuggestsOnlyNamesWithinASlipOfTheKeyboard) {
  const std::vector<std::string> commands = {"render", "ir", "state", "snapshot", "convolve", "presets", "params"};
  EXPECT_EQ(ClosestName("rendr", commands), "render");
  EXPECT_EQ(ClosestName("Reednr", commands), "render");  // a swap and a slip, any case
  // A cut-off name is accepted though four letters are missing, while "mix", two edits from "ir",
  // gets no suggestion.
  EXPECT_EQ(ClosestName("snap", commands), "snapshot");  // cut short
  EXPECT_EQ(ClosestName("preset", commands), "presets");
  EXPECT_EQ(ClosestName("mix", commands), "");
  EXPECT_EQ(ClosestName("--max-fft", {"--block", "--max-fft-pow"}), "--max-fft-pow");
  EXPECT_EQ(ClosestName("--zoom", {"--scale", "--hover", "--out"}), "");
}

TEST(FileEnding, IsThePartAfterTheLastDotOfTheLastName) {
  EXPECT_EQ(FileEnding("out.wav"), ".wav");
  EXPECT_EQ(FileEnding("/a/b.Flac"), ".flac");
  EXPECT_EQ(FileEnding("take.2.aiff"), ".aiff");
  // A dot in a folder name does not count, nor does one that starts the file name.
  EXPECT_EQ(FileEnding("/a.b/c"), "");
  EXPECT_EQ(FileEnding("/home/me/.hidden"), "");
  EXPECT_EQ(FileEnding("-"), "");
  EXPECT_EQ(FileEnding("/dev/stdout"), "");
}

// The time left is the time so far scaled by the share still to do.
TEST(Progress, ShowsTheShareDoneAndTheTimeLeft) {
  // With nothing done there is no rate to scale by, so no time is shown.
  EXPECT_EQ(Progress::Text(0, 100, 1.0), "  0%");
  EXPECT_EQ(Progress::Text(25, 100, 10.0), " 25%, 0:30 left");
  EXPECT_EQ(Progress::Text(50, 100, 95.0), " 50%, 1:35 left");
  // 1000 s for 1 part leaves 9 parts, 9000 s, and hours appear.
  EXPECT_EQ(Progress::Text(1, 10, 1000.0), " 10%, 2:30:00 left");
  EXPECT_EQ(Progress::Text(100, 100, 7.0), "100%, 0:00 left");
}
