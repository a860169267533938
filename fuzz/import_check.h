// What every import fuzzer checks on an input its reader accepted: the
// layout, the graph files and the map files are built without fault, every
// graph file is in the converter's dialect with each number reading back
// exactly, and every map file reads back.
#pragma once

#include <vector>

#include "imported_graph.h"

void checkImport(const std::vector<graphimport::ImportedGraph> &graphs);
