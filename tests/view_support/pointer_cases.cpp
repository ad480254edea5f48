/*
 * Judges a finished gesture purely from the edits the handler recorded, printing their trace when
 * the sequence is wrong.
 */
#include "view_support/pointer_cases.h"

#include <gtest/gtest.h>

namespace olvenna::test {

void ExpectOneGestureReachedTheHost(const RecordingComponentHandler& handler, int param, double now) {
  const auto& edits = handler.mEdits;
  // Fatal, because front() and back() below need a non-empty list.
  ASSERT_GE(edits.size(), 3u) << handler.Trace();
  EXPECT_EQ(edits.front().kind, 'b') << handler.Trace();
  EXPECT_EQ(edits.back().kind, 'e') << handler.Trace();
  int begins = 0, ends = 0;
  // Outside the normalised range, so b e b e, with no perform, still fails.
  double lastPerformed = -1;
  for (const auto& e : edits) {
    EXPECT_EQ(e.id, Steinberg::Vst::ParamID(param)) << handler.Trace();
    begins += e.kind == 'b', ends += e.kind == 'e';
    if (e.kind == 'p') lastPerformed = e.value;
  }
  EXPECT_EQ(begins, ends) << handler.Trace();
  EXPECT_NEAR(lastPerformed, now, 1e-9);
}

}  // namespace olvenna::test
