#include "client/shell/uClientSecrets.h"

#include "KroShare/uIniFile.h"
#include "KroShare/uKroLog.h"
#include "KroShare/uKroSystem.h"
#include "platform/uAtomicFile.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>

using namespace kroshare;

namespace fs = std::filesystem;

namespace {

constexpr const char *Section = "CONNECTION";

std::string InitialContent()
{
    return std::string("[") + Section + "]\r\nGLOBAL_PASSWORD=" + DefaultGlobalPassword +
           "\r\nPROFILE_KEY=" + DefaultProfileKey + "\r\nIMPORT_ZIP_PASSWORD=" +
           std::string(DefaultImportZipPassword) + "\r\n";
}

[[noreturn]] void RaiseUnreadable(const std::string &fileName, const std::string &reason)
{
    throw EClientSecrets("Cannot read the client secrets file " + fileName + ": " + reason);
}

} // namespace

std::string ClientSecretsFileName()
{
    return GetFolder(TFolderType::PrivateAppDataRoaming) + "/Corvane/Velto/ClientSecrets.ini";
}

TClientSecrets LoadClientSecrets()
{
    const std::string fileName = ClientSecretsFileName();
    std::error_code ec;
    fs::create_directories(fs::path(fileName).parent_path(), ec);
    if (ec)
        RaiseUnreadable(fileName, ec.message());
    if (platform::CreateFileAtomic(fileName, InitialContent()))
        KroLog("Created the client secrets file " + fileName);

    struct stat status {};
    if (stat(fileName.c_str(), &status) != 0)
        RaiseUnreadable(fileName, std::strerror(errno));
    if (!S_ISREG(status.st_mode))
        RaiseUnreadable(fileName, "not a regular file");
    if ((status.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        if (chmod(fileName.c_str(), status.st_mode & S_IRWXU) != 0)
            RaiseUnreadable(fileName, std::string("cannot make it owner-only: ") + std::strerror(errno));
        KroLog("The client secrets file " + fileName + " was readable by others; made it owner-only");
    }

    try {
        const TIniFile ini(fileName);
        return {ini.ReadString(Section, "GLOBAL_PASSWORD", DefaultGlobalPassword),
                ini.ReadString(Section, "PROFILE_KEY", DefaultProfileKey),
                ini.ReadString(Section, "IMPORT_ZIP_PASSWORD", DefaultImportZipPassword)};
    } catch (const EIniFileException &e) {
        RaiseUnreadable(fileName, e.Message());
    }
}
