// Manifests and graph lists of matchpairs: every text is read or refused
// with a message; what is read names no empty graph file and reads back the
// same once written again with tabs (and CRLF line ends, of which the reader
// takes off one carriage return).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "pair_list.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const std::string text(reinterpret_cast<const char *>(data), size);
  try {
    for (const matchpairs::GraphFile &g : matchpairs::parseGraphList(text, "list"))
      if (g.path.empty()) std::abort();
  } catch (const matchpairs::PairListError &) {
  }
  std::vector<matchpairs::GraphPair> pairs;
  try {
    pairs = matchpairs::parseManifest(text, "manifest");
  } catch (const matchpairs::PairListError &) {
    return 0;
  }
  std::string written;
  for (const matchpairs::GraphPair &p : pairs) {
    if (p.pattern.path.empty() || p.target.path.empty()) std::abort();
    if (p.pattern.path[0] == '#') return 0;  // would read back as a comment
    written += p.pattern.path + "\t" + p.target.path + "\t" + (p.pattern.map.empty() ? "-" : p.pattern.map) + "\t" +
               (p.target.map.empty() ? "-" : p.target.map) + "\r\n";
  }
  if (matchpairs::parseManifest(written, "again") != pairs) std::abort();
  return 0;
}
