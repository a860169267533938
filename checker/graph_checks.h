// Checks of one graph file's records: identifiers, edge ends, the number and
// the names of the features of each node and edge.
#pragma once

#include "file_model.h"
#include "findings.h"
#include "source_text.h"

void checkGraph(const SourceText &file, const GraphModel &graph, Report &report);
