// corvel's whole run on arbitrary bytes: the run sequence reads up to two
// weights files and two graph files (scanner, grammar, weights entries, graph
// building), then computes and writes the cost model, which must be complete
// (or absent after a failure) and readable by the solver. The first bytes
// also go through the writer's figure formatting, compared with "%lf".
//
// One input holds the files one after another, split by kFileSeparator:
//   pattern graph | target graph | distance weights | creation weights
// A missing target is an empty file; the weights files are given only when
// their part is present, as on the command line.
//
// Every process end of corvel passes through endProcess; the in-process
// harness of the converter's tests throws in its place, and this target
// resets every global record and the scanner between inputs, so each input
// runs as in a fresh process.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>
#include <vector>

#include "converter_input.h"
#include "cost_model.h"
#include "exit_status.h"
#include "figure_format.h"
#include "harness.h"
#include "model_output.h"
#include "name_tracking.h"
#include "reading.h"
#include "records.h"
#include "run_sequence.h"

int yylex_destroy();

namespace {

// The cost-model text goes to a memory file on descriptor 1, so that each
// run's output can be checked and thrown away.
void captureStandardOutput() {
  int fd = memfd_create("corvel-output", MFD_CLOEXEC);
  if (fd < 0 || dup2(fd, 1) < 0) {
    std::perror("fuzz: cannot capture standard output");
    std::abort();
  }
  close(fd);
}

std::string_view outputSoFar(std::vector<char> &storage) {
  off_t size = lseek(1, 0, SEEK_CUR);
  storage.resize(static_cast<std::size_t>(size));
  if (size > 0 && pread(1, storage.data(), storage.size(), 0) != size) std::abort();
  return {storage.data(), storage.size()};
}

void failCheck(const char *what) {
  // libFuzzer may have silenced descriptor 2; the abort itself is reported.
  std::fprintf(stderr, "fuzz: %s\n", what);
  std::abort();
}

// The solver reads every cost model the converter writes, except for what
// its contract refuses on purpose: edge ends that are no node position (the
// converter writes identifiers as the file gives them), NaN and -inf.
void checkSolverReads(std::string_view model) {
  try {
    kestrel::parseCostModel(model);
  } catch (const kestrel::ModelError &e) {
    std::string_view why = e.what();
    for (std::string_view allowed : {"edge names node", "NaN is not allowed", "-inf is not allowed"})
      if (why.find(allowed) != std::string_view::npos) return;
    std::fprintf(stderr, "fuzz: %s\n", e.what());
    failCheck("the solver cannot read a cost model the converter wrote");
  }
}

// The writer's own figure formatting against the C library's "%lf", on the
// first bytes of the input taken as doubles (every bit pattern can occur).
void checkFigureFormat(const std::uint8_t *data, std::size_t size) {
  char mine[kMaxFigureChars + 1];
  char reference[kMaxFigureChars + 1];
  for (std::size_t at = 0; at + sizeof(double) <= size && at < 8 * sizeof(double); at += sizeof(double)) {
    double v;
    std::memcpy(&v, data + at, sizeof v);
    std::size_t n = static_cast<std::size_t>(formatFigure(v, mine) - mine);
    int m = std::snprintf(reference, sizeof reference, "%lf", v);
    if (m < 0 || n != static_cast<std::size_t>(m) || std::memcmp(mine, reference, n) != 0) {
      std::fprintf(stderr, "fuzz: %.17g: \"%.*s\" instead of \"%s\"\n", v, static_cast<int>(n), mine, reference);
      failCheck("a figure formatted unlike %lf");
    }
  }
}

struct OpenInput {
  int fd = -1;
  FILE *file = nullptr;
};

OpenInput openBytes(std::string_view bytes) {
  OpenInput in;
  in.fd = memfd_create("corvel-input", 0);
  if (in.fd < 0) failCheck("memfd_create failed");
  if (!bytes.empty() && write(in.fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
    failCheck("write to memory file failed");
  lseek(in.fd, 0, SEEK_SET);
  in.file = fdopen(in.fd, "r");
  if (in.file == nullptr) failCheck("fdopen failed");
  return in;
}

// The run sequence closes each stream after its parse; an input that ended
// the run earlier leaves the later ones open, as a real process end would.
void closeIfStillOpen(const OpenInput &in) {
  if (in.file != nullptr && fcntl(in.fd, F_GETFD) != -1) std::fclose(in.file);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  captureStandardOutput();
  std::set_new_handler([] { outOfMemory(); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  checkFigureFormat(data, size);
  ConverterInput input = splitConverterInput({reinterpret_cast<const char *>(data), size});
  if (modelEntriesBound(input) > kMaxModelEntries) return -1;

  resetConverter();
  yylex_destroy();
  if (ftruncate(1, 0) != 0 || lseek(1, 0, SEEK_SET) != 0) failCheck("cannot empty the output file");

  OpenInput pattern = openBytes(input.pattern);
  OpenInput target = openBytes(input.target);
  OpenInput distance = input.distanceWeights ? openBytes(*input.distanceWeights) : OpenInput{};
  OpenInput creation = input.creationWeights ? openBytes(*input.creationWeights) : OpenInput{};
  distanceWeights->provided = distance.file != nullptr;
  creationWeights->provided = creation.file != nullptr;

  int status = -1;
  startNameTracking();
  try {
    runSequence(InputFiles{pattern.file, target.file, distance.file, creation.file});
  } catch (const ProcessEnded &ended) {
    status = ended.status;
  }
  for (const OpenInput *in : {&pattern, &target, &distance, &creation}) closeIfStillOpen(*in);
  releaseUnownedNames();

  static std::vector<char> storage;
  std::string_view out = outputSoFar(storage);
  if (status == -1) failCheck("the run sequence returned");
  // Nothing may stay in the output buffer once the process has ended.
  flushModel();
  if (outputSoFar(storage).size() != out.size()) failCheck("cost model left unwritten in the buffer");
  // The cost model is either complete or absent.
  if (status != kStatusSuccess && !out.empty()) failCheck("output written by a failed run");
  if (!out.empty()) checkSolverReads(out);
  return 0;
}
