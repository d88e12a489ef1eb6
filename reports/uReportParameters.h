#pragma once

#include "KroShare/uKroDateTime.h"

#include <string>
#include <string_view>

namespace kroshare {
class TIniFile;
} // namespace kroshare

using namespace kroshare;

namespace reports {

// Section "Report" of a report program's parameter file, as the report
// server or the client wrote it.
struct TReportParameters {
    TDateTime Start;
    TDateTime End;
    int R3300ID = 0;
    bool AutoShow = false;
    std::string Format = "pdf";
    std::string TestNote;
};

// Reads section "Report"; `now` stands for a missing or empty "End" and
// `format` for a missing "Format". A missing or unreadable "Start", or an
// unreadable "End", raises EConvertError. Any thread.
TReportParameters ReadReportParameters(const TIniFile &parameters, TDateTime now, std::string_view format = "pdf");

// A parameter file's date and time, "dd/mm/yyyy hh:nn:ss" or the date alone
// (midnight); day and month may have one digit, the seconds may be left out.
// Anything else, a date that does not exist included, raises EConvertError.
TDateTime ParameterDateTime(std::string_view text);

// Strict boolean text of the settings: "TRUE" or "FALSE" in any case, or an
// integer (true when not 0); anything else raises EConvertError.
bool StrictBoolFromString(std::string_view text);

// The text with each of \ / : * ? " < > | replaced by a blank, so that it
// names a file in one folder and never another folder.
std::string FileNamePart(std::string_view text);

} // namespace reports
