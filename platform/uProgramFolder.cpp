#include "platform/uProgramFolder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace platform {

namespace fs = std::filesystem;

std::string ProgramPath()
{
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.string();
}

std::string ProgramName()
{
    return fs::path(ProgramPath()).stem().string();
}

std::string ProgramFolder()
{
    std::string folder;
    if (const char *home = std::getenv("VELTO_HOME"); home && *home)
        folder = home;
    else
        folder = fs::path(ProgramPath()).parent_path().string();
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

std::vector<std::string> CommandLineArguments()
{
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    const std::string all{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::vector<std::string> args;
    std::string::size_type start = 0;
    while (start < all.size()) {
        const auto end = all.find('\0', start);
        args.push_back(all.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    if (!args.empty())
        args.erase(args.begin());
    return args;
}

} // namespace platform
