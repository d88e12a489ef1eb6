/*
 * Writes the lines in binary mode, so that CR LF reaches the file unchanged on any platform, and
 * turns a failure into EInOutError.
 */
#include "reports/uSaveReportLines.h"

#include "KroShare/uKroExceptions.h"

#include <cerrno>
#include <cstring>
#include <fstream>

using namespace kroshare;

namespace reports {

void SaveReportLines(const std::vector<std::string> &lines, const std::string &fileName)
{
    const auto fail = [&](const char *doing) {
        throw EInOutError("Unable to save file " + fileName + " .\n" + doing + " \"" + fileName + "\". " +
                          std::strerror(errno));
    };
    std::ofstream file(fileName, std::ios::binary | std::ios::trunc);
    if (!file)
        fail("Cannot create file");
    for (const std::string &line : lines)
        file << line << "\r\n";
    // Closing flushes what is still buffered, so an error such as a full disk may show only in the
    // test after it.
    file.close();
    if (!file)
        fail("Cannot write file");
}

} // namespace reports
