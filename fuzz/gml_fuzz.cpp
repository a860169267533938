// The gml reader on any bytes: a refusal is an ImportError, nothing else;
// what it accepts goes through the whole import (see import_check.h).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "gml_reader.h"
#include "import_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string_view text(reinterpret_cast<const char *>(data), size);
  std::vector<graphimport::ImportedGraph> graphs;
  try {
    graphs = graphimport::readGml("input", text);
  } catch (const graphimport::ImportError &) {
    return 0;
  }
  checkImport(graphs);
  return 0;
}
