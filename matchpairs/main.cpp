// matchpairs: every pair of a batch (pattern graphs in target graphs),
// converted and searched in-process on all cores, the ranked solutions
// written as JSON Lines in pair order.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <system_error>
#include <vector>

#include "batch_options.h"
#include "ordered_pool.h"
#include "pair_job.h"
#include "pair_list.h"
#include "progress.h"
#include "result_records.h"
#include "search.h"
#include "shard.h"

namespace {

constexpr int kExitInput = 1;     // pair list or earlier output unusable
constexpr int kExitUsage = 2;
constexpr int kExitOutput = 3;    // results cannot be written, or the run failed otherwise
constexpr int kExitMemory = 4;

// Marks a failure to write or cut the results. Thrown in the deliver callback, it stops the run,
// unlike a failed pair, which is only counted.
class OutputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A write may take only part of the text, so the loop goes on from the first unwritten byte: if 6
// of 10 bytes are taken, the next call offers the last 4. An interrupted call is repeated. On an
// error, part of the text may already be in the file.
void writeAll(int fd, const std::string &text, const std::string &name) {
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw OutputError("cannot write " + name + ": " + std::strerror(errno));
    done += static_cast<std::size_t>(n);
  }
}

// Closes the results file on every way out of run, which also gives up its lock. The standard
// streams, and the -1 of a failed open, are left alone.
struct FileCloser {
  int fd;
  ~FileCloser() {
    if (fd > 2) ::close(fd);
  }
};

// Goes from options to pair table, to this shard's range, to the resume point, and only then
// starts the pool. Pair indices count in the whole table throughout, so a shard's numbers agree
// with those of a full run. Returns the exit status; exceptions not handled here end in main.
int run(int argc, char **argv) {
  using namespace matchpairs;
  BatchOptions opt;
  try {
    opt = parseBatchOptions(argc, argv);
  } catch (const BatchUsageError &e) {
    std::fprintf(stderr, "matchpairs: %s\n%s", e.what(), batchUsageText());
    return kExitUsage;
  }
  if (opt.help) {
    std::fputs(batchUsageText(), stdout);
    // The flush is checked because a failed write of buffered text may show only here.
    return std::fflush(stdout) == 0 ? 0 : kExitOutput;
  }

  PairTable pairs;
  try {
    if (!opt.manifest.empty())
      pairs = PairTable::listed(parseManifest(readTextFile(opt.manifest), opt.manifest));
    else
      pairs = PairTable::crossed(parseGraphList(readTextFile(opt.patternList), opt.patternList),
                                 parseGraphList(readTextFile(opt.targetList), opt.targetList));
  } catch (const PairListError &e) {
    std::fprintf(stderr, "matchpairs: %s\n", e.what());
    return kExitInput;
  }
  // Done before the resume check and the workers, since both are given this table.
  if (opt.mapsBeside) pairs.useMapsBeside();
  const PairRange range = shardRange(pairs.size(), opt.shard);
  const std::string settings = settingsText(opt);

  // The output, and where an earlier run of the same pairs stopped.
  const std::string outName = opt.output.empty() ? "standard output" : opt.output;
  FileCloser out{1};
  std::size_t first = range.begin;
  if (!opt.output.empty()) {
    // Opened without O_TRUNC: the earlier results must survive until the lock is held and the
    // reader has accepted them. Reading is needed for the resume check, writing for the new pairs.
    out.fd = ::open(opt.output.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (out.fd < 0) {
      std::fprintf(stderr, "matchpairs: cannot open %s: %s\n", outName.c_str(), std::strerror(errno));
      return kExitOutput;
    }
    // Two runs appending to one file would interleave their pairs.
    if (::flock(out.fd, LOCK_EX | LOCK_NB) != 0) {
      std::fprintf(stderr, "matchpairs: %s is being written by another run (%s)\n", outName.c_str(),
                   errno == EWOULDBLOCK ? "locked" : std::strerror(errno));
      return kExitOutput;
    }
    try {
      ResumeReader reader(pairs, range.begin, range.end, settings);
      const ResumePoint point = readResumePoint(out.fd, reader);
      // Drops whatever follows the last complete pair, such as a record cut short when a run was
      // killed. Truncating does not move the file offset, so the seek is needed for new text to
      // join on directly: with 900 of 950 bytes kept, writing goes on at byte 900.
      if (::ftruncate(out.fd, static_cast<off_t>(point.keepBytes)) != 0 ||
          ::lseek(out.fd, 0, SEEK_END) < 0)
        throw OutputError("cannot cut " + outName + " after its complete pairs: " + std::strerror(errno));
      // An index in the whole table, hence the subtraction in the message: for a range from 100 to
      // 200 and a next pair of 130, it reports 30 of 100.
      first = point.nextPair;
      if (first > range.begin)
        std::fprintf(stderr, "matchpairs: %s already holds %zu of the %zu pairs; going on from there\n",
                     outName.c_str(), first - range.begin, range.end - range.begin);
    } catch (const ResumeError &e) {
      // The reader refuses before anything is cut, so the file still has its old content.
      std::fprintf(stderr,
                   "matchpairs: %s cannot be resumed: %s\n"
                   "matchpairs: (it is left as it is; give another output file, or remove it to start over)\n",
                   outName.c_str(), e.what());
      return kExitInput;
    } catch (const std::system_error &e) {
      std::fprintf(stderr, "matchpairs: cannot read %s: %s\n", outName.c_str(), e.code().message().c_str());
      return kExitOutput;
    } catch (const OutputError &e) {
      std::fprintf(stderr, "matchpairs: %s\n", e.what());
      return kExitOutput;
    }
  }

  // The cores are shared out among the pairs run at once: 16 cores with -j 4 give each search 4
  // threads, without -j 16 pairs run with 1 each, and with -j 32 the quotient 0 is raised to 1.
  const int cores = kestrel::availableCores();
  const int threads = opt.threads > 0 ? opt.threads : cores;
  // Fewer pairs at once than cores: a long search of a pair may use the rest.
  opt.search.searchThreads = std::max(1, cores / threads);
  const WeightsFiles weights{opt.distanceWeights, opt.creationWeights};
  // A bar redrawn in place, unless the results go to the same terminal.
  const bool bar = isatty(2) == 1 && !(opt.output.empty() && isatty(1) == 1);
  // The total counts only the pairs still to do, not those an earlier run left in the file.
  Progress progress(stderr, range.end - first, bar);
  // Plain counters without a lock, so deliver and tick must not run at the same time, and work
  // must not touch them.
  std::size_t delivered = 0, failed = 0;
  PoolCallbacks<PairLines> calls;
  // The callbacks refer to locals of this function, so none may run after it returns.
  calls.work = [&](std::size_t i) { return runPair(i, pairs.at(i), weights, opt.search, settings); };
  calls.deliver = [&](std::size_t, PairLines &&lines) {
    // Written before it is counted: when the write throws, the pair is not reported as delivered.
    writeAll(out.fd, lines.text, outName);
    if (lines.failed) ++failed;
    ++delivered;
    if (!opt.quiet) progress.update(delivered);
  };
  calls.tick = [&] {
    // Repeats the last count, so the display can be refreshed while no pair has ended.
    if (!opt.quiet) progress.update(delivered);
  };
  try {
    // Starts at the resume point, so pairs already in the output are neither searched nor written
    // again.
    runInOrder(first, range.end, threads, static_cast<std::size_t>(threads) * 16, calls);
  } catch (const OutputError &e) {
    // The display is ended first, because the message goes to standard error as well.
    if (!opt.quiet) progress.finish(delivered);
    std::fprintf(stderr, "matchpairs: %s\n", e.what());
    return kExitOutput;
  }
  if (!opt.quiet) progress.finish(delivered);
  // Counts this run's pairs only; failures recorded by an earlier run are not included. They do
  // not change the exit status, which stays 0.
  if (failed > 0)
    std::fprintf(stderr, "matchpairs: %zu of %zu pairs failed (see their \"error\" records)\n", failed, delivered);
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  try {
    // bad_alloc is itself a std::exception, so its handler must come first to give memory
    // exhaustion its own status.
    return run(argc, argv);
  } catch (const std::bad_alloc &) {
    std::fprintf(stderr, "matchpairs: out of memory\n");
    return kExitMemory;
  } catch (const std::exception &e) {
    // Threads that cannot be started, and the like.
    std::fprintf(stderr, "matchpairs: %s\n", e.what());
    return kExitOutput;
  }
}
