// One reader of the importer on any bytes: a refusal is an ImportError,
// nothing else; what it accepts goes through the whole import (see
// import_check.h). Built once per format, IMPORT_FORMAT naming it.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "import_check.h"
#include "input_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string_view text(reinterpret_cast<const char *>(data), size);
  std::vector<graphimport::ImportedGraph> graphs;
  try {
    graphs = graphimport::readGraphs(graphimport::Format::IMPORT_FORMAT, "input", text);
  } catch (const graphimport::ImportError &) {
    return 0;
  }
  checkImport(graphs);
  return 0;
}
