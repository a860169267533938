// The scratch file "./tmp" that carries the cost model from the converter to
// the solver.
#pragma once

inline constexpr const char *kScratchPath = "./tmp";

// Creates the scratch file for writing, or empties it if it exists
// (permissions 0666 less the umask). A symbolic link, anything other than a
// regular file, or a file with other hard links at that path is refused and
// left untouched. Returns a close-on-exec descriptor, or -1 with errno set
// (ELOOP for a symbolic link, EINVAL or ENXIO for a file that is not a regular
// one, EMLINK for other hard links).
int createScratchFile();

// Opens the scratch file for reading from its start; a symbolic link or a
// file that is not a regular one is refused the same way.
int openScratchFileForReading();

// A readable explanation of a failure of the two functions above.
const char *scratchFailureText(int error);
