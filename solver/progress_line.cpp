/*
 * Builds the line in pieces, formatting the numbers into one reused buffer and putting words in
 * place of an infinite cost or limit.
 */
#include "progress_line.h"

#include <cmath>
#include <cstdio>

namespace kestrel {

std::string progressLine(const Progress &progress, double seconds) {
  // Printed with %f, the largest double has 309 digits before the point, so the buffer must stay
  // well above that.
  char buf[1024];
  int n = std::snprintf(buf, sizeof buf, "kestrel: solution %d: %.1f s, %llu search nodes, ", progress.solution,
                        seconds, static_cast<unsigned long long>(progress.searchNodes));
  std::string line(buf, n);
  if (std::isinf(progress.bestCost)) {
    line += "no matching found yet";
  } else {
    std::snprintf(buf, sizeof buf, "best cost found %f", progress.bestCost);
    line += buf;
  }
  if (std::isinf(progress.searchLimit)) {
    line += ", searching without a limit\n";
  } else {
    std::snprintf(buf, sizeof buf, ", searching below %f\n", progress.searchLimit);
    line += buf;
  }
  return line;
}

}  // namespace kestrel
