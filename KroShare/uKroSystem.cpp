#include "KroShare/uKroSystem.h"

#include "KroShare/uKroStrings.h"
#include "platform/uCallStack.h"
#include "platform/uProgramFolder.h"
#include "platform/uSerialPortList.h"
#include "platform/uShellFolders.h"

#include <atomic>
#include <cctype>
#include <mutex>

namespace kroshare {

namespace {

std::atomic<int> CallStackMethod{0};

std::mutex DocumentOverrideLock;
std::string DocumentOverride;

} // namespace

bool CommandLineParameterSet(std::string_view switchName)
{
    for (const std::string &argument : platform::CommandLineArguments())
        if (LowerCase(argument) == switchName)
            return true;
    return false;
}

std::string GetSerialPortNames()
{
    std::string text;
    for (const std::string &name : platform::SerialPortNames()) {
        if (!text.empty())
            text += ',';
        text += name;
    }
    return text;
}

std::string GetFolder(TFolderType kind)
{
    switch (kind) {
    case TFolderType::PrivateUserData:
        return platform::HomeFolder();
    case TFolderType::PrivateAppDataLocal:
        return platform::LocalAppDataFolder();
    case TFolderType::PrivateAppDataRoaming:
        return platform::RoamingAppDataFolder();
    case TFolderType::PublicUserData:
        return platform::PublicUserDataFolder();
    case TFolderType::PublicAppData:
        return platform::PublicAppDataFolder();
    case TFolderType::TemporaryData:
        return GetLongTempPath();
    case TFolderType::ProgramFiles:
        return platform::ProgramFilesFolder();
    case TFolderType::PrivateUserDocuments: {
        {
            const std::lock_guard lock(DocumentOverrideLock);
            if (!DocumentOverride.empty())
                return DocumentOverride;
        }
        return platform::DocumentsFolder();
    }
    }
    return "Error - invalid folder type passed to GetCorrectFolder";
}

void SetFolderDocumentOverride(const std::string &path)
{
    const std::lock_guard lock(DocumentOverrideLock);
    DocumentOverride = path;
}

std::string GetLongTempPath()
{
    return platform::TempFolder();
}

void SetCallStackMethod(int method)
{
    CallStackMethod = method;
}

std::string GetCallStack()
{
    if (CallStackMethod != 1)
        return "GetCallStack not enabled";
    // Leave out this function's own frame.
    return platform::CallStackText(1);
}

} // namespace kroshare
