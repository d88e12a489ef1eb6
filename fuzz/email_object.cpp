// The e-mail object file (Email.ini and the dispatcher's failure files) as
// the input: every field loads with its default where the file fails it.
// What a load gives, a save writes and a fresh object reads back: integers,
// flags, the queue time and the server settings (which go with a server
// name) exactly on the first trip, everything on the second, once line
// breaks, blanks and dates have taken the file's forms.

#include "KroShare/uEmailObject.h"
#include "KroShare/uIniFile.h"
#include "fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>

using namespace kroshare;

namespace {

auto Numbers(const TEmailObject &e)
{
    return std::tie(e.Id, e.Timestamp, e.R3300ID, e.RetryInterval, e.RetriesMax, e.RaiseVeltoAlarm, e.Retries,
                    e.Priority, e.Delete, e.LogSocket, e.IsTest, e.TestId);
}

// Written only with a server name.
auto ServerSettings(const TEmailObject &e)
{
    return std::tie(e.SMTPHost, e.SMTPPort, e.SMTPTLS, e.SMTPSSL);
}

auto Texts(const TEmailObject &e)
{
    return std::tie(e.Subject, e.SenderAddress, e.SenderDescription, e.Addresses, e.Attachments, e.Status,
                    e.LastError, e.SMTPUsername, e.SMTPPassword);
}

auto Dates(const TEmailObject &e)
{
    return std::tie(e.LastRetry, e.Expiry, e.Schedule, e.WindowStart, e.WindowEnd);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const TFuzzFolder folder;
    const std::string input =
        folder.Write("Email.ini", std::string_view(reinterpret_cast<const char *>(data), size));

    TEmailObject loaded;
    try {
        Require(loaded.LoadFromDisk(input), "an existing file loads");
    } catch (const EIniFileException &) {
        // Larger than an INI file may be.
        return 0;
    }
    Require(loaded.Attachments.size() <= 256, "at most 256 attachments are read");
    Require(loaded.HasSMTPUser() == !loaded.SMTPUsername.empty(), "the SMTP flags follow the fields");

    loaded.SaveToDisk(folder.File("first.ini"));
    TEmailObject first;
    Require(first.LoadFromDisk(folder.File("first.ini")), "a saved file loads");
    Require(Numbers(first) == Numbers(loaded), "integers, flags and the queue time read back as saved");
    Require(first.Attachments.size() == loaded.Attachments.size(), "every attachment reads back");
    Require(!loaded.HasSMTPServer() || std::tie(first.SMTPPort, first.SMTPTLS, first.SMTPSSL) ==
                                           std::tie(loaded.SMTPPort, loaded.SMTPTLS, loaded.SMTPSSL),
            "the server settings read back with a server name");

    first.SaveToDisk(folder.File("second.ini"));
    TEmailObject second;
    Require(second.LoadFromDisk(folder.File("second.ini")), "a saved file loads");
    Require(Numbers(second) == Numbers(first), "integers and flags stay as saved");
    Require(Texts(second) == Texts(first), "texts and credentials stay as saved");
    Require(ServerSettings(second) == ServerSettings(first), "the server settings stay as saved");
    Require(Dates(second) == Dates(first), "dates stay as saved");
    return 0;
}
