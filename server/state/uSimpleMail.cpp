#include "server/state/uSimpleMail.h"

#include "KroShare/uKroClock.h"
#include "KroShare/uKroCodePage.h"
#include "KroShare/uKroExceptions.h"
#include "KroShare/uKroStrings.h"
#include "server/settings/uServerParameters.h"
#include "server/settings/uServerServices.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace server {

namespace {

std::string WithoutAngleBrackets(std::string text)
{
    std::erase_if(text, [](char c) { return c == '<' || c == '>'; });
    return text;
}

std::string ErrorText(const std::string &what, const std::string &name, int error)
{
    return what + " \"" + name + "\": " + std::strerror(error);
}

// A written file under a hidden name in the drop folder, which no drop
// prefix matches; removed when it goes, so only the linked names remain.
class TDropTempFile {
public:
    TDropTempFile(const std::string &folder, std::string_view content)
        : FName((std::filesystem::path(folder) / ".drop-XXXXXX").string())
    {
        const int handle = ::mkstemp(FName.data());
        if (handle < 0)
            throw EInOutError(ErrorText("Cannot create a drop file in", folder, errno));
        bool written = true;
        while (written && !content.empty()) {
            const ssize_t n = ::write(handle, content.data(), content.size());
            if (n < 0 && errno == EINTR)
                continue;
            written = n > 0;
            if (written)
                content.remove_prefix(static_cast<std::size_t>(n));
        }
        // Durable before it gets a name the dispatcher takes.
        written = written && ::fsync(handle) == 0;
        int error = errno;
        if (::close(handle) != 0 && written) {
            written = false;
            error = errno;
        }
        if (!written) {
            ::unlink(FName.c_str());
            throw EInOutError(ErrorText("Cannot write the drop file", FName, error));
        }
    }
    TDropTempFile(const TDropTempFile &) = delete;
    TDropTempFile &operator=(const TDropTempFile &) = delete;
    ~TDropTempFile() { ::unlink(FName.c_str()); }

    // Gives the file the name unless a file has it already (false).
    bool LinkTo(const std::string &name) const
    {
        if (::link(FName.c_str(), name.c_str()) == 0)
            return true;
        if (errno == EEXIST)
            return false;
        throw EInOutError(ErrorText("Cannot create the drop file", name, errno));
    }

private:
    std::string FName;
};

} // namespace

std::string TSimpleMail::FormatDropFile(const TSimpleMailParams &params)
{
    const std::string fromName = WithoutControlCharacters(params.FromName);
    std::string text;
    const auto line = [&text](std::string_view part) {
        text += part;
        text += "\r\n";
    };
    line("SiteID=" + std::to_string(params.SiteID));
    line(params.UserRequested ? "UserRequested=-1" : "UserRequested=0");
    line("Sitename=" + WithoutControlCharacters(params.Sitename));
    line("FromName=" + fromName);
    line("From=" + fromName + " <" + WithoutAngleBrackets(WithoutControlCharacters(params.From)) + ">");
    line("To=" + WithoutControlCharacters(params.Addresses));
    line("SMS=" + WithoutControlCharacters(params.SMSNumbers));
    line("Subject=" + WithoutControlCharacters(params.Subject));
    line("Attach=" + WithoutControlCharacters(params.FileNames));
    line("");

    // CR, LF and CR LF each end one body line; a break at the very end adds
    // no empty line.
    const std::string_view body = params.BodyText;
    std::size_t start = 0;
    while (start < body.size()) {
        const std::size_t end = body.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            line(body.substr(start));
            break;
        }
        line(body.substr(start, end - start));
        start = end + (body[end] == '\r' && end + 1 < body.size() && body[end + 1] == '\n' ? 2 : 1);
    }
    return text;
}

std::string TSimpleMail::SendAttachments(const std::string &dropFolder, const TSimpleMailParams &params,
                                         std::string_view prefix)
{
    std::error_code error;
    std::filesystem::create_directories(dropFolder, error);
    if (error)
        throw EInOutError("Cannot create the drop folder \"" + dropFolder + "\": " + error.message());

    const TDropTempFile temp(dropFolder, Utf8ToAnsi(FormatDropFile(params)));
    const std::string base = std::string(!prefix.empty()          ? prefix
                                         : params.UserRequested ? std::string_view("Notify")
                                                                : std::string_view("Alarm")) +
                             FormatDateTime("yyyymmddhhnnsszzz", Now());
    for (int suffix = 0;; ++suffix) {
        const std::string name =
            (std::filesystem::path(dropFolder) / (base + (suffix == 0 ? "" : "_" + std::to_string(suffix)) + ".txt"))
                .string();
        if (temp.LinkTo(name))
            return name;
    }
}

std::string TSimpleMail::SendAttachments(const TServerServices &services, const TSimpleMailParams &params,
                                         std::string_view prefix)
{
    return SendAttachments(services.Settings().Email.EmailDropFolder, params, prefix);
}

} // namespace server
