// The cost-model text on standard output.
#pragma once

#include "records.h"

// Checks that the two graphs can be compared, then writes the four blocks and
// flushes them. A failed check ends the process before anything is written.
void printFile();
void printGraph(const Graph *graph);
void printNodeDistancesMatrix(const Graph *pattern, const Graph *target);
void printEdgeDistancesMatrix(const Graph *pattern, const Graph *target);
