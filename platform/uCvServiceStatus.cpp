#include "platform/uCvServiceStatus.h"

#include "platform/uChildProcess.h"
#include "platform/uPlatformError.h"
#include "platform/uSystemInformation.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <utility>
#include <vector>

namespace platform {

namespace {

// More than `systemctl show` prints for three properties, or a refusal; the
// rest is dropped.
constexpr std::size_t MaxShowOutput = 64 * 1024;
// More than the unit lists of a busy machine.
constexpr std::size_t MaxListOutput = 4 * 1024 * 1024;

bool SameTextIgnoringCase(std::string_view a, std::string_view b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](unsigned char x, unsigned char y) {
        return std::toupper(x) == std::toupper(y);
    });
}

struct TRunOutput {
    std::string Text;
    TChildEnd End;
};

// Runs `argv` without a shell, the chosen stream piped to us and the other
// discarded; none when it cannot be started (`why` then says so).
std::optional<TRunOutput> RunChild(const std::vector<std::string> &argv, bool errorStream, std::size_t limit,
                              std::string *why = nullptr)
{
    std::optional<TChildProcess> child;
    try {
        child.emplace(argv, errorStream ? TChildOptions{.Output = TChildStream::Discard, .Error = TChildStream::Pipe}
                                        : TChildOptions{.Output = TChildStream::Pipe, .Error = TChildStream::Discard});
    } catch (const EPlatformError &e) {
        if (why)
            *why = e.what();
        return std::nullopt;
    }
    TRunOutput result;
    std::array<char, 4096> buffer;
    for (;;) {
        const ssize_t got = read(child->OutputPipe(), buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        result.Text.append(buffer.data(), std::min(static_cast<std::size_t>(got), limit - result.Text.size()));
        if (result.Text.size() == limit)
            break;
    }
    // A program that has more to say ends by writing into the closed pipe.
    child->ClosePipe();
    result.End = child->WaitForEnd();
    return result;
}

// Its stdout when it could be run and exited with status 0.
std::optional<std::string> RunForOutput(const std::vector<std::string> &argv, std::size_t limit = MaxShowOutput)
{
    std::optional<TRunOutput> run = RunChild(argv, false, limit);
    if (!run || run->End != TChildEnd{false, 0})
        return std::nullopt;
    return std::move(run->Text);
}

// The blank-separated words of each line of a listing.
std::vector<std::vector<std::string>> Words(std::string_view text)
{
    std::vector<std::vector<std::string>> lines;
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        std::vector<std::string> words;
        for (auto start = line.find_first_not_of(" \t\r"); start != std::string_view::npos;
             start = line.find_first_not_of(" \t\r")) {
            line.remove_prefix(start);
            const auto stop = std::min(line.find_first_of(" \t\r"), line.size());
            words.emplace_back(line.substr(0, stop));
            line.remove_prefix(stop);
        }
        if (!words.empty())
            lines.push_back(std::move(words));
    }
    return lines;
}

} // namespace

bool IsThisMachine(const std::string &machine)
{
    return machine.empty() || SameTextIgnoringCase(machine, GetComputerNetName());
}

TUnitState ParseUnitProperties(std::string_view showOutput)
{
    TUnitState state;
    while (!showOutput.empty()) {
        const auto end = showOutput.find('\n');
        std::string_view line = showOutput.substr(0, end);
        showOutput = end == std::string_view::npos ? std::string_view() : showOutput.substr(end + 1);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        const auto equals = line.find('=');
        if (equals == std::string_view::npos)
            continue;
        const std::string_view key = line.substr(0, equals);
        const std::string_view value = line.substr(equals + 1);
        if (key == "LoadState")
            state.LoadState = value;
        else if (key == "ActiveState")
            state.ActiveState = value;
        else if (key == "FreezerState")
            state.FreezerState = value;
    }
    return state;
}

TSystemctlServiceControl::TSystemctlServiceControl(std::string program) : FProgram(std::move(program)) {}

std::optional<TUnitState> TSystemctlServiceControl::QueryUnit(const std::string &unit)
{
    // "--" keeps a name that begins with "-" from being read as an option.
    const auto output = RunForOutput({FProgram, "show", "--property=LoadState,ActiveState,FreezerState", "--", unit});
    if (!output)
        return std::nullopt;
    return ParseUnitProperties(*output);
}

TServiceCommandResult TSystemctlServiceControl::ListUnits(std::vector<std::string> &units)
{
    // The units in memory, then the unit files: a unit that is installed but
    // neither enabled nor wanted by another is not loaded until asked for.
    const std::vector<std::string> listUnits = {"list-units", "--type=service", "--all", "--no-legend",
                                                "--plain",    "--full",         "--no-pager"};
    const std::vector<std::string> listFiles = {"list-unit-files", "--type=service", "--no-legend", "--full",
                                                "--no-pager"};
    const auto output = [this](std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), FProgram);
        return RunForOutput(arguments, MaxListOutput);
    };
    // Asked again for its words on why it failed.
    const auto why = [this](const std::vector<std::string> &arguments) {
        TServiceCommandResult failed = Run(arguments);
        return failed.Done ? TServiceCommandResult::Refused("The service manager did not list its units") : failed;
    };
    const std::optional<std::string> loaded = output(listUnits);
    if (!loaded)
        return why(listUnits);
    const std::optional<std::string> files = output(listFiles);
    if (!files)
        return why(listFiles);
    // Lines "name load active sub description..." and "name state preset".
    std::vector<std::string> found;
    const auto add = [&found](std::string &unit) {
        if (std::find(found.begin(), found.end(), unit) == found.end())
            found.push_back(std::move(unit));
    };
    for (std::vector<std::string> &line : Words(*loaded))
        if (line.size() > 1 && line[1] == "loaded")
            add(line[0]);
    for (std::vector<std::string> &line : Words(*files))
        if (line.size() > 1 && line[1] != "masked")
            add(line[0]);
    units.insert(units.end(), found.begin(), found.end());
    return {};
}

TServiceCommandResult TSystemctlServiceControl::Run(std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), FProgram);
    std::string why;
    const std::optional<TRunOutput> run = RunChild(arguments, true, MaxShowOutput, &why);
    if (!run)
        return TServiceCommandResult::Refused(why);
    if (run->End == TChildEnd{false, 0})
        return {};
    std::string refusal = run->Text;
    while (!refusal.empty() && std::isspace(static_cast<unsigned char>(refusal.back())))
        refusal.pop_back();
    if (refusal.empty())
        refusal = run->End.Signalled ? FProgram + " ended by signal " + std::to_string(run->End.Code)
                                     : FProgram + " failed with exit code " + std::to_string(run->End.Code);
    return TServiceCommandResult::Refused(std::move(refusal));
}

// "--" keeps a name that begins with "-" from being read as an option.
TServiceCommandResult TSystemctlServiceControl::Start(const std::string &unit)
{
    return Run({"start", "--no-block", "--", unit});
}

TServiceCommandResult TSystemctlServiceControl::Stop(const std::string &unit)
{
    return Run({"stop", "--no-block", "--", unit});
}

TServiceCommandResult TSystemctlServiceControl::Enable(const std::string &unit)
{
    return Run({"enable", "--", unit});
}

TServiceCommandResult TSystemctlServiceControl::Disable(const std::string &unit)
{
    return Run({"disable", "--", unit});
}

TServiceCommandResult TSystemctlServiceControl::DaemonReload()
{
    return Run({"daemon-reload"});
}

std::int32_t ServiceGetStatus(const std::string &machine, const std::string &service, TServiceControl &control)
{
    if (!IsThisMachine(machine))
        return 0;
    const std::optional<TUnitState> unit = control.QueryUnit(service);
    if (!unit)
        return 0;
    if (unit->LoadState == "not-found")
        return ServiceDoesNotExist;
    if (unit->LoadState.empty())
        return 0;
    // A frozen unit stays active: the freezer state tells its pause.
    static constexpr std::pair<std::string_view, std::int32_t> pauses[] = {
        {"thawing", 5}, {"freezing", 6}, {"frozen", 7}};
    const auto paused = std::find_if(std::begin(pauses), std::end(pauses),
                                     [&unit](const auto &entry) { return entry.first == unit->FreezerState; });
    if (paused != std::end(pauses))
        return paused->second;
    static constexpr std::pair<std::string_view, std::int32_t> states[] = {
        {"active", 4}, {"reloading", 4}, {"inactive", 1}, {"failed", 1}, {"activating", 2}, {"deactivating", 3}};
    const auto found = std::find_if(std::begin(states), std::end(states),
                                    [&unit](const auto &entry) { return entry.first == unit->ActiveState; });
    return found == std::end(states) ? 0 : found->second;
}

std::int32_t ServiceGetStatus(const std::string &machine, const std::string &service)
{
    TSystemctlServiceControl control;
    return ServiceGetStatus(machine, service, control);
}

std::int32_t GetServiceStatus(const std::string &machine, const std::string &service, TServiceControl &control)
{
    const std::int32_t state = ServiceGetStatus(machine, service, control);
    return state >= 1 && state <= 7 ? state : ServiceStopped;
}

std::int32_t GetServiceStatus(const std::string &machine, const std::string &service)
{
    TSystemctlServiceControl control;
    return GetServiceStatus(machine, service, control);
}

bool ServiceStatusIsRunning(std::int32_t state)
{
    return state == ServiceRunning;
}

std::string ServiceStatusToString(std::int32_t state)
{
    static constexpr std::string_view names[] = {"Stopped", "Starting...",   "Stopping...", "Running",
                                                 "Continuing...", "Pausing", "Paused"};
    return state >= 1 && state <= 7 ? std::string(names[state - 1]) : std::string();
}

} // namespace platform
