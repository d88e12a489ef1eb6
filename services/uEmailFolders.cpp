#include "services/uEmailFolders.h"

#include "KroShare/uKroStrings.h"
#include "platform/uAtomicFile.h"

#include <array>
#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

using namespace kroshare;

namespace {

constexpr std::array<std::string_view, 4> ReservedFiles{"Email.ini", "Message.txt", "Headers.txt", "Responses.txt"};
// The random ending of platform::WriteFileAtomic's temporary files.
constexpr std::size_t TempEndingLength = 7;

bool IsDecimal(std::string_view text)
{
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

bool IsSessionLog(std::string_view name)
{
    constexpr std::string_view Prefix = "Session-", Suffix = ".log";
    return name.size() > Prefix.size() + Suffix.size() && SameText(name.substr(0, Prefix.size()), Prefix) &&
           SameText(name.substr(name.size() - Suffix.size()), Suffix) &&
           IsDecimal(name.substr(Prefix.size(), name.size() - Prefix.size() - Suffix.size()));
}

} // namespace

bool IsAttachmentFile(std::string_view name)
{
    if (name.empty() || IsHiddenName(name) || IsSessionLog(name))
        return false;
    for (const std::string_view reserved : ReservedFiles) {
        if (name == reserved)
            return false;
        if (name.size() == reserved.size() + TempEndingLength && name.starts_with(reserved) &&
            name[reserved.size()] == '.')
            return false;
    }
    return true;
}

bool IsEmailFolderName(std::string_view name)
{
    constexpr std::string_view Prefix = "Email";
    if (!name.starts_with(Prefix))
        return false;
    const std::string_view digits = name.substr(Prefix.size());
    if (!IsDecimal(digits) || (digits.size() > 1 && digits.front() == '0'))
        return false;
    int n = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    return error == std::errc() && n < 1024;
}

void MakePrivateFolder(const std::string &folder)
{
    std::filesystem::create_directories(folder);
    if (::chmod(folder.c_str(), 0700) != 0)
        throw std::filesystem::filesystem_error("Unable to make the folder private", folder,
                                                std::error_code(errno, std::generic_category()));
}

void SyncFolder(const std::string &folder)
{
    const int handle = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (handle < 0)
        return;
    ::fsync(handle);
    ::close(handle);
}

std::vector<std::string> ReadLinesFile(const std::string &fileName)
{
    std::ifstream file(fileName, std::ios::binary);
    std::vector<std::string> lines;
    if (!file)
        return lines;
    std::string line;
    while (std::getline(file, line)) {
        if (line.ends_with('\r'))
            line.pop_back();
        lines.push_back(std::move(line));
    }
    return lines;
}

void WriteLinesFile(const std::string &fileName, const std::vector<std::string> &lines)
{
    std::string content;
    for (const std::string &line : lines)
        content.append(line).append("\r\n");
    platform::WriteFileAtomic(fileName, content);
}
