/*
 * Checks the progress text for given counts and elapsed seconds, as a bar and as a plain line.
 */
#include <gtest/gtest.h>

#include "progress.h"

namespace matchpairs {
namespace {

TEST(Progress, BarAndPlainLines) {
  EXPECT_EQ(Progress::text(25, 100, 5.0, true, 20), "[#####...............] 25/100 pairs  5.0 pairs/s  15 s left");
  EXPECT_EQ(Progress::text(100, 100, 4.0, true, 10), "[##########] 100/100 pairs  25.0 pairs/s  done");
  EXPECT_EQ(Progress::text(0, 7, 1.0, true, 4), "[....] 0/7 pairs  0.0 pairs/s");
  // One pair in 2 s leaves 9999 pairs at 0.5 per second: 19998 s, or 5:33:18. Below, 970 / 3 gives
  // 323 s, or 5:23.
  EXPECT_EQ(Progress::text(1, 10000, 2.0, false, 0), "1/10000 pairs done, 0.5 pairs/s, 5:33:18 left");
  EXPECT_EQ(Progress::text(30, 130, 10.0, false, 0), "30/130 pairs done, 3.0 pairs/s, 33 s left");
  EXPECT_EQ(Progress::text(30, 1000, 10.0, false, 0), "30/1000 pairs done, 3.0 pairs/s, 5:23 left");
  EXPECT_EQ(Progress::text(0, 0, 0.0, false, 0), "0/0 pairs done, 0.0 pairs/s, done");
}

}  // namespace
}  // namespace matchpairs
