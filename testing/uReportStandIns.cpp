#include "testing/uReportStandIns.h"

#include <fstream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace standins {

namespace {

std::string Body(TStandInAction action)
{
    switch (action) {
    case TStandInAction::RecordArguments:
        return "{ for a in \"$0\" \"$@\"; do printf '%s\\n' \"$a\"; done\n"
               "  cut -d' ' -f19 /proc/$$/stat; } > \"$dir/run_$2.args.part\"\n"
               "mv \"$dir/run_$2.args.part\" \"$dir/run_$2.args\"\n";
    case TStandInAction::WriteReport:
        return "out=\"$(dirname \"$1\")/Out_$2.pdf\"\n"
               "printf '%%PDF-1.4\\n' > \"$out\"\n"
               "printf '%s\\n' \"$out\" > \"$dir/run_$2.out\"\n";
    case TStandInAction::SleepWithChild:
        return "sleep 600 &\n"
               "printf '%s\\n' $! > \"$dir/run_$2.child\"\n"
               "wait\n";
    case TStandInAction::ExitWithoutOutcome:
    case TStandInAction::NotAProgram:
        break;
    }
    return "exit 0\n";
}

} // namespace

fs::path Write(const fs::path &folder, const std::string &name, TStandInAction action)
{
    const fs::path program = folder / name;
    {
        std::ofstream file(program, std::ios::trunc);
        if (action == TStandInAction::NotAProgram)
            file << "#!/nonexistent/interpreter\n";
        else
            file << "#!/bin/sh\n"
                 << "dir=\"$(dirname \"$0\")\"\n"
                 << "printf '%s\\n' $$ > \"$dir/run_$2.pid\"\n"
                 << Body(action);
    }
    fs::permissions(program, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec);
    return program;
}

std::optional<std::vector<std::string>> WaitForLines(const fs::path &folder, int item, const std::string &kind,
                                                     std::chrono::milliseconds limit)
{
    const fs::path file = folder / ("run_" + std::to_string(item) + "." + kind);
    const auto deadline = std::chrono::steady_clock::now() + limit;
    do {
        std::ifstream in(file);
        std::stringstream text;
        text << in.rdbuf();
        const std::string content = text.str();
        if (!content.empty() && content.back() == '\n') {
            std::vector<std::string> lines;
            std::istringstream split(content);
            for (std::string line; std::getline(split, line);)
                lines.push_back(line);
            return lines;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } while (std::chrono::steady_clock::now() < deadline);
    return std::nullopt;
}

bool ProcessGone(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return true;
    const auto close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
}

bool WaitUntilGone(pid_t pid, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!ProcessGone(pid)) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

} // namespace standins
