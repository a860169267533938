/*
 * Prints the launcher's help to standard output from a fixed table of strings.
 */
#include "usage.h"

#include <cstdio>

namespace {

// Each string is written followed by one line feed.
constexpr const char *kUsageLines[] = {
    "\n\nUsage: Tessera PATTERN_FILE TARGET_FILE FEATURE_WEIGHT_FILE CUT_OPTION NB_INSTANCE\n",
    "PATTERN_FILE, TARGET_FILE, FEATURE_WEIGHT_FILE are mandatory. \n"
    "File formats are detailed on README.md at the top of the project's repository\n",
    "CUT_OPTION is an integer used for multiple search: ",
    "\t1: Only previously found solution are cut in the new search.",
    "\t2: Any solution using a previously found node matching is cut in the new search.",
    "\t3: Any target node used in a previous matching can not be used in the new search.",
    "NB_INSTANCE is the number of solutions to be searched\n\n",
};

} // namespace

void print_usage() {
  // An entry that already ends in a line feed is followed by a blank line, since the loop adds
  // another.
  for (const char *line : kUsageLines) {
    std::fputs(line, stdout);
    std::fputc('\n', stdout);
  }
  // Standard output is fully buffered on a pipe or file, so the text is pushed out before
  // returning.
  std::fflush(stdout);
}
