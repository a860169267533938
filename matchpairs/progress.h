// Progress of a batch on standard error: a bar redrawn in place on a
// terminal, a plain line every so often otherwise (log files, job arrays).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <string>

namespace matchpairs {

class Progress {
 public:
  using Clock = std::chrono::steady_clock;

  // `total` pairs to run in this process (after those already done),
  // `bar`: draw a bar (standard error is a terminal).
  Progress(std::FILE *out, std::size_t total, bool bar);

  // `done` pairs finished so far; draws when enough time has passed.
  void update(std::size_t done);
  // The last state, and a line feed after a bar.
  void finish(std::size_t done);

  // "[#####.....] 50/100 pairs  12.5 pairs/s  4 s left", without a bar:
  // "50/100 pairs done, 12.5 pairs/s, about 4 s left".
  static std::string text(std::size_t done, std::size_t total, double seconds, bool bar, int width);

 private:
  void draw(std::size_t done);

  std::FILE *out_;
  std::size_t total_;
  bool bar_;
  Clock::time_point start_, lastDraw_;
  bool drawn_ = false;
};

}  // namespace matchpairs
