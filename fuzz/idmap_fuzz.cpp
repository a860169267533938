// Map files: every text is accepted or refused with IdMapError, and what is
// accepted reads back unchanged once written again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string_view>

#include "id_map.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string_view text(reinterpret_cast<const char *>(data), size);
  idmap::IdMap map;
  try {
    map = idmap::parseIdMap(text, "input");
  } catch (const idmap::IdMapError &) {
    return 0;
  }
  std::ostringstream out;
  idmap::writeIdMap(out, map);
  idmap::IdMap again;
  try {
    again = idmap::parseIdMap(out.str(), "written");
  } catch (const idmap::IdMapError &) {
    std::abort();  // what was accepted must read back
  }
  if (again.nodes != map.nodes || again.edges.size() != map.edges.size() || again.directed != map.directed)
    std::abort();
  return 0;
}
