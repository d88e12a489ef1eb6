// Names and lists that come from the server or from the user's documents
// before the client writes files: the check of a file name from the server
// in both forms, an export job's FileNameList split as comma text, and the
// requested-keys lists (RequestedReports.list, RequestedImports.list).

#include "KroShare/uKroExceptions.h"
#include "KroShare/uKroStrings.h"
#include "client/foundation/uRequestedIDList.h"
#include "client/foundation/uServerFileNames.h"
#include "fuzz/FuzzSupport.h"

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

using namespace kroshare;

namespace {

// An accepted name stays a single entry of the folder it is joined to.
void CheckAccepted(const std::string &name)
{
    Require(!name.empty() && name != "." && name != "..", "no empty name, '.' or '..' is accepted");
    Require(name.find_first_of("/\\") == std::string::npos && name.find('\0') == std::string::npos,
            "an accepted name holds no separator and no NUL");
    const std::filesystem::path folder = "/exports";
    Require((folder / name).parent_path() == folder, "an accepted name stays in its folder");
}

// The local name, or empty when the check refuses it.
std::string Checked(std::string_view name, TServerFileName form)
{
    try {
        std::string local = LocalNameOfServerFile(name, form);
        CheckAccepted(local);
        return local;
    } catch (const Exception &) {
        return {};
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const TFuzzFolder folder;
    const std::string_view text(reinterpret_cast<const char *>(data), size);

    const std::string plain = Checked(text, TServerFileName::PlainName);
    Require(plain.empty() || plain == text, "a plain name is taken as it stands");
    const std::string part = Checked(text, TServerFileName::FileNamePart);
    Require(part.empty() || text.ends_with(part), "the file-name part ends the path");
    Require(plain.empty() || part == plain, "a plain name is its own file-name part");

    for (const std::string &name : ReadCommaText(text))
        Checked(name, TServerFileName::PlainName);

    TRequestedIDList read;
    read.Parse(text);
    for (const std::string &id : read.IDs()) {
        int key = 0;
        const auto [end, error] = std::from_chars(id.data(), id.data() + id.size(), key);
        Require(error == std::errc() && end == id.data() + id.size() && key > 0 && std::to_string(key) == id,
                "every key read is a positive decimal in its plain form");
    }
    const std::string file = folder.File("Requested.list");
    std::filesystem::remove(file);
    read.Save(file);
    TRequestedIDList again;
    again.Load(file);
    Require(again.IDs() == read.IDs(), "a saved list reads back the same");
    return 0;
}
