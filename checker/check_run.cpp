/*
 * Reads all files first, then checks each by itself, and last runs the checks between files, with
 * all findings going into one report. Findings and graph records point into the CheckedFile
 * entries and their texts, so the outcome has to outlive its report's use. Text checks run on
 * whatever was read, while checks between files need models read to the end.
 */
#include "check_run.h"

#include <algorithm>

#include "graph_checks.h"
#include "pair_checks.h"
#include "summary.h"
#include "text_lint.h"
#include "weights_checks.h"

namespace {

// Files are matched by the address of their text, so a finding on an unreadable file, whose
// pointer is null, never matches.
bool hasErrorIn(const Report &report, const SourceText *file) {
  return std::any_of(report.findings().begin(), report.findings().end(), [&](const Finding &f) {
    return f.severity == Severity::Error && f.place.file == file;
  });
}

// Role and form must agree: a weights file given as a graph passes neither test and gets the text
// checks alone.
bool isGraph(const CheckedFile &f) { return f.text && f.role == FileRole::Graph && f.model.form == FileForm::Graph; }
bool isWeights(const CheckedFile &f) {
  return f.text && f.role == FileRole::Weights && f.model.form == FileForm::Weights;
}

GraphFile graphFile(const CheckedFile &f) { return GraphFile{f.text.get(), &f.model.graph}; }

}  // namespace

CheckOutcome checkFiles(const std::vector<FileToCheck> &files, bool pair) {
  CheckOutcome outcome;
  Report &report = outcome.report;
  for (std::size_t i = 0; i < files.size(); ++i) {
    FileRole role = files[i].role;
    if (pair) role = i < 2 ? FileRole::Graph : FileRole::Weights;
    outcome.paths.push_back(files[i].path);
    outcome.files.push_back(files[i].bytes ? readCheckedBytes(files[i].path, *files[i].bytes, role, report)
                                           : readChecked(files[i].path, role, report));
  }

  for (const CheckedFile &f : outcome.files) {
    if (!f.text) continue;
    lintText(*f.text, f.tokens, report);
    if (isGraph(f)) checkGraph(*f.text, f.model.graph, report);
    if (isWeights(f)) checkWeights(*f.text, f.model.weights, report);
    // This has to follow the checks above, since any error they or the reading reported for this
    // file suppresses the verdict.
    if (f.readerVerdict && !hasErrorIn(report, f.text.get())) report.add(*f.readerVerdict);
  }

  // The graphs that weights files are meant for: both of a pair, or every
  // graph file given; all must have been read whole.
  std::vector<GraphFile> graphs;
  bool graphsWhole = true;
  for (std::size_t i = 0; i < outcome.files.size(); ++i) {
    const CheckedFile &f = outcome.files[i];
    // In plain mode a file without text counts as a graph because its form is unknown. That clears
    // graphsWhole, so weight names are not compared with an incomplete set of features.
    const bool meantAsGraph = pair ? i < 2 : f.role == FileRole::Graph || !f.text;
    if (!meantAsGraph) continue;
    if (isGraph(f) && f.model.complete)
      graphs.push_back(graphFile(f));
    else
      graphsWhole = false;
  }
  if (pair && graphsWhole && graphs.size() == 2) checkPair(graphs[0], graphs[1], report);
  if (graphsWhole && !graphs.empty())
    for (const CheckedFile &f : outcome.files)
      if (isWeights(f) && f.model.complete) checkWeightUses(*f.text, f.model.weights, graphs, report);
  return outcome;
}

void printOutcome(std::ostream &out, const CheckOutcome &outcome, bool summaries) {
  outcome.report.print(out, outcome.paths);
  if (!summaries) return;
  for (const CheckedFile &f : outcome.files)
    if (f.text) printSummary(out, f.text->path(), f.model);
}
