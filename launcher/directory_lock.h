// The lock that keeps two launchers from sharing one working directory, and
// with it the scratch file.
#pragma once

// Takes an exclusive advisory lock (flock) on the current working directory
// itself, waiting as long as another process holds it; nothing is created in
// the directory. Returns the close-on-exec descriptor that holds the lock:
// the lock lasts until the process ends (or the descriptor is closed), however
// it ends, and the children never hold it. Returns -1 with errno set when the
// directory cannot be opened or locked. A signal that arrives while waiting
// has its usual effect; the wait is resumed after one that is caught.
int lockWorkingDirectory();
