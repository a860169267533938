// Checks between a pattern graph and a target graph: distances pair the
// features of a pattern node (edge) with those of a target node (edge) by
// position, so both must carry them in the same order.
#pragma once

#include "findings.h"
#include "weights_checks.h"

void checkPair(const GraphFile &pattern, const GraphFile &target, Report &report);
