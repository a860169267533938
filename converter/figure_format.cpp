#include "figure_format.h"

#include <cstdio>

// Reference formatting through the C library.
char *formatFigure(double v, char *out) {
  int n = std::snprintf(out, kMaxFigureChars, "%lf", v);
  return out + n;
}
