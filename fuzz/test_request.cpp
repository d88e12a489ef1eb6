// The test request file Test<n>.ini as the input: a load either raises a
// clear error or gives a request that a save writes and a fresh object reads
// back: id, port and flags exactly on the first trip, everything on the
// second, once blanks and line breaks of plain values have taken the file's
// forms.

#include "services/uTestEmailObject.h"
#include "KroShare/uIniFile.h"
#include "fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>

using namespace kroshare;

namespace {

constexpr std::string_view Key = "hv5nq8zr2tw7mk4px9bl3cy";

auto Numbers(const TTestEmailObject &r)
{
    return std::tie(r.Id, r.SMTPPort, r.SMTPTLS, r.SMTPSSL);
}

auto Texts(const TTestEmailObject &r)
{
    return std::tie(r.Email, r.Subject, r.SenderAddress, r.SenderDescription, r.Content, r.SMTPServer,
                    r.SMTPUsername, r.SMTPPassword);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const TFuzzFolder folder;
    const std::string input = folder.Write("Test.ini", std::string_view(reinterpret_cast<const char *>(data), size));

    TTestEmailObject loaded(Key);
    try {
        Require(loaded.LoadFromDisk(input), "an existing file loads");
    } catch (const ETestEmailObject &) {
        return 0;
    } catch (const EIniFileException &) {
        // Larger than an INI file may be.
        return 0;
    }
    Require(loaded.Id >= 0, "a loaded request has an id");
    Require(!loaded.Email.empty(), "a loaded request has a recipient");
    Require(loaded.SMTPPort >= 1 && loaded.SMTPPort <= 65535, "a loaded port is a port");

    loaded.SaveToDisk(folder.File("first.ini"));
    TTestEmailObject first(Key);
    Require(first.LoadFromDisk(folder.File("first.ini")), "a saved request loads");
    Require(Numbers(first) == Numbers(loaded), "id, port and flags read back as saved");

    first.SaveToDisk(folder.File("second.ini"));
    TTestEmailObject second(Key);
    Require(second.LoadFromDisk(folder.File("second.ini")), "a saved request loads");
    Require(Numbers(second) == Numbers(first), "id, port and flags stay as saved");
    Require(Texts(second) == Texts(first), "texts and secrets stay as saved");
    return 0;
}
