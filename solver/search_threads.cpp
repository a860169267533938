// The search runs on a thread of its own, whose stack is sized for the
// recursion (one level per pattern node).
#include <pthread.h>

#include <exception>
#include <new>

#include "search.h"
#include "solution_sequence.h"

namespace kestrel {
namespace {

struct ThreadJob {
  const Problem *problem;
  const SearchParams *params;
  const std::function<bool(const Solution &)> *onSolution;
  SolveResult result;
  std::exception_ptr error;
};

void *runJob(void *arg) {
  auto *job = static_cast<ThreadJob *>(arg);
  try {
    job->result = solveInSequence(*job->problem, *job->params, *job->onSolution);
  } catch (...) {
    job->error = std::current_exception();
  }
  return nullptr;
}

}  // namespace

SolveResult solve(const Problem &problem, const SearchParams &params,
                  const std::function<bool(const Solution &)> &onSolution) {
  std::size_t stack = std::size_t{16} << 20;
  stack += static_cast<std::size_t>(problem.n1) * 8192;
  ThreadJob job{&problem, &params, &onSolution, {}, nullptr};
  pthread_attr_t attr;
  pthread_t thread;
  bool started = pthread_attr_init(&attr) == 0 && pthread_attr_setstacksize(&attr, stack) == 0 &&
                 pthread_create(&thread, &attr, runJob, &job) == 0;
  pthread_attr_destroy(&attr);
  if (!started) {
    // The main stack is only good for patterns of modest size.
    if (problem.n1 > 1000) throw std::bad_alloc();
    return solveInSequence(problem, params, onSolution);
  }
  pthread_join(thread, nullptr);
  if (job.error) std::rethrow_exception(job.error);
  return job.result;
}

}  // namespace kestrel
