#pragma once

#include <string>

namespace model {
class TDeviceInputs;
} // namespace model

namespace veltoutils {

// The measurement inputs of one monitor with their limits, as support reads
// them: a title line, then per string number (zero excepted, in order of
// first appearance) six tables of the string's inputs by kind, each with its
// header line, its column line, its rows and an empty line. Plain text, ","
// between fields, nothing quoted, "." decimals.
//
// Keeps nothing between calls; one thread.
class TDeviceInputsToCSV {
public:
    std::string ToText(const std::string &title, const model::TDeviceInputs &inputs) const;
    // Writes the text to the file, replacing it; raises EInOutError when the
    // file cannot be written.
    void WriteHtml(const std::string &fileName, const std::string &title, const model::TDeviceInputs &inputs) const;
};

} // namespace veltoutils
