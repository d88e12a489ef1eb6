#include "tools/veltoutils/uSiteFinderModule.h"

#include <array>
#include <utility>

namespace veltoutils {

TSiteFinderModule::TSiteFinderModule(const TModuleContext &context, TSiteFinderOptions options)
    : TVeltoUtilsModule(context), FOptions(std::move(options))
{
}

void TSiteFinderModule::ListParams(std::vector<std::string> &lines)
{
    lines.emplace_back("-Scan (Search for Tarviks on the installed network adaptors)");
}

bool TSiteFinderModule::ValidateParams(std::vector<std::string> &errors)
{
    if (!ParamExists("Scan")) {
        errors.emplace_back("Nothing to do. No task was specified");
        return false;
    }
    errors.emplace_back();
    return true;
}

std::string TSiteFinderModule::DecodeData(int index, const std::string &line)
{
    static const std::array<std::pair<const char *, const char *>, 4> errors = {{
        {".Error1", "Connection Error"},
        {".Error2", "Timed Out"},
        {".Error3", "Invalid Data"},
        {".Error4", "Outside Subnet"},
    }};
    const std::size_t separator = line.find('=');
    const std::string name = separator == std::string::npos ? std::string() : line.substr(0, separator);
    const std::string address = separator == std::string::npos ? line : line.substr(separator + 1);
    const std::string number = "[" + std::to_string(index) + "]";
    for (const auto &[marker, text] : errors)
        if (name == marker)
            return number + address + "=/!\\" + text;
    return number + address + "=" + name;
}

void TSiteFinderModule::Execute(std::vector<std::string> &)
{
    Console() << "Searching for sites..." << std::endl;
    TSiteFinder finder(FOptions);
    std::vector<std::string> lines;
    finder.FindSites(lines);
    for (std::size_t i = 0; i < lines.size(); ++i)
        Console() << DecodeData(static_cast<int>(i), lines[i]) << "\n";
    Console() << "Found: " << lines.size() << " sites" << std::endl;
}

} // namespace veltoutils
