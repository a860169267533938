// kestrel: reads a cost model and prints the cheapest matchings of the
// pattern graph in the target graph.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include <nlohmann/json.hpp>

#include "cost_model.h"
#include "input_text.h"
#include "options.h"
#include "problem.h"
#include "progress_line.h"
#include "search.h"
#include "solution_check.h"
#include "solution_output.h"

namespace {

// Returned when the cost model cannot be read or parsed; a search that finds no matching still
// returns 0.
constexpr int kExitModel = 1;
constexpr int kExitUsage = 2;
constexpr int kExitInternal = 3;

double secondsSince(kestrel::Clock::time_point t0) {
  return std::chrono::duration<double>(kestrel::Clock::now() - t0).count();
}

// Takes one run through in order: options, model, problem, then solve, which hands each solution
// to the lambda below to be checked, printed and remembered. Failures end in a message on standard
// error and a nonzero return.
int run(int argc, char **argv) {
  using namespace kestrel;
  // Taken before anything else, so the time limit and the reported times include reading and
  // parsing the model.
  const Clock::time_point start = Clock::now();
  Options opt;
  try {
    opt = parseOptions(argc, argv);
  } catch (const UsageError &e) {
    std::fprintf(stderr, "kestrel: %s\n%s", e.what(), usageText());
    return kExitUsage;
  }
  if (opt.help) {
    std::fputs(usageText(), stdout);
    return std::fflush(stdout) == 0 ? 0 : kExitInternal;
  }

  const std::string source = opt.file ? *opt.file : "standard input";
  CostModel model;
  try {
    std::string text = readAllInput(opt.file ? opt.file->c_str() : nullptr);
    model = parseCostModel(text);
  } catch (const InputError &e) {
    std::fprintf(stderr, "kestrel: %s\n", e.what());
    return kExitModel;
  } catch (const ModelError &e) {
    std::fprintf(stderr, "kestrel: malformed cost model in %s: %s\n", source.c_str(), e.what());
    return kExitModel;
  }

  const Problem problem = buildProblem(model, opt.mode, opt.directed);
  SearchParams params;
  params.count = opt.count;
  params.cut = opt.cut;
  params.costCap = opt.costCap;
  params.threads = opt.threads;
  if (opt.seconds) {
    // Limits beyond a year are as good as none, and would overflow the clock.
    double s = std::min(*opt.seconds, 3.2e7);
    // Counted from the start of the run, not of the search: with -t 10 and 4 s spent loading, 6 s
    // remain for solving.
    params.deadline = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(s));
  }
  if (opt.verbosity >= 2)
    params.onProgress = [&](const Progress &p) { std::fputs(progressLine(p, secondsSince(start)).c_str(), stderr); };

  const CheckRules rules{opt.mode, opt.directed, opt.cut, opt.costCap};
  // Node maps of the solutions already printed, in order. They are passed to checkSolution, so
  // solution 3 is checked with the maps of 1 and 2 at hand.
  std::vector<std::vector<int>> earlier;
  int status = 0;
  // Whether the latest solution printed was unproven; the time limit message below depends on it.
  bool lastFeasible = false;
  const SolveResult result = solve(problem, params, [&](const Solution &sol) {
    // Receives the value checkSolution returns, and it is this one, not sol.cost, that gets
    // printed.
    double cost = 0;
    try {
      cost = checkSolution(model, rules, earlier, sol.matching, sol.cost);
    } catch (const CheckError &e) {
      std::fprintf(stderr, "kestrel: internal error: solution %d failed its check: %s\n", sol.index, e.what());
      status = kExitInternal;
      return false;
    }
    std::string block =
        opt.json ? jsonLine(solutionJson(sol.index, sol.optimal, cost, sol.matching, sol.nodes, secondsSince(start)))
                 : formatSolution(sol.index, sol.optimal, cost, sol.matching);
    // Flushing per solution hands each one over before the search goes on, and brings a write
    // failure such as a full disk to light here, while it can still set the exit code.
    if (std::fwrite(block.data(), 1, block.size(), stdout) != block.size() || std::fflush(stdout) != 0) {
      std::fprintf(stderr, "kestrel: cannot write the solutions: %s\n", std::strerror(errno));
      status = kExitInternal;
      return false;
    }
    if (opt.verbosity >= 1)
      std::fprintf(stderr, "kestrel: solution %d: cost %f, %s, %.3f s, %llu search nodes\n", sol.index, cost,
                   sol.optimal ? "optimal" : "not proven optimal (time limit)", secondsSince(start),
                   static_cast<unsigned long long>(sol.nodes));
    lastFeasible = !sol.optimal;
    earlier.push_back(sol.matching.nodes);
    return true;
  });

  // A failed check or write has printed its own message, so the reason for stopping is not
  // reported on top of it.
  if (status != 0) return status;
  if (opt.verbosity >= 1 && result.fruitlessNodes > 0)
    std::fprintf(stderr, "kestrel: solution %d: none found, %.3f s, %llu search nodes\n", result.found + 1,
                 secondsSince(start), static_cast<unsigned long long>(result.fruitlessNodes));
  switch (result.reason) {
    case StopReason::Exhausted:
      if (opt.costCap && result.found == 0)
        std::fprintf(stderr, "kestrel: no matching costs at most %f\n", *opt.costCap);
      else if (opt.costCap)
        std::fprintf(stderr, "kestrel: no further matching costs at most %f after %d solution%s\n", *opt.costCap,
                     result.found, result.found == 1 ? "" : "s");
      else if (result.found == 0)
        std::fprintf(stderr, "kestrel: no matching exists\n");
      else
        std::fprintf(stderr, "kestrel: no further matching exists after %d solution%s\n", result.found,
                     result.found == 1 ? "" : "s");
      break;
    // If the last printed solution was unproven, it is the one the limit cut short; otherwise the
    // limit struck while looking for the next, so after 2 proven solutions the message names
    // solution 3.
    case StopReason::TimeLimit:
      if (lastFeasible)
        std::fprintf(stderr, "kestrel: time limit reached; solution %d is the best found, not proven optimal\n",
                     result.found);
      else
        std::fprintf(stderr, "kestrel: time limit reached before any matching was found for solution %d\n",
                     result.found + 1);
      break;
    case StopReason::CountReached:
    case StopReason::Declined:
      break;
  }
  // Running out of matchings or of time is a normal end, even with no solution printed.
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  try {
    return run(argc, argv);
  } catch (const std::bad_alloc &) {
    std::fprintf(stderr, "kestrel: out of memory\n");
    return kExitInternal;
  }
}
