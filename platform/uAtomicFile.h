#pragma once

#include <string>
#include <string_view>

namespace platform {

// Both functions write the complete content under a temporary name in the
// file's own folder (mode 0600 from the start, so no other user can read it
// at any moment), flush it to disk and only then put it in place: a reader
// sees the old file or the new one, never a part. Failures raise
// EPlatformError naming the file; the temporary file is removed.

// Creates or replaces the file. A file replaced keeps its owner and group
// where this process may give them (root may; an unprivileged process
// replacing another user's file makes it its own).
void WriteFileAtomic(const std::string &fileName, std::string_view content);

// Creates the file only when none of that name exists; answers false and
// leaves an existing file alone, also when another process created it a
// moment ago.
bool CreateFileAtomic(const std::string &fileName, std::string_view content);

} // namespace platform
