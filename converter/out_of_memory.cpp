/*
 * Reports exhausted memory on standard error, then ends the process.
 */
#include <cstdio>

#include "exit_status.h"
#include "process_exit.h"

void outOfMemory() {
  std::fputs("ERROR: out of memory\n", stderr);
  endProcess(kStatusOutOfMemory);
}
