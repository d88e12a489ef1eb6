#include "adminutility/uCvSystemInformation.h"

#include "adminutility/uVeltoAdminUtils.h"
#include "services/uLocaleDateText.h"
#include "KroShare/uKroExceptions.h"
#include "platform/uCvServiceStatus.h"
#include "platform/uShellFolders.h"
#include "platform/uSystemInformation.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sys/stat.h>
#include <utility>

using namespace kroshare;

namespace fs = std::filesystem;

namespace adminutility {

namespace {

constexpr std::size_t LabelWidth = 27;

void SaveLines(const std::vector<std::string> &lines, const std::string &file)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    for (const std::string &line : lines)
        out << line << '\n';
    out.close();
    if (!out)
        throw EInOutError("Unable to write to " + file);
}

std::string Labelled(std::string label, const std::string &value)
{
    label.resize(std::max(label.size(), LabelWidth), ' ');
    return label + ": " + value;
}

std::string TrueFalse(bool value)
{
    return value ? "True" : "False";
}

std::string Quoted(const std::string &text)
{
    return "\"" + text + "\"";
}

// The state texts of the service list, 1 to 7; empty for any other state.
std::string StateText(std::int32_t state)
{
    static constexpr const char *Texts[] = {"Stopped",          "Start Pending", "Stop Pending", "Running",
                                            "Continue Pending", "Pause Pending", "Pause"};
    return state >= 1 && state <= 7 ? Texts[state - 1] : "";
}

} // namespace

std::string ShortDateLongTime(std::time_t time)
{
    std::tm parts{};
    localtime_r(&time, &parts);
    return services::LocaleDateText(parts, true);
}

TCvSystemInformation::TCvSystemInformation(platform::TServiceControl &services) : FServices(services) {}

void TCvSystemInformation::DumpNetworkInformation(const std::string &file) const
{
    std::vector<tNetworkInterface> interfaces;
    GetNetworkInterfaces(interfaces);
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < interfaces.size(); ++i) {
        const tNetworkInterface &net = interfaces[i];
        lines.emplace_back();
        lines.push_back(Labelled("#", std::to_string(i)));
        lines.push_back(Labelled("Name", net.ComputerName));
        lines.push_back(Labelled("IP-Address", net.AddrIP));
        lines.push_back(Labelled("Subnet mask", net.SubnetMask));
        lines.push_back(Labelled("Net address", net.AddrNet));
        lines.push_back(Labelled("Limited broadcast address", net.AddrLimitedBroadcast));
        lines.push_back(Labelled("Directed Broadcast address", net.AddrDirectedBroadcast));
        lines.push_back(Labelled("Interface up", TrueFalse(net.IsInterfaceUp)));
        lines.push_back(Labelled("Broadcast supported", TrueFalse(net.BroadcastSupport)));
        lines.push_back(Labelled("Loopback interface", TrueFalse(net.IsLoopback)));
        lines.emplace_back();
    }
    SaveLines(lines, file);
}

void TCvSystemInformation::DumpProcessInformation(const std::string &file) const
{
    std::vector<std::string> lines;
    for (const platform::TProcessEntry &process : platform::ListProcesses())
        lines.push_back(process.Path);
    SaveLines(lines, file);
}

bool TCvSystemInformation::GetServiceInformation(std::vector<std::string> &lines) const
{
    std::vector<std::string> units;
    if (!FServices.ListUnits(units).Done)
        return false;
    for (const std::string &unit : units) {
        std::string name = unit;
        if (name.ends_with(".service"))
            name.resize(name.size() - 8);
        const std::int32_t state = platform::ServiceGetStatus("", unit, FServices);
        lines.push_back(Quoted(name) + "," + Quoted(unit) + "," + Quoted(StateText(state)));
    }
    return true;
}

void TCvSystemInformation::DumpServiceInformation(const std::string &file) const
{
    std::vector<std::string> lines{"\"ServiceName\",\"DisplayName\",\"State\""};
    GetServiceInformation(lines);
    SaveLines(lines, file);
}

void TCvSystemInformation::DumpTaskInformation(const std::string &file) const
{
    SaveLines({}, file);
}

void TCvSystemInformation::DumpFolderInformation(const std::string &file) const
{
    std::error_code ec;
    const std::string current = fs::current_path(ec).string();
    // The special folders of the old layout; those with no counterpart here stay empty.
    const std::pair<const char *, std::string> folders[] = {
        {"CommonFiles:", ""},
        {"CurrentFolder:", current},
        {"ProgramFiles:", platform::ProgramFilesFolder()},
        {"WindowsFolder:", ""},
        {"SystemFolder:", ""},
        {"TempFolder:", platform::TempFolder()},
        {"DesktopFolder:", ""},
        {"ProgramsFolder:", ""},
        {"PersonalFolder:", platform::DocumentsFolder()},
        {"FavoritesFolder:", ""},
        {"StartupFolder:", ""},
        {"RecentFilesFolder:", ""},
        {"SendToFolder:", ""},
        {"StartMenuFolder:", ""},
        {"DesktopDirectory:", ""},
        {"NethoodFolder:", ""},
        {"FontsFolder:", ""},
        {"TempFolder:", ""},
        {"CommonStartmenuFolder:", ""},
        {"CommonProgramsFolder:", ""},
        {"CommonStartupFolder:", ""},
        {"CommonDesktopDirectory:", ""},
        {"AppdataFolder:", platform::RoamingAppDataFolder()},
        {"PrintHoodFolder:", ""},
        {"CommonFavoritesFolder:", ""},
        {"InternetCacheFolder:", ""},
        {"CookiesFolder:", ""},
        {"HistoryFolder:", ""},
    };
    std::vector<std::string> lines;
    for (const auto &[label, path] : folders)
        lines.push_back(path.empty() ? std::string(label) : std::string(label) + " " + path);
    SaveLines(lines, file);
}

int TCvSystemInformation::ListFiles(const std::string &folder, const std::string &mask, std::time_t threshold,
                                    std::vector<TListedFile> &list, bool recursive)
{
    int count = 0;
    const std::vector<fs::directory_entry> entries = SortedFolderEntries(folder);
    for (const fs::directory_entry &entry : entries) {
        struct stat status {};
        const std::string path = entry.path().string();
        if (stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode) ||
            !FileMaskMatches(mask, entry.path().filename().string()) || status.st_mtime <= threshold)
            continue;
        list.push_back({path, static_cast<std::uint64_t>(status.st_size), status.st_mtime});
        ++count;
    }
    if (recursive)
        for (const fs::directory_entry &entry : entries) {
            std::error_code ec;
            if (entry.is_directory(ec) && !entry.is_symlink(ec))
                count += ListFiles(entry.path().string() + "/", mask, 0, list, true);
        }
    return count;
}

void TCvSystemInformation::DumpFileSystem(const std::string &root, const std::string &file) const
{
    std::vector<TListedFile> files;
    ListFiles(root.ends_with('/') ? root : root + "/", "*.*", 0, files, true);
    std::vector<std::string> lines;
    lines.reserve(files.size());
    for (const TListedFile &listed : files)
        lines.push_back(Quoted(listed.Filename) + "," + Quoted(std::to_string(listed.Filesize)) + "," +
                        Quoted(ShortDateLongTime(listed.Filemodified)));
    SaveLines(lines, file);
}

void TCvSystemInformation::CopyRecentFiles(const std::string &source, const std::string &target,
                                           std::time_t threshold) const
{
    std::vector<TListedFile> files;
    ListFiles(source.ends_with('/') ? source : source + "/", "*.*", threshold, files, false);
    for (const TListedFile &listed : files) {
        std::error_code ec;
        fs::copy_file(listed.Filename, fs::path(target) / fs::path(listed.Filename).filename(),
                      fs::copy_options::skip_existing, ec);
    }
}

} // namespace adminutility
