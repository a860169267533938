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
// Each input is read by a fresh reader, as in a fresh process; whatever a
// failed read leaves behind is the reader's to free, under the leak checker.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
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
#include "graph_reader.h"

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
// its contract refuses on purpose: NaN and -inf.
void checkSolverReads(std::string_view model) {
  try {
    kestrel::parseCostModel(model);
  } catch (const kestrel::ModelError &e) {
    std::string_view why = e.what();
    for (std::string_view allowed : {"NaN is not allowed", "-inf is not allowed"})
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

void closeIfOpen(const OpenInput &in) {
  if (in.file != nullptr) std::fclose(in.file);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  captureStandardOutput();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  checkFigureFormat(data, size);
  ConverterInput input = splitConverterInput({reinterpret_cast<const char *>(data), size});
  if (modelEntriesBound(input) > kMaxModelEntries) return -1;

  if (ftruncate(1, 0) != 0 || lseek(1, 0, SEEK_SET) != 0) failCheck("cannot empty the output file");

  OpenInput pattern = openBytes(input.pattern);
  OpenInput target = openBytes(input.target);
  OpenInput distance = input.distanceWeights ? openBytes(*input.distanceWeights) : OpenInput{};
  OpenInput creation = input.creationWeights ? openBytes(*input.creationWeights) : OpenInput{};

  // corvel's run: read, write, report; a failure carries its status.
  // Tokens never overlap, lie inside their file and are what they cover.
  const std::size_t longestFile = std::max({input.pattern.size(),
                                            input.target.size(),
                                            input.distanceWeights.value_or("").size(),
                                            input.creationWeights.value_or("").size()});
  long long end = 0;
  auto observe = [&](const Token &token) {
    if (token.offset < end || token.length < 0 ||
        static_cast<std::size_t>(token.offset) + static_cast<std::size_t>(token.length) > longestFile ||
        token.text.size() != static_cast<std::size_t>(token.length) || token.kindName.empty())
      failCheck("a token outside its file or overlapping the one before");
    end = token.kind == 0 ? 0 : token.offset + token.length;
  };

  int status = kStatusSuccess;
  try {
    GraphReader reader([](std::string_view) {});
    reader.setTokenObserver(observe);
    Conversion conversion = reader.readConversion(ConversionFiles{
        {pattern.file, "pattern"}, {target.file, "target"}, {distance.file, "distance"}, {creation.file, "creation"}});
    writeCostModel(conversion, stdout);
    reportUnusedWeights(conversion, [](std::string_view) {});
  } catch (const ConversionError &error) {
    status = error.status();
    if (error.message().empty()) failCheck("a failure without a message");
    // A syntax error names the token found, which the grammar did not expect.
    if (error.syntax && (error.syntax->found.empty() || error.offset < 0 ||
                         std::find(error.syntax->expected.begin(), error.syntax->expected.end(), error.syntax->found) !=
                             error.syntax->expected.end()))
      failCheck("a syntax error at a token the grammar expected");
  }
  for (const OpenInput *in : {&pattern, &target, &distance, &creation}) closeIfOpen(*in);

  static std::vector<char> storage;
  std::string_view out = outputSoFar(storage);
  // The cost model is either complete or absent.
  if (status != kStatusSuccess && !out.empty()) failCheck("output written by a failed run");
  if (status == kStatusSuccess && out.empty()) failCheck("a successful run wrote nothing");
  if (!out.empty()) checkSolverReads(out);
  return 0;
}
