// The results of an interrupted matchpairs run read back to resume it: any
// text is resumed or refused; the part kept is whole lines, and reading it
// again gives the same point.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "result_records.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  static const matchpairs::PairTable pairs = matchpairs::PairTable::crossed(
      {{"p.gml", ""}, {"q.gml", "q.json"}}, {{"t1.gml", ""}, {"t2.gml", ""}});
  const std::string text(reinterpret_cast<const char *>(data), size);
  for (std::size_t begin : {0, 1, 3}) {
    matchpairs::ResumePoint point;
    try {
      point = matchpairs::findResumePoint(text, pairs, begin, pairs.size(), "-S 2");
    } catch (const matchpairs::ResumeError &) {
      continue;
    }
    if (point.keepBytes > text.size() || (point.keepBytes > 0 && text[point.keepBytes - 1] != '\n')) std::abort();
    if (point.nextPair < begin || point.nextPair > pairs.size()) std::abort();
    if ((point.nextPair == begin) != (point.keepBytes == 0)) std::abort();
    matchpairs::ResumePoint again =
        matchpairs::findResumePoint(text.substr(0, point.keepBytes), pairs, begin, pairs.size(), "-S 2");
    if (again.keepBytes != point.keepBytes || again.nextPair != point.nextPair) std::abort();
  }
  return 0;
}
