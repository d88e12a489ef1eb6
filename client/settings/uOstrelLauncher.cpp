#include "client/settings/uOstrelLauncher.h"

#include "KroShare/uKroExceptions.h"
#include "KroShare/uKroStrings.h"
#include "KroShare/uKroSystem.h"
#include "model/sites/uConnectionInfoComPort.h"
#include "model/sites/uConnectionInfoSocket.h"
#include "platform/uChildProcess.h"
#include "platform/uFileVersion.h"
#include "platform/uProgramFolder.h"

#include <algorithm>
#include <charconv>
#include <exception>
#include <system_error>

using namespace kroshare;
using namespace model;

namespace fs = std::filesystem;

namespace {

std::vector<long long> VersionParts(std::string_view text)
{
    std::vector<long long> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = std::min(text.find('.', start), text.size());
        const std::string_view part = text.substr(start, end - start);
        long long value = 0;
        const auto [next, error] = std::from_chars(part.data(), part.data() + part.size(), value);
        if (part.empty() || error != std::errc() || next != part.data() + part.size())
            throw EConvertError("'" + std::string(text) + "' is not a version number");
        parts.push_back(value);
        if (end == text.size())
            return parts;
        start = end + 1;
    }
}

// Every occurrence of `what`, in any case, replaced by `by`.
std::string ReplaceAnyCase(const std::string &text, std::string_view what, std::string_view by)
{
    const std::string lowerText = LowerCase(text);
    const std::string lowerWhat = LowerCase(what);
    std::string result;
    std::size_t from = 0;
    for (std::size_t at = lowerText.find(lowerWhat); at != std::string::npos;
         at = lowerText.find(lowerWhat, from)) {
        result.append(text, from, at - from).append(by);
        from = at + lowerWhat.size();
    }
    return result.append(text, from);
}

std::string WithoutQuotes(std::string text)
{
    std::erase(text, '"');
    return text;
}

} // namespace

int CompareVersions(std::string_view a, std::string_view b)
{
    const std::vector<long long> left = VersionParts(a);
    const std::vector<long long> right = VersionParts(b);
    for (std::size_t i = 0; i < left.size() && i < right.size(); ++i)
        if (left[i] != right[i])
            return left[i] < right[i] ? -1 : 1;
    return 0;
}

std::vector<fs::path> OstrelFolders()
{
    const std::string own = platform::ProgramFolder();
    return {fs::path(GetFolder(TFolderType::ProgramFiles)) / "Corvane" / "Ostrel",
            fs::path(ReplaceAnyCase(own, "Velto Client", "Ostrel")), fs::path(own),
            fs::path(OstrelDevelopmentFolder)};
}

std::vector<std::string> OstrelArguments(const TConnectionInfo &connection, const TOstrelCommand &command)
{
    std::vector<std::string> arguments;
    const auto add = [&](std::string option, const std::string &value) {
        arguments.push_back(WithoutQuotes(std::move(option)));
        arguments.push_back(WithoutQuotes(value));
    };
    const auto number = [](int value) { return std::to_string(value); };
    if (command.Debug)
        arguments.emplace_back("-admin");
    add("-l", "Velto");
    add("-mba", command.ModbusAddress.find("Master") != std::string::npos ? "247" : command.ModbusAddress);
    add("-ct", command.ConnectionType.find("Serial") != std::string::npos ? "0" : "1");
    if (const auto *socket = dynamic_cast<const TConnectionInfoSocket *>(&connection)) {
        add("-ip", socket->GetHost());
        add("-p", number(socket->GetPort()));
        add("-t", number(socket->GetTimeOut()));
        add("-cto", number(socket->GetConnectTimeOut()));
        add("-r", number(socket->GetRetries()));
    } else if (const auto *serial = dynamic_cast<const TConnectionInfoComPort *>(&connection)) {
        add("-c", number(serial->GetPort()));
        add("-p", number(serial->GetParity()));
        add("-t", number(serial->GetTimeOut()));
        add("-br", number(serial->GetBaudRate()));
        add("-sb", number(serial->GetStopBits()));
        add("-r", number(serial->GetRetries()));
    }
    add("-hndl", std::to_string(command.WindowHandle));
    add("-installer", command.Installer ? "True" : "False");
    return arguments;
}

TOstrelLauncher::TOstrelLauncher(std::vector<fs::path> folders) : FFolders(std::move(folders))
{
    FTimer.SetInterval(CheckInterval);
    FTimer.SetOnTimer([this](TVCTimer &) { CheckEnds(); });
    FTimer.SetEnabled(false);
}

bool TOstrelLauncher::Exists()
{
    FPath.clear();
    for (const fs::path &folder : FFolders) {
        const fs::path program = folder / OstrelFileName;
        std::error_code error;
        if (!fs::is_regular_file(program, error))
            continue;
        try {
            const std::string version = platform::GetExternalExeVersion(program.string());
            FPath = program;
            return CompareVersions(version, OstrelMinimumVersion) >= 0;
        } catch (const std::exception &) {
            return false;
        }
    }
    return false;
}

void TOstrelLauncher::Start(int systemId, const std::vector<std::string> &arguments, bool wasEnabled)
{
    TRunning running{systemId, wasEnabled, -1};
    std::vector<std::string> command{FPath.string()};
    command.insert(command.end(), arguments.begin(), arguments.end());
    try {
        running.Pid = platform::TChildProcess(command).Pid();
    } catch (const std::exception &) {
        // Ends at the next check, as a program that finished at once.
    }
    FRunning.push_back(running);
    FTimer.SetEnabled(true);
}

bool TOstrelLauncher::Active(int systemId) const
{
    return std::ranges::any_of(FRunning, [systemId](const TRunning &running) { return running.SystemId == systemId; });
}

void TOstrelLauncher::CheckEnds()
{
    std::vector<TRunning> ended;
    std::erase_if(FRunning, [&](const TRunning &running) {
        if (running.Pid != -1 && !platform::CheckChildEnd(running.Pid))
            return false;
        ended.push_back(running);
        return true;
    });
    if (FRunning.empty())
        FTimer.SetEnabled(false);
    // The handler may start another program: the list is settled first.
    for (const TRunning &running : ended)
        if (FEndHandler)
            FEndHandler(running.SystemId, running.WasEnabled);
}
