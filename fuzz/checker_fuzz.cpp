// graphcheck on arbitrary bytes: the input as a graph file, as a weights
// file and in the form its first word announces, then split by
// kFileSeparator into the files of one corvel command line (pair mode).
// Every finding and every note must stand at a position inside its file
// (its end included, where the end of the input is what was found), and the
// report and the summaries must print.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "check_run.h"
#include "converter_input.h"

namespace {

void checkPlace(const CheckOutcome &outcome, const Place &place) {
  bool known = false;
  for (const CheckedFile &f : outcome.files) known |= f.text && f.text.get() == place.file;
  if (!known || !place.offset || *place.offset > place.file->size()) {
    std::fprintf(stderr, "fuzz: a finding outside its file: %s\n", placeText(place).c_str());
    std::abort();
  }
}

void run(const std::vector<FileToCheck> &files, bool pair) {
  CheckOutcome outcome = checkFiles(files, pair);
  for (const Finding &f : outcome.report.findings()) {
    checkPlace(outcome, f.place);
    for (const auto &note : f.notes) checkPlace(outcome, note.first);
  }
  std::ostringstream out;
  printOutcome(out, outcome, true);
  if (outcome.report.findings().empty() != (outcome.report.exitStatus() == 0)) {
    std::fprintf(stderr, "fuzz: status %d with %zu findings\n", outcome.report.exitStatus(),
                 outcome.report.findings().size());
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char *>(data), size);
  for (FileRole role : {FileRole::Graph, FileRole::Weights, FileRole::Either}) run({{"f", role, bytes}}, false);

  ConverterInput input = splitConverterInput(bytes);
  std::vector<FileToCheck> files = {{"pattern", FileRole::Graph, std::string(input.pattern)},
                                    {"target", FileRole::Graph, std::string(input.target)}};
  if (input.distanceWeights) files.push_back({"distance", FileRole::Weights, std::string(*input.distanceWeights)});
  if (input.creationWeights) files.push_back({"creation", FileRole::Weights, std::string(*input.creationWeights)});
  run(files, true);
  return 0;
}
