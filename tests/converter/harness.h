// In-process harness: the converter's library with an endProcess that throws,
// its global state reset between tests, and standard error captured.
#pragma once

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "records.h"

// Thrown by the harness's endProcess in place of ending the test process.
struct ProcessEnded {
  int status;
};

// What one call did: the status it ended the process with (-1 when it
// returned normally) and everything it wrote on standard error.
struct Outcome {
  int status;
  std::string err;
};

Outcome capture(const std::function<void()> &call);

// Fresh graphs, weight systems and cursors, as at the start of a run once the
// command line has been accepted (initOptionalData has run).
void resetConverter();

// Registers a weight system as the run sequence does and marks it provided.
void registerSystem(OptionalData *system);

// Parses `text` as one input file, starting the scanner afresh on it.
Outcome parseText(const std::string &text);

// Parses `text` as a weights file of `system` (beingRead set around the
// parse), then gives every registered system its use counters.
Outcome parseWeights(OptionalData *system, const std::string &text);

// Makes graph1 current, as the run sequence does before the first graph file.
void startGraphs();

// A temporary file holding `bytes`, positioned at its start.
FILE *fileWith(const std::string &bytes);

// A record's feature values compared with the values expected.
inline bool operator==(const FeatureValues &values, const std::vector<double> &expected) {
  return std::equal(values.begin(), values.end(), expected.begin(), expected.end());
}
