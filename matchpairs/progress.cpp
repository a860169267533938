/*
 * Reports how far a batch has come, with its rate and an estimate of the time left. Calls to
 * update are cheap and draw once an interval has passed since the last drawing, while finish draws
 * regardless and so shows the final count. Both go through draw, which measures the time since
 * construction and leaves the wording to text, a function of its arguments alone.
 */
#include "progress.h"

#include <cmath>

namespace matchpairs {
namespace {

std::string duration(double seconds) {
  // Rounding comes before the split into units, so 59.6 seconds gives "1:00" and not "60 s"; 3725
  // gives "1:02:05".
  long s = std::lround(seconds);
  char buf[64];
  if (s >= 3600)
    std::snprintf(buf, sizeof buf, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
  else if (s >= 60)
    std::snprintf(buf, sizeof buf, "%ld:%02ld", s / 60, s % 60);
  else
    std::snprintf(buf, sizeof buf, "%ld s", s);
  return buf;
}

}  // namespace

Progress::Progress(std::FILE *out, std::size_t total, bool bar)
    : out_(out), total_(total), bar_(bar), start_(Clock::now()), lastDraw_(start_) {}

std::string Progress::text(std::size_t done, std::size_t total, double seconds, bool bar, int width) {
  // With no time elapsed the rate is 0, which avoids a division by zero and leaves out the
  // estimate below.
  const double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0;
  std::string left = "";
  if (done >= total)
    left = "done";
  else if (done > 0 && rate > 0)
    left = duration(static_cast<double>(total - done) / rate) + " left";
  char figures[160];
  std::string out;
  if (bar) {
    // An empty batch gets a full bar instead of dividing by zero. The fraction is cut down: 99 of
    // 100 at width 30 is 29.7, so 29 cells are filled. `done` must not exceed `total`, as the dots
    // take up width - filled.
    int filled = total == 0 ? width : static_cast<int>(static_cast<double>(done) / static_cast<double>(total) * width);
    out = "[" + std::string(static_cast<std::size_t>(filled), '#') + std::string(static_cast<std::size_t>(width - filled), '.') + "] ";
    std::snprintf(figures, sizeof figures, "%zu/%zu pairs  %.1f pairs/s%s%s", done, total, rate,
                  left.empty() ? "" : "  ", left.c_str());
  } else {
    std::snprintf(figures, sizeof figures, "%zu/%zu pairs done, %.1f pairs/s%s%s", done, total, rate,
                  left.empty() ? "" : ", ", left.c_str());
  }
  return out + figures;
}

void Progress::draw(std::size_t done) {
  // The rate is an average over the whole run, not over the time since the last drawing.
  const double seconds = std::chrono::duration<double>(Clock::now() - start_).count();
  std::string line = text(done, total_, seconds, bar_, 30);
  if (bar_)
    std::fprintf(out_, "\r%s\033[K", line.c_str());
  else
    std::fprintf(out_, "matchpairs: %s\n", line.c_str());
  // A bar has no line feed, so without the flush it could stay in the stream's buffer.
  std::fflush(out_);
  drawn_ = true;
  lastDraw_ = Clock::now();
}

void Progress::update(std::size_t done) {
  // lastDraw_ starts at the construction time, so even the first drawing waits for a full
  // interval.
  const auto every = bar_ ? std::chrono::milliseconds(200) : std::chrono::milliseconds(10000);
  if (Clock::now() - lastDraw_ >= every) draw(done);
}

void Progress::finish(std::size_t done) {
  draw(done);
  if (bar_) std::fputc('\n', out_);
}

}  // namespace matchpairs
