/*
 * Runs each read against the reader's one ReaderContext: records are reset, files are parsed into
 * them, the result is moved out and the records are reset again. Path overloads open the files and
 * pass the streams on to the overloads that parse. Weights files come before graphs, because
 * feature values are bound to the registered systems while a graph is parsed. Failures leave
 * through guarded, which clears partial records so that the reader can be used again.
 */
#include "graph_reader.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <utility>

#include "reader_context.h"

void writeToStandardError(std::string_view text) { std::fwrite(text.data(), 1, text.size(), stderr); }

namespace {

// Runs one read; memory running out ends it like any other failure.
template <typename Read>
auto guarded(ReaderContext &context, Read read) {
  try {
    return read();
  } catch (const std::bad_alloc &) {
    context.resetRecords();
    throw ConversionError(kStatusOutOfMemory, "ERROR: out of memory\n");
  } catch (...) {
    // Rethrown unchanged, so a ConversionError keeps its file, offset and syntax detail.
    context.resetRecords();
    throw;
  }
}

// A file opened for one read and closed after it (none for an empty
// optional path).
struct OpenedFile {
  explicit OpenedFile(const std::string &path, const char *what = "data file", bool optional = false) {
    if (optional && path.empty()) return;
    file = std::fopen(path.c_str(), "r");
    if (file == nullptr)
      throw ConversionError(kStatusRejected, "ERROR: could not open " + std::string(what) + ": " + path + "\n");
  }
  ~OpenedFile() {
    if (file != nullptr) std::fclose(file);
  }
  // A copy would close the same stream a second time.
  OpenedFile(const OpenedFile &) = delete;
  OpenedFile &operator=(const OpenedFile &) = delete;
  FILE *file = nullptr;
};

// A null stream is no error here: the system stays unregistered, so graph features are not bound
// to it, and readWeights then returns its starting values.
void readWeightsFile(ReaderContext &context, OptionalData *system, const InputFile &input) {
  if (input.file != nullptr) {
    context.registerSystem(system);
    // If parsing throws, the mark stays set, but guarded then replaces the whole system.
    system->beingRead = 1;
    parseFile(context, input.file, input.name);
  }
  system->beingRead = 0;
}

void reportUnused(const OptionalData &system, const Diagnostics &diagnostics) {
  for (int i = 0; i < system.nbNodeWeights; ++i)
    if (system.nodeWeightUses[static_cast<std::size_t>(i)] == 0)
      diagnostics("WARNING: the node feature " + system.nodeWeightNames[static_cast<std::size_t>(i)] +
                  " in the optional weight file has never been used\n");
  for (int i = 0; i < system.nbEdgeWeights; ++i)
    if (system.edgeWeightUses[static_cast<std::size_t>(i)] == 0)
      diagnostics("WARNING: the edge feature " + system.edgeWeightNames[static_cast<std::size_t>(i)] +
                  " in the optional weight file has never been used\n");
}

}  // namespace

GraphReader::GraphReader(Diagnostics diagnostics) : context_(std::make_unique<ReaderContext>(std::move(diagnostics))) {}
// Defaulted here because deleting through the unique_ptr needs the complete ReaderContext.
GraphReader::~GraphReader() = default;
// A move hands over only the pointer, so the context keeps the address its scanner was created
// with; the moved-from reader has no context and must not read.
GraphReader::GraphReader(GraphReader &&) noexcept = default;
GraphReader &GraphReader::operator=(GraphReader &&) noexcept = default;

void GraphReader::setTokenObserver(TokenObserver observer) { context_->observer = std::move(observer); }

Graph GraphReader::readGraph(const InputFile &input) {
  ReaderContext &context = *context_;
  return guarded(context, [&] {
    context.resetRecords();
    context.startGraphs();
    parseFile(context, input.file, input.name);
    Graph graph = std::move(context.graph1);
    context.resetRecords();
    return graph;
  });
}

Graph GraphReader::readGraph(const std::string &path) {
  // Lives until the read has returned or thrown, then closes the stream.
  OpenedFile opened(path);
  return readGraph(InputFile{opened.file, path});
}

OptionalData GraphReader::readWeights(const InputFile &input, WeightRole role) {
  ReaderContext &context = *context_;
  return guarded(context, [&] {
    context.resetRecords();
    OptionalData *system = role == WeightRole::distance ? context.distanceWeights : context.creationWeights;
    readWeightsFile(context, system, input);
    // Sized after parsing, when the list of names is complete.
    system->nodeWeightUses.assign(system->nodeWeightNames.size(), 0);
    system->edgeWeightUses.assign(system->edgeWeightNames.size(), 0);
    // No position is bound yet, so the system can move.
    OptionalData weights = std::move(*system);
    context.resetRecords();
    return weights;
  });
}

OptionalData GraphReader::readWeights(const std::string &path, WeightRole role) {
  OpenedFile opened(path);
  return readWeights(InputFile{opened.file, path}, role);
}

Conversion GraphReader::readConversion(const ConversionFiles &files) {
  ReaderContext &context = *context_;
  return guarded(context, [&] {
    context.resetRecords();
    readWeightsFile(context, context.distanceWeights, files.distanceWeights);
    readWeightsFile(context, context.creationWeights, files.creationWeights);
    // The counters must be in place before the graphs are parsed, since addFeature counts uses
    // then: three listed node names give {0, 0, 0}, and an entry still 0 at the end draws a
    // warning from reportUnused.
    for (OptionalData *system : context.weightSystems) {
      system->nodeWeightUses.assign(system->nodeWeightNames.size(), 0);
      system->edgeWeightUses.assign(system->edgeWeightNames.size(), 0);
    }
    context.startGraphs();
    parseFile(context, files.pattern.file, files.pattern.name);
    parseFile(context, files.target.file, files.target.name);
    checkComparable(context);
    // Moving the unique_ptrs leaves both systems at their addresses, so the position bindings into
    // them stay valid.
    Conversion conversion{std::move(context.graph1),
                          std::move(context.graph2),
                          std::move(context.distanceSystem),
                          std::move(context.creationSystem)};
    // Until this call the context's raw pointers still refer to systems that the conversion now
    // owns.
    context.resetRecords();
    return conversion;
  });
}

Conversion GraphReader::readConversion(const std::string &pattern,
                                       const std::string &target,
                                       const std::string &distanceWeights,
                                       const std::string &creationWeights) {
  // Files are opened before any is parsed; if one cannot be opened, the destructors close those
  // already open.
  OpenedFile patternFile(pattern);
  OpenedFile targetFile(target);
  OpenedFile distanceFile(distanceWeights, "distance weights file", true);
  OpenedFile creationFile(creationWeights, "creation cost weights file", true);
  return readConversion(ConversionFiles{{patternFile.file, pattern},
                                        {targetFile.file, target},
                                        {distanceFile.file, distanceWeights},
                                        {creationFile.file, creationWeights}});
}

void GraphReader::scanTokens(const InputFile &input, const TokenObserver &observer) {
  ReaderContext &context = *context_;
  guarded(context, [&] { scanFile(context, input.file, input.name, observer); });
}

void reportUnusedWeights(const Conversion &conversion, const Diagnostics &diagnostics) {
  if (conversion.distanceWeights->provided == 1) reportUnused(*conversion.distanceWeights, diagnostics);
  if (conversion.creationWeights->provided == 1) reportUnused(*conversion.creationWeights, diagnostics);
}
