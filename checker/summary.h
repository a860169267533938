// The summary of a checked file: nodes, edges and the features by position
// with the range of their values; for a weights file its entries.
#pragma once

#include <ostream>
#include <string>

#include "file_model.h"

void printSummary(std::ostream &out, const std::string &path, const FileModel &model);

// The shortest text that reads back as the same double ("2.5", "1e+09", "inf").
std::string numberText(double value);
