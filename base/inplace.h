// Opening a file for writing in place, the way the log opens its file:
// never through a link, never blocking on a FIFO, and without a log line of
// its own (the log itself opens through this).
#pragma once

// Opens path for writing in place: created 0644 when missing, emptied when
// truncate, never through a link (O_NOFOLLOW) and never blocking on a FIFO.
// -1 when it cannot be opened or is not a regular file (errno ELOOP for a
// link, EINVAL for a special file). Async-signal-safe.
int safe_OpenInPlace(const char* path, bool truncate);
