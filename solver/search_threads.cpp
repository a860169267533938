// The search runs on a thread of its own, whose stack is sized for the
// recursion (one level per pattern node); a long search spreads over more
// such threads (see search_threads.h).
#include "search_threads.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <exception>
#include <new>
#include <thread>

#include "solution_sequence.h"

namespace kestrel {
namespace {

// Progress lines come no more often than this, whatever is asked.
constexpr Clock::duration kShortestInterval = std::chrono::milliseconds(1);
// Subtrees a search is split into (at the first depth that gives this
// many): enough for threads that finish early to find more work.
constexpr std::size_t kSubtrees = 512;
// Search nodes the splits of one phase may spend before settling for fewer
// subtrees (which the threads then share out as they run out of work): a
// split runs on one thread, and where the bound prunes hard (graph-edit
// pairs) the tree is narrow and a deep split did most of the search there.
constexpr std::uint64_t kSplitEffort = kSubtrees;
// Threads beyond the first each hold their own tables of pattern x target
// cells; beyond this many cells in all, fewer threads run.
constexpr double kCellsForThreads = 64.0 * 1024 * 1024;

std::size_t stackSize(const Problem &problem) {
  return (std::size_t{16} << 20) + static_cast<std::size_t>(problem.n1) * 8192;
}

// Runs `work` on a new thread with a stack of `stack` bytes; false when no
// thread could be started.
struct Started {
  pthread_t thread;
  std::function<void()> work;
};

void *runStarted(void *arg) {
  static_cast<Started *>(arg)->work();
  return nullptr;
}

bool startThread(Started &s, std::size_t stack) {
  pthread_attr_t attr;
  bool started = pthread_attr_init(&attr) == 0 && pthread_attr_setstacksize(&attr, stack) == 0 &&
                 pthread_create(&s.thread, &attr, runStarted, &s) == 0;
  pthread_attr_destroy(&attr);
  return started;
}

// Whether `m` extends the placements that lead to `s`.
bool leadsTo(const BranchAndBound::Subtree &s, const Matching &m) {
  for (const BranchAndBound::Placement &p : s)
    if (m.nodes[p.node] != p.target) return false;
  return true;
}

}  // namespace

int availableCores() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    int n = CPU_COUNT(&set);
    if (n > 0) return n;
  }
  return std::max(1u, std::thread::hardware_concurrency());
}

void SharedIncumbents::offer(const Kept &k, ExactCosts &exact) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const Kept &o : kept_)
    if (o.matching.nodes == k.matching.nodes) return;
  if (kept_.size() == keep_ && exact.compare(k.matching, kept_.back().matching) >= 0) return;
  std::size_t at = kept_.size();
  while (at > 0 && exact.compare(k.matching, kept_[at - 1].matching) < 0) --at;
  kept_.insert(kept_.begin() + static_cast<std::ptrdiff_t>(at), k);
  if (kept_.size() > keep_) kept_.pop_back();
  bestCost_.store(kept_.front().cost, std::memory_order_relaxed);
  if (kept_.size() == keep_ && kept_.back().upper < limit_.load(std::memory_order_relaxed))
    limit_.store(kept_.back().upper, std::memory_order_relaxed);
}

std::vector<SharedIncumbents::Kept> SharedIncumbents::kept() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return kept_;
}

namespace {

SearchParams withoutProgress(const SearchParams &params) {
  SearchParams p = params;
  p.onProgress = nullptr;
  return p;
}

}  // namespace

ThreadedSearch::ThreadedSearch(const Problem &problem, const SearchParams &params)
    : problem_(problem),
      params_(params),
      workerParams_(withoutProgress(params)),
      first_(problem, params),
      exact_(problem) {
  int threads = params.threads > 0 ? params.threads : availableCores();
  const double cells = std::max(1.0, static_cast<double>(problem.n1) * problem.n2);
  threads_ = std::max(1, std::min(threads, static_cast<int>(std::min(4096.0, kCellsForThreads / cells))));
  workers_.resize(threads_);
  first_.usePieceCosts(&pieceCosts_);
}

ThreadedSearch::~ThreadedSearch() = default;

bool ThreadedSearch::expired() const { return params_.deadline && Clock::now() >= *params_.deadline; }

ThreadedSearch::Outcome ThreadedSearch::run(const Cuts &cuts, int index, int keep, const BranchAndBound::Start &start) {
  // A pattern of many nodes spends as many search nodes on a single dive:
  // past a thousand nodes, the budget grows with it (a function of the
  // input, so the answer stays the same).
  first_.setNodeBudget(params_.parallelAfter * (1 + static_cast<std::uint64_t>(problem_.n1) / 1000));
  const Outcome out = first_.run(cuts, index, keep, keep, start);
  if (out != Outcome::Unfinished) {
    kept_ = first_.kept();
    searchNodes_ = first_.searchNodes();
    return out;
  }
  return runOnThreads(cuts, index, keep);
}

ThreadedSearch::Outcome ThreadedSearch::runAlone(const Cuts &cuts, int index, int keep,
                                                 const BranchAndBound::Start &start, std::uint64_t budget) {
  first_.setNodeBudget(UINT64_MAX);
  first_.setRunBudget(budget);
  const Outcome out = first_.run(cuts, index, keep, keep, start);
  first_.setRunBudget(UINT64_MAX);
  kept_ = first_.kept();
  searchNodes_ = first_.searchNodes();
  return out;
}

// Work shared out among the threads of one phase.
struct ThreadedSearch::Phase {
  std::atomic<std::size_t> next{0};  // the next subtree to take
  std::atomic<bool> timedOut{false};
  std::atomic<std::uint64_t> nodes{0};
};

// Threads kept for the phases of a search (and the later searches of the
// run): each waits for a job, runs its part, and waits again.
class ThreadedSearch::Pool {
 public:
  Pool(int threads, std::size_t stack) : slots_(threads) {
    for (int t = 0; t < threads; ++t) {
      slots_[t].work = [this, t] { serve(t); };
      if (startThread(slots_[t], stack)) started_.push_back(t);
    }
  }
  ~Pool() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      quit_ = true;
    }
    wake_.notify_all();
    for (int t : started_) pthread_join(slots_[t].thread, nullptr);
  }
  // Threads that run a job.
  int size() const { return started_.empty() ? 1 : static_cast<int>(started_.size()); }
  // Runs job(t) on every thread t (on the calling thread alone when none
  // could be started); `waiting` is called at `next` and every `interval`
  // after, until all are done (`next` carries over to the next job).
  void run(const std::function<void(int)> &job, const std::function<void()> &waiting, Clock::duration interval,
           Clock::time_point &next) {
    if (started_.empty()) {
      job(0);
      return;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    job_ = &job;
    running_ = static_cast<int>(started_.size());
    ++generation_;
    wake_.notify_all();
    while (running_ > 0) {
      if (!waiting) {
        finished_.wait(lock);
      } else if (finished_.wait_until(lock, next) == std::cv_status::timeout && running_ > 0) {
        lock.unlock();
        waiting();
        lock.lock();
        next = Clock::now() + std::max(interval, kShortestInterval);
      }
    }
    job_ = nullptr;
  }

 private:
  void serve(int t) {
    std::uint64_t seen = 0;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      wake_.wait(lock, [&] { return quit_ || generation_ != seen; });
      if (quit_) return;
      seen = generation_;
      const std::function<void(int)> *job = job_;
      lock.unlock();
      (*job)(t);
      lock.lock();
      if (--running_ == 0) finished_.notify_all();
    }
  }

  std::vector<Started> slots_;
  std::vector<int> started_;
  std::mutex mutex_;
  std::condition_variable wake_, finished_;
  const std::function<void(int)> *job_ = nullptr;
  std::uint64_t generation_ = 0;
  int running_ = 0;
  bool quit_ = false;
};

// Runs work(worker, t) on every thread t (each with its own search, made
// on first use), the calling thread showing progress meanwhile.
void ThreadedSearch::onWorkers(Phase &phase, const std::function<void(BranchAndBound &, int)> &work) {
  if (!pool_) {
    pool_ = std::make_unique<Pool>(threads_, stackSize(problem_));
    workerCount_ = pool_->size();
  }
  std::mutex mutex;
  std::exception_ptr error;
  auto job = [&](int t) {
    try {
      if (!workers_[t]) {
        workers_[t] = std::make_unique<BranchAndBound>(problem_, workerParams_);
        workers_[t]->usePieceCosts(&pieceCosts_);
      }
      BranchAndBound &worker = *workers_[t];
      worker.adoptLearning(first_);
      worker.setTick([this, &phase](std::uint64_t) {
        liveNodes_.fetch_add(1024, std::memory_order_relaxed);
        return phase.timedOut.load(std::memory_order_relaxed);
      });
      work(worker, t);
      worker.setTick(nullptr);
      phase.nodes.fetch_add(worker.searchNodes(), std::memory_order_relaxed);
      if (worker.stopped() && expired()) phase.timedOut.store(true);
    } catch (...) {
      std::lock_guard<std::mutex> lock(mutex);
      if (!error) error = std::current_exception();
      phase.timedOut.store(true);  // stops the others
    }
  };
  std::function<void()> waiting;
  if (params_.onProgress)
    waiting = [this] {
      Progress p;
      p.solution = shownIndex_;
      p.searchNodes = liveNodes_.load(std::memory_order_relaxed);
      p.bestCost = shownIncumbents_ ? shownIncumbents_->bestCost() : kInf;
      const double limit = shownIncumbents_ ? std::min(shownLimit_, shownIncumbents_->limit()) : shownLimit_;
      p.searchLimit = std::isinf(limit) ? kInf : std::ldexp(limit, problem_.costScale) + problem_.costOffset;
      params_.onProgress(p);
    };
  pool_->run(job, waiting, params_.progressInterval, nextProgress_);
  if (error) std::rethrow_exception(error);
}

// Splits at the first depth that gives kSubtrees subtrees (or at the
// leaves, each level placing one pattern node), one level at a time: each
// subtree of a level is split into its children, so that the levels above
// are searched once. False when the deadline struck meanwhile.
bool ThreadedSearch::splitInto(double limit, std::vector<BranchAndBound::Subtree> &out) {
  const std::uint64_t before = first_.searchNodes();
  std::vector<BranchAndBound::Subtree> level;
  out.assign(1, BranchAndBound::Subtree());
  for (int depth = 1;; ++depth) {
    level.swap(out);
    out.clear();
    for (const BranchAndBound::Subtree &s : level) {
      first_.split(limit, s, out);
      if (first_.stopped()) return false;
    }
    if (out.empty() || out.size() >= kSubtrees || depth >= problem_.n1) return true;
    // A tree that branches little is mostly searched by the split itself:
    // better leave it to the threads as it is.
    if (first_.searchNodes() - before > kSplitEffort) return true;
  }
}

// Phase 1: the cheapest matchings, with the widening bands of the search
// on one thread. False when the deadline struck.
bool ThreadedSearch::provenOptimum(const Cuts &cuts, int index, int keep, SharedIncumbents &shared) {
  std::vector<BranchAndBound::Subtree> subtrees;
  auto searchBelow = [&](double bandLimit) {
    shownLimit_ = std::min(bandLimit, shared.limit());
    if (!splitInto(shownLimit_, subtrees)) return false;
    // The subtrees left; a thread out of work waits for the busy ones to
    // give some of theirs away, until all are out of work.
    std::deque<BranchAndBound::Subtree> left(subtrees.begin(), subtrees.end());
    std::mutex mutex;
    std::condition_variable more;
    std::atomic<int> hungry{0};
    int idle = 0;
    bool over = false;
    Phase phase;
    onWorkers(phase, [&](BranchAndBound &worker, int) {
      worker.startSubtrees(cuts, index, keep, &shared);
      worker.setGiving(&hungry, [&](std::vector<BranchAndBound::Subtree> &&given) {
        std::lock_guard<std::mutex> lock(mutex);
        for (auto &s : given) left.push_back(std::move(s));
        more.notify_all();
      });
      std::unique_lock<std::mutex> lock(mutex);
      while (!over) {
        if (!left.empty()) {
          BranchAndBound::Subtree subtree = std::move(left.front());
          left.pop_front();
          lock.unlock();
          worker.searchSubtree(subtree, bandLimit);
          lock.lock();
          if (worker.stopped()) {  // the deadline
            phase.timedOut.store(true);
            over = true;
            more.notify_all();
          }
          continue;
        }
        hungry.store(++idle);
        if (idle == workerCount_) {
          over = true;
          more.notify_all();
          break;
        }
        more.wait_for(lock, std::chrono::milliseconds(20),
                      [&] { return over || !left.empty() || phase.timedOut.load(); });
        hungry.store(--idle);
        if (phase.timedOut.load()) over = true;
      }
      lock.unlock();
      worker.setGiving(nullptr, nullptr);
    });
    searchNodes_ += phase.nodes.load();
    return !phase.timedOut.load();
  };
  // The bands that the search on one thread finished need no second look.
  for (int band = first_.bandsSearched(); band < BranchAndBound::kBands; ++band) {
    const double bandLimit = first_.bandLimit(band);
    if (!(bandLimit < shared.limit())) break;  // also NaN: no bands
    if (!searchBelow(bandLimit)) return false;
    // Everything left out costs at least the band's limit.
    std::vector<Kept> kept = shared.kept();
    if (kept.size() == static_cast<std::size_t>(keep) && kept.back().upper < bandLimit) return true;
  }
  return searchBelow(kInf);
}

// Phase 2: as many matchings as `known` holds, all of their (equal) cost,
// the first ones in the search's order under the fixed limit that this
// cost gives. False when the deadline struck.
bool ThreadedSearch::tiesInOrder(const Cuts &cuts, int index, const std::vector<Kept> &known,
                                 std::vector<Kept> &ties) {
  const Kept &reference = known.front();
  const std::size_t wanted = known.size();
  const double limit = first_.limitAtOrAbove(reference.cost);
  std::vector<BranchAndBound::Subtree> subtrees;
  shownLimit_ = limit;
  if (!splitInto(limit, subtrees)) return false;
  const std::size_t count = subtrees.size();
  // Each matching of that cost found in phase 1 lies in one of the
  // subtrees, so the first `wanted` of them lie no further.
  std::size_t last = 0;
  for (const Kept &k : known) {
    std::size_t u = 0;
    while (u < count && !leadsTo(subtrees[u], k.matching)) ++u;
    last = std::max(last, u);
  }
  std::vector<std::vector<Kept>> found(count);
  std::vector<char> done(count, 0);
  std::mutex mutex;
  std::size_t doneBefore = 0, tiesBefore = 0;        // subtrees 0..doneBefore-1 are done
  std::atomic<std::size_t> needed{std::min(count, last + 1)};  // subtrees from here on are not needed
  Phase phase;
  onWorkers(phase, [&](BranchAndBound &worker, int) {
    worker.startSubtrees(cuts, index, 1, nullptr);
    std::size_t u = 0;
    worker.setTick([&](std::uint64_t) {
      liveNodes_.fetch_add(1024, std::memory_order_relaxed);
      return phase.timedOut.load(std::memory_order_relaxed) || expired() || u >= needed.load(std::memory_order_relaxed);
    });
    while ((u = phase.next.fetch_add(1)) < needed.load()) {
      worker.collectTies(subtrees[u], limit, reference.matching, wanted);
      if (worker.stopped()) {
        if (expired()) phase.timedOut.store(true);
        if (u < needed.load()) break;  // (the deadline)
        continue;                      // abandoned: not needed
      }
      std::lock_guard<std::mutex> lock(mutex);
      found[u] = worker.kept();
      done[u] = 1;
      while (doneBefore < count && done[doneBefore] && tiesBefore < wanted) tiesBefore += found[doneBefore++].size();
      if (tiesBefore >= wanted && doneBefore < needed.load()) needed.store(doneBefore);
    }
  });
  searchNodes_ += phase.nodes.load();
  if (phase.timedOut.load()) return false;
  ties.clear();
  for (std::size_t u = 0; u < count && ties.size() < wanted; ++u)
    for (const Kept &k : found[u])
      if (ties.size() < wanted) ties.push_back(k);
  return true;
}

void ThreadedSearch::sortEqualCostsByNodes(std::vector<Kept> &kept) {
  std::stable_sort(kept.begin(), kept.end(), [this](const Kept &a, const Kept &b) {
    int c = exact_.compare(a.matching, b.matching);
    return c != 0 ? c < 0 : a.matching.nodes < b.matching.nodes;
  });
}

ThreadedSearch::Outcome ThreadedSearch::runOnThreads(const Cuts &cuts, int index, int keep) {
  searchNodes_ = 0;
  liveNodes_.store(first_.searchNodes());
  SharedIncumbents shared(static_cast<std::size_t>(keep));
  shownIncumbents_ = &shared;
  nextProgress_ = Clock::now() + params_.progressInterval;
  shownIndex_ = index;
  // What the search on one thread found is a start (it only prunes).
  for (const Kept &k : first_.kept()) shared.offer(k, exact_);
  const bool proven = provenOptimum(cuts, index, keep, shared);
  kept_ = shared.kept();
  if (!proven || kept_.empty()) {
    shownIncumbents_ = nullptr;
    searchNodes_ += first_.searchNodes();  // on this thread: alone, then splitting
    if (proven) return Outcome::None;
    return kept_.empty() ? Outcome::TimedOutEmpty : Outcome::Feasible;
  }
  if (kept_.size() == static_cast<std::size_t>(keep)) {
    // The matchings cheaper than the last one kept are all known; which
    // ones of its cost come is decided in the search's order.
    const Kept reference = kept_.back();
    std::vector<Kept> chosen;
    for (const Kept &k : kept_)
      if (exact_.compare(k.matching, reference.matching) < 0) chosen.push_back(k);
    std::vector<Kept> known(kept_.begin() + static_cast<std::ptrdiff_t>(chosen.size()), kept_.end()), ties;
    const std::size_t wanted = known.size();
    const bool ordered = tiesInOrder(cuts, index, known, ties);
    if (ordered && ties.size() == wanted) {
      chosen.insert(chosen.end(), ties.begin(), ties.end());
      kept_ = std::move(chosen);
    }
    // Otherwise (the deadline struck) the matchings of phase 1 stand:
    // as cheap, but which of equal cost depends on timing.
  }
  shownIncumbents_ = nullptr;
  searchNodes_ += first_.searchNodes();  // on this thread: alone, then splitting
  sortEqualCostsByNodes(kept_);
  return Outcome::Optimal;
}

SolveResult solve(const Problem &problem, const SearchParams &params,
                  const std::function<bool(const Solution &)> &onSolution) {
  struct Job {
    const Problem *problem;
    const SearchParams *params;
    const std::function<bool(const Solution &)> *onSolution;
    SolveResult result;
    std::exception_ptr error;
  } job{&problem, &params, &onSolution, {}, nullptr};
  Started thread;
  thread.work = [&job] {
    try {
      job.result = solveInSequence(*job.problem, *job.params, *job.onSolution);
    } catch (...) {
      job.error = std::current_exception();
    }
  };
  if (!startThread(thread, stackSize(problem))) {
    // The main stack is only good for patterns of modest size.
    if (problem.n1 > 1000) throw std::bad_alloc();
    return solveInSequence(problem, params, onSolution);
  }
  pthread_join(thread.thread, nullptr);
  if (job.error) std::rethrow_exception(job.error);
  return job.result;
}

}  // namespace kestrel
