#include "process_exit.h"

#include <cstdlib>

// Kept alone in its file: a harness replaces this object by its own.
void endProcess(int status) { std::exit(status); }
