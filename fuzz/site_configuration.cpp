// Site configuration loading into the holder from an import file by the
// reader the import service and the client's import dialogs share, without
// an engine or a database. The first input byte
// chooses the file's kind, the rest is the file:
//   0: ".xml", a record XML site structure;
//   1: ".zip", opened with the fuzzer's own password (the seeds use it);
//   2: ".7z".
// A load either fills device inputs and answers a positive entry count or
// raises one of the system's own exceptions; nothing is ever written beside
// the file.

#include "KroShare/uKroExceptions.h"
#include "KroShare/uKroFrameworkClasses.h"
#include "fuzz/FuzzSupport.h"
#include "importexport/uImportFileReader.h"
#include "model/uModelClasses.h"
#include "server/uServerClasses.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

using namespace kroshare;
using namespace model;
using namespace server;
using namespace importexport;

namespace {

// The seeds in fuzz/corpus/site_configuration were made with this password.
constexpr const char *ZipPassword = "fuzz zip password";

const TFuzzFolder &Folder()
{
    static const TFuzzFolder folder;
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    RegisterFrameworkClasses();
    RegisterModelClasses();
    RegisterServerClasses();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    static const char *const extensions[] = {".xml", ".zip", ".7z"};
    const std::string_view rest(reinterpret_cast<const char *>(data) + 1, size - 1);
    const std::string file = Folder().Write(std::string("site") + extensions[data[0] % 3], rest);

    const TImportFileReader reader(ZipPassword, TArchiveLimits{.MaxEntries = 100, .MaxExpandedBytes = 1 << 20});
    TSiteConfigurationDetails details;
    try {
        Require(reader.LoadConfiguration(file, details) >= 1, "a load that does not raise counts the file's entries");
        Require(!details.DeviceInputs().IsEmpty(), "a configuration that loads has device inputs");
    } catch (const Exception &) {
        // The system's own errors only: any other leaving the load is a fault.
    }
    std::filesystem::remove(file);
    Require(std::filesystem::is_empty(std::filesystem::path(file).parent_path()), "nothing is written beside the file");
    return 0;
}
