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

// More than `systemctl show` prints for two properties; the rest is dropped.
constexpr std::size_t MaxShowOutput = 64 * 1024;

bool SameTextIgnoringCase(std::string_view a, std::string_view b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](unsigned char x, unsigned char y) {
        return std::toupper(x) == std::toupper(y);
    });
}

// Runs `argv` without a shell, stderr discarded; its stdout when it could be
// run and exited with status 0.
std::optional<std::string> RunForOutput(const std::vector<std::string> &argv)
{
    std::optional<TChildProcess> child;
    try {
        child.emplace(argv, TChildOptions{.Output = TChildStream::Pipe, .Error = TChildStream::Discard});
    } catch (const EPlatformError &) {
        return std::nullopt;
    }
    std::string output;
    std::array<char, 4096> buffer;
    for (;;) {
        const ssize_t got = read(child->OutputPipe(), buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        output.append(buffer.data(), std::min(static_cast<std::size_t>(got), MaxShowOutput - output.size()));
        if (output.size() == MaxShowOutput)
            break;
    }
    // A program that has more to say ends by writing into the closed pipe.
    child->ClosePipe();
    if (child->WaitForEnd() != TChildEnd{false, 0})
        return std::nullopt;
    return output;
}

bool IsThisMachine(const std::string &machine)
{
    return machine.empty() || SameTextIgnoringCase(machine, GetComputerNetName());
}

} // namespace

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
    }
    return state;
}

TSystemctlServiceControl::TSystemctlServiceControl(std::string program) : FProgram(std::move(program)) {}

std::optional<TUnitState> TSystemctlServiceControl::QueryUnit(const std::string &unit)
{
    // "--" keeps a name that begins with "-" from being read as an option.
    const auto output = RunForOutput({FProgram, "show", "--property=LoadState,ActiveState", "--", unit});
    if (!output)
        return std::nullopt;
    return ParseUnitProperties(*output);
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
