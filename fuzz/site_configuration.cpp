// Site configuration loading into the holder from an import file, as the
// import service prepares a job, without a database. The first input byte
// chooses the file's kind, the rest is the file:
//   0: ".xml", a record XML site structure;
//   1: ".zip", opened with the fuzzer's own password (the seeds use it);
//   2: ".7z".
// A load either fills device inputs or raises one of the system's own
// exceptions; a configuration is never unpacked into the working folder.

#include "KroShare/uKroExceptions.h"
#include "KroShare/uKroFrameworkClasses.h"
#include "fuzz/FuzzSupport.h"
#include "importexport/uImporterSiteConfigurator.h"
#include "model/uModelClasses.h"
#include "server/engine/uVeltoServerEngine.h"
#include "server/uServerClasses.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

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
    std::filesystem::create_directory(Folder().File("Working"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    static const char *const extensions[] = {".xml", ".zip", ".7z"};
    const std::string_view rest(reinterpret_cast<const char *>(data) + 1, size - 1);
    const std::string file = Folder().Write(std::string("site") + extensions[data[0] % 3], rest);

    // Loading asks the engine for nothing; it is there for the other calls.
    static TVeltoServerEngine engine;
    const TImporterSiteConfigurator configurator(engine, Folder().File("Working"), ZipPassword,
                                                 TArchiveLimits{.MaxEntries = 100, .MaxExpandedBytes = 1 << 20});
    TSiteConfigurationDetails details;
    try {
        Require(configurator.LoadConfiguration(file, details), "a load that does not raise answers true");
        Require(!details.DeviceInputs().IsEmpty(), "a configuration that loads has device inputs");
    } catch (const Exception &) {
        // The system's own errors only: any other leaving the load is a fault.
    }
    Require(std::filesystem::is_empty(Folder().File("Working")), "nothing is unpacked into the working folder");
    return 0;
}
