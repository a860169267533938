// The cost-model text of one conversion, written to any stream.
#pragma once

#include <cstdio>

#include "records.h"

struct Conversion;

// Writes the four blocks (both graphs, the node and the edge distance
// matrices) to `out` and flushes them. The conversion comes from
// GraphReader::readConversion, which has checked that its graphs can be
// compared. A failed write throws ConversionError (kStatusWriteError) and may
// leave part of the model behind.
void writeCostModel(const Conversion &conversion, FILE *out);
