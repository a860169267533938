// Figures per second of formatFigure against snprintf("%lf") and
// std::to_chars(fixed, 6), on a few kinds of values.
#include "figure_format.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

namespace {

// Storing the summed lengths in a volatile makes them an observable result, so the compiler cannot
// drop the formatting being timed.
volatile std::size_t sink;

// Formats all values three times and keeps the fastest round, so that a pause of the machine in
// one round does not lower the result. `format` must write at the pointer it gets and return the
// position just past its last character.
template <typename Format>
double figuresPerSecond(const std::vector<double> &values, Format format) {
  static char buf[1 << 16];
  std::size_t total = 0;
  double best = 0;
  for (int round = 0; round < 3; ++round) {
    const auto start = std::chrono::steady_clock::now();
    char *p = buf;
    for (double v : values) {
      p = format(v, p);
      *p++ = '\t';
      // The buffer is reused once fewer than 400 bytes remain. The longest "%lf" figure has a
      // sign, 309 digits, a point and 6 decimals, 317 characters, so it fits with its tab.
      if (p > buf + sizeof buf - 400) {
        total += static_cast<std::size_t>(p - buf);
        p = buf;
      }
    }
    total += static_cast<std::size_t>(p - buf);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double rate = static_cast<double>(values.size()) / seconds;
    if (rate > best) best = rate;
  }
  sink = total;
  return best;
}

// snprintf returns the length without the terminating null, so the tab overwrites that null.
char *viaSnprintf(double v, char *out) { return out + std::snprintf(out, 400, "%lf", v); }

char *viaToChars(double v, char *out) {
  return std::to_chars(out, out + 400, v, std::chars_format::fixed, 6).ptr;
}

}  // namespace

int main(int argc, char **argv) {
  const std::size_t count = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 5000000;
  // The fixed seed gives repeated runs of one build the same values.
  std::mt19937_64 rng(42);
  std::uniform_real_distribution<double> unit(0.0, 1.0);

  struct Set {
    const char *name;
    std::vector<double> values;
  } sets[4] = {{"distances (sqrt of sums, ~0..100)", {}},
               {"log-uniform 1..1e5", {}},
               {"uniform 0..1e6", {}},
               {"creation cost 1e9", {}}};
  for (std::size_t i = 0; i < count; ++i) {
    const double a = std::floor(unit(rng) * 20) - std::floor(unit(rng) * 20);
    const double b = unit(rng) * 50 - unit(rng) * 50;
    sets[0].values.push_back(std::sqrt(a * a + 0.25 * b * b));
    // A uniform exponent from 0 to 5 gives each power of ten about a fifth of the values.
    sets[1].values.push_back(std::pow(10.0, unit(rng) * 5));
    sets[2].values.push_back(unit(rng) * 1e6);
    sets[3].values.push_back(1e9);
  }

  std::printf("%-36s %14s %14s %14s %8s %8s\n", "values", "snprintf/s", "to_chars/s", "formatFigure/s",
              "vs snpr", "vs to_ch");
  for (const Set &s : sets) {
    const double snp = figuresPerSecond(s.values, viaSnprintf);
    const double tch = figuresPerSecond(s.values, viaToChars);
    const double own = figuresPerSecond(s.values, formatFigure);
    std::printf("%-36s %14.0f %14.0f %14.0f %7.1fx %7.1fx\n", s.name, snp, tch, own, own / snp, own / tch);
  }
  return 0;
}
