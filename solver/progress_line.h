// The progress line that -V 2 writes about once a second.
#pragma once

#include <string>

#include "search.h"

namespace kestrel {

// "kestrel: solution K: T s, N search nodes, best cost found C, searching
// below L" with "no matching found yet" in place of the cost when none is,
// and "searching without a limit" when there is none.
std::string progressLine(const Progress &progress, double seconds);

}  // namespace kestrel
