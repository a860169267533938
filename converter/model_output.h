// Buffered writing of the cost model straight to file descriptor 1.
#pragma once

#include <cstddef>

#include "figure_format.h"

// Room that one list entry may take at most: a tab, a figure and a line feed.
inline constexpr std::size_t kMaxEntryChars = kMaxFigureChars + 2;

// The buffer is filled through a local cursor: modelCursor() gives the
// position to write at, and every producer hands its advanced cursor back
// through modelRoom() (before writing more) or modelCommit().
char *modelCursor();
// Writes out what is buffered up to `cursor`; returns the start of the buffer.
char *drainModel(char *cursor);
// Last position after which kMaxEntryChars bytes are still free.
extern char *const modelRoomLimit;
// Makes sure at least kMaxEntryChars bytes are free after `cursor`, writing
// out what is buffered if needed; returns the cursor to go on with.
inline char *modelRoom(char *cursor) { return cursor <= modelRoomLimit ? cursor : drainModel(cursor); }
void modelCommit(char *cursor);
// Writes out everything buffered. A failed write ends the process with a
// message and kStatusWriteError.
void flushModel();

// Appends text of at most kMaxEntryChars bytes.
char *putText(char *cursor, const char *text, std::size_t length);
// Writes an int as "%d" does.
char *formatInt(int value, char *out);
