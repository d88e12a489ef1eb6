#include "adminutility/uMailAccount.h"

#include "KroShare/uVeltoSecurity.h"
#include "adminutility/uVeltoAdminUtils.h"
#include "model/settings/uEmailSettings.h"
#include "platform/uProgramFolder.h"

#include <filesystem>
#include <system_error>

using namespace kroshare;
using namespace model;

namespace adminutility {

namespace {

std::string StoreFile()
{
    return platform::ProgramFolder() + "/security.dat";
}

bool StoreExists()
{
    std::error_code error;
    return std::filesystem::exists(StoreFile(), error);
}

} // namespace

TMailAccount StoredMailAccount()
{
    if (!StoreExists())
        return {};
    const TVeltoSecurity store(StoreFile());
    if (store.ReadData(VeltoSecuritySlot::MailAuthentication) != "TRUE")
        return {};
    return {true, store.ReadData(VeltoSecuritySlot::MailUser), store.ReadData(VeltoSecuritySlot::MailPassword)};
}

void SaveMailAccount(const std::string &user, const std::string &password)
{
    const bool created = !StoreExists();
    TVeltoSecurity store(StoreFile());
    if (created)
        GiveFolderOwner(StoreFile());
    WriteMailAccount(store, user, password);
    store.SaveToFile();
}

} // namespace adminutility
