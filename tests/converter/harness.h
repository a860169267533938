// In-process tests of the reading library: a fresh reading context per test,
// its messages collected, and failures caught as the status they carry.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "reader_context.h"
#include "records.h"

// What one call did: the status its failure carried (-1 when it returned
// normally) and every message it gave, the failure's own last.
struct Outcome {
  int status;
  std::string err;
};

// A temporary file holding `bytes`, positioned at its start.
FILE *fileWith(const std::string &bytes);

class ReaderTest : public testing::Test {
 protected:
  std::string messages;
  ReaderContext c{[this](std::string_view text) { messages.append(text); }};

  Outcome capture(const std::function<void()> &call);
  // Parses `text` as one input file of the run.
  Outcome parseText(const std::string &text);
  // Parses `text` as a weights file of `system` (beingRead set around the
  // parse), then gives every registered system its use counters.
  Outcome parseWeights(OptionalData *system, const std::string &text);
};

// A record's feature values compared with the values expected.
inline bool operator==(const FeatureValues &values, const std::vector<double> &expected) {
  return std::equal(values.begin(), values.end(), expected.begin(), expected.end());
}
