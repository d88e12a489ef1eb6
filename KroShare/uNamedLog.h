#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kroshare {

// Logs registered under a name, each with its own file and size limit: the
// importer's debug log and one log per import, the CSV importer's timing
// logs, later the export workers'. Every thread may register, write and
// unregister; each log's lines are appended whole under its own lock.

// Registers (or re-registers) the log `name` writing to `fileName`. At
// `sizeLimit` bytes the file rolls over once: it is renamed to
// "<fileName>.1" (replacing an older one) and a new file begins.
void RegisterNamedLog(const std::string &name, const std::string &fileName, std::uint64_t sizeLimit);
// Ends the log `name`; an unknown name is ignored.
void UnregisterNamedLog(const std::string &name);
// Appends one line with its time to the log `name`. A log that is not
// registered or a write that fails drops the line: logging never fails the
// work it describes.
void WriteNamedLog(const std::string &name, std::string_view line);

} // namespace kroshare
