#pragma once

#include <string>
#include <vector>

namespace reports {

// Writes the lines to the file, each ended by CR LF, as they are (UTF-8, no
// byte-order mark), replacing the file. When that fails raises EInOutError
// "Unable to save file <name> ." with the cause on the next line. Every
// report program that writes a CSV or raw-data file saves it through here.
void SaveReportLines(const std::vector<std::string> &lines, const std::string &fileName);

} // namespace reports
