/* The yardstick of the converter benchmark: for each ROWS COLS pair, writes
 * ROWS rows of COLS figures, each as printf("\t%lf"), to standard output
 * through stdio, the way a plain C writer of the cost model would.
 *
 * Usage: printf_loop ROWS COLS [ROWS COLS ...] > FILE */
#include <math.h>
#include <stdio.h>
#include <stdlib.h>

int main(int argc, char **argv) {
  if (argc < 3 || argc % 2 != 1) {
    fprintf(stderr, "usage: printf_loop ROWS COLS [ROWS COLS ...]\n");
    return 2;
  }
  for (int arg = 1; arg + 1 < argc; arg += 2) {
    long rows = atol(argv[arg]);
    long cols = atol(argv[arg + 1]);
    for (long i = 0; i < rows; ++i) {
      for (long j = 0; j < cols; ++j) {
        /* A distance-like figure: a square root of a small sum of squares. */
        double a = (double)((i * 7 + j) % 61) - 30.0;
        double b = (double)((i + j * 3) % 97) * 0.5;
        printf("\t%lf", sqrt(a * a + b * b));
      }
      printf("\n");
    }
  }
  return 0;
}
