#include "adminutility/uEmailTestRequests.h"

#include "KroShare/uFileIDSequencer.h"
#include "KroShare/uVeltoSecurity.h"
#include "adminutility/uIniFileCvEmailDispatcher.h"
#include "adminutility/uVeltoAdminUtils.h"
#include "services/uEmailConfiguration.h"
#include "services/uEmailFolders.h"
#include "platform/uProgramFolder.h"

#include <filesystem>
#include <system_error>
#include <vector>

using namespace kroshare;

namespace fs = std::filesystem;

namespace adminutility {

namespace {

bool Exists(const fs::path &path)
{
    std::error_code error;
    return fs::exists(fs::symlink_status(path, error));
}

std::string TestRequestKeyText()
{
    const std::string storeFile = platform::ProgramFolder() + "/security.dat";
    // Reading never creates the store.
    if (!Exists(storeFile))
        return std::string(DefaultTestRequestKey);
    try {
        return StoredKeyText(TVeltoSecurity(storeFile), VeltoSecuritySlot::TestRequestKey, DefaultTestRequestKey);
    } catch (const std::exception &) {
        // The dispatcher falls back on the shared key as well.
        return std::string(DefaultTestRequestKey);
    }
}

// The folders of the path that do not exist yet, the outermost first.
std::vector<fs::path> MissingFolders(const fs::path &folder)
{
    std::vector<fs::path> missing;
    for (fs::path at = folder; !at.empty() && !Exists(at); at = at.parent_path()) {
        missing.insert(missing.begin(), at);
        if (at == at.parent_path())
            break;
    }
    return missing;
}

} // namespace

std::string EmailTestFolder(const TEmailSettings &settings)
{
    return TEmailConfiguration::DirectoryPath(platform::ProgramFolder(), settings.Directory_Email_Test,
                                              EmailFolderDefaults::EmailTest);
}

std::string EmailTestResultFolder(const TEmailSettings &settings)
{
    return TEmailConfiguration::DirectoryPath(platform::ProgramFolder(), settings.Directory_Email_Test_Result,
                                              EmailFolderDefaults::EmailTestResult);
}

TTestEmailObject NewTestRequest()
{
    return TTestEmailObject(TestRequestKeyText());
}

int NextTestEmailId()
{
    const std::string counter = platform::ProgramFolder() + "/EmailTestIds.txt";
    const bool created = !Exists(counter);
    TFileIDSequencer sequencer(counter);
    if (created)
        GiveFolderOwner(counter);
    return sequencer.GetNextValue();
}

void WriteTestRequest(TTestEmailObject &request, const TEmailSettings &settings)
{
    const fs::path folder = EmailTestFolder(settings);
    const std::string file = (folder / ("Test" + std::to_string(request.Id) + ".ini")).string();
    bool written = false;
    try {
        const std::vector<fs::path> created = MissingFolders(folder);
        MakePrivateFolder(folder.string());
        bool owned = true;
        for (const fs::path &made : created)
            owned = GiveFolderOwner(made.string()) && owned;
        const bool fresh = !Exists(file);
        request.SaveToDisk(file);
        // A request the dispatcher's user cannot take is not written for it.
        written = owned && (!fresh || GiveFolderOwner(file));
    } catch (const std::exception &) {
        // Reported below with the file's name, as every unwritable file is.
    }
    if (!written)
        throw EUnableToWrite("Unable to write to " + file);
}

std::optional<TEmailObject> ReadTestResult(int id, const TEmailSettings &settings)
{
    const fs::path file = fs::path(EmailTestResultFolder(settings)) / ("Test" + std::to_string(id)) / "Email.ini";
    try {
        TEmailObject result;
        if (result.LoadFromDisk(file.string()))
            return result;
    } catch (const std::exception &) {
        // Being replaced or not ours to read: the next poll looks again.
    }
    return std::nullopt;
}

} // namespace adminutility
