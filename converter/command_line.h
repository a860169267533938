// corvel's command line over the reading library.
#pragma once

// The whole run of corvel: opens the files named on the command line, reads
// them, writes the cost model on standard output and the messages on
// standard error; returns the exit status.
int corvelMain(int argc, char **argv);
// Usage text on standard error.
void printUsage();
