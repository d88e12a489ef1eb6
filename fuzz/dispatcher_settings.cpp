// The e-mail dispatcher's settings: the first line as a time of day and as a
// folder value, the rest as CvEmailDispatcher.ini read whole, with its error
// list written to IniErrors.txt. Slashes of the file become "_", so that no
// input names a folder outside the scratch folder.

#include "services/uEmailConfiguration.h"
#include "fuzz/FuzzSupport.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

bool Inside(const std::string &folder, const std::string &base)
{
    return folder.starts_with(base + "/");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char *>(data), size);
    const std::size_t end = input.find('\n');
    const std::string line(input.substr(0, end));
    std::string settings(end == std::string_view::npos ? std::string_view() : input.substr(end + 1));
    std::replace_if(settings.begin(), settings.end(), [](char c) { return c == '/' || c == '\\'; }, '_');

    if (const auto time = TEmailConfiguration::ParseTime(line, TTimeFormats()))
        Require(time->Value >= 0.0 && time->Value < 1.0, "a time of day lies within the day");
    const std::string folder = TEmailConfiguration::FolderPath("/base", line);
    Require(folder.find('\\') == std::string::npos, "a folder holds no backslash");

    const TFuzzFolder scratch;
    const std::string base = scratch.File("home");
    std::filesystem::create_directory(base);
    scratch.Write("home/CvEmailDispatcher.ini", settings);
    TEmailConfiguration configuration(base);
    configuration.ReadConfiguration();

    Require(configuration.Port >= 1 && configuration.Port <= 65535, "the port is a port");
    Require(configuration.NotificationsExpiry >= 1 && configuration.HeartbeatExpiry >= 1 &&
                configuration.ReportsExpiry >= 1 && configuration.ExportExpiry >= 1,
            "an expiry lies ahead");
    for (const std::string *path :
         {&configuration.AlarmsDrop, &configuration.ImmediateDrop, &configuration.ExportsDrop,
          &configuration.DirectExportsDrop, &configuration.DirectExportsZip, &configuration.ReportsDrop,
          &configuration.Summaries, &configuration.Trash, &configuration.Error, &configuration.Temp,
          &configuration.Log, &configuration.Interval, &configuration.EmailTest, &configuration.EmailTestResult})
        Require(Inside(*path, base), "a relative folder lies in the base folder");
    const bool listed = std::filesystem::exists(base + "/IniErrors.txt");
    Require(listed == !configuration.Errors().empty(), "IniErrors.txt exists exactly while there are errors");
    // A short password may be part of any text.
    if (configuration.Password.size() >= 8)
        for (const std::string &error : configuration.Errors())
            Require(error.find(configuration.Password) == std::string::npos, "no error names the password");
    return 0;
}
