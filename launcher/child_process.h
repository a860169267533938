// Starting one program as a child process and waiting for it.
#pragma once

struct ChildOutcome {
  bool started = false;     // false: the program could not be started
  int startError = 0;       // errno value when not started
  int waitError = 0;        // errno value when started but how it ended is unknown
  bool exitedNormally = false;
  int exitStatus = 0;       // valid when exitedNormally
  int termSignal = 0;       // the signal that ended it, when it was killed
};

// Starts the program at path (never looked up on the search path, never
// through a shell) with the null-terminated argument list argv, whose first
// element is the program's own name. When stdinFd or stdoutFd is not -1 it
// becomes the child's standard input or output; every other descriptor is
// inherited as is. The interrupt and quit signals are ignored by the caller
// until the child has ended and start with their default handling in the
// child. Returns how the child ended.
ChildOutcome runChild(const char *path, char *const argv[], int stdinFd, int stdoutFd);
