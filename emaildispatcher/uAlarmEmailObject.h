#pragma once

#include "emaildispatcher/uEmailDispatcherNamespace.h"
#include "KroShare/uKroExceptions.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace emaildispatcher {

// A drop file larger than this is not read (it stays where it is).
inline constexpr std::size_t MaxAlarmFileSize = 1024 * 1024;

// One alarm or notification drop file of the monitoring server: header lines
// "key=value" up to the first empty line, then the body. The file is
// Windows-1252; every text here is UTF-8.
//
// Not thread-safe; one thread uses an object.
class TAlarmEmailObject {
public:
    // False when the file does not exist; otherwise reads it and answers
    // true. Raises EInOutError when it cannot be read or is larger than
    // MaxAlarmFileSize.
    bool LoadEmailFromAlarmFile(const std::string &path);
    // The same from the file's bytes.
    void LoadFromText(std::string_view ansi);

    // The file's bytes with the To and SMS lines holding only the given
    // recipients and numbers, everything else as it was: what is still owed
    // of the drop file. A file without an Attach line gets one before its
    // content, which so stays as it was read.
    std::string TextOwing(const std::vector<std::string> &addresses, const std::vector<std::string> &numbers) const;

    // Keys of the header, letter case ignored; the first line of a key counts.
    std::string Subject;
    // From SiteID; 0 when it is no number.
    int R3300ID = 0;
    std::vector<std::string> Addresses;
    std::vector<std::string> SMSNumbers;
    // From the character after the header line's "Attach=" to the end of the
    // file: the rest of that line, the empty line, then the body. Without an
    // Attach line, the text from its seventh character on.
    std::vector<std::string> Content;

private:
    // The file as read.
    std::string FText;
};

} // namespace emaildispatcher
