// Checks of a weights file: its entries by themselves, and its names against
// the features of the graph files they are meant for.
#pragma once

#include <vector>

#include "file_model.h"
#include "findings.h"
#include "source_text.h"

struct GraphFile {
  const SourceText *file;
  const GraphModel *graph;
};

// Names listed twice in a section, and "default" or "scalar" given twice.
void checkWeights(const SourceText &file, const WeightsModel &weights, Report &report);

// Listed names that no feature of `graphs` carries: their weights are never
// used. Node entries are matched against node features, edge entries against
// edge features.
void checkWeightUses(const SourceText &file, const WeightsModel &weights, const std::vector<GraphFile> &graphs,
                     Report &report);
