// First-run set-up of a machine: keeps the database credentials and the
// shared account's password in the credentials store beside the programs and
// creates the monitoring database.
//
//   VeltoSetup store-database-credentials   reads the user name and the
//                                            password, one line each, from
//                                            standard input
//   VeltoSetup store-global-password        reads the password of the user
//                                            GLOBAL, one line, from standard
//                                            input
//   VeltoSetup has-global-password          exits 0 when that password is
//                                            stored, 1 when not
//   VeltoSetup create-database <database>   creates the database with the
//                                            stored credentials unless it exists

#include "KroShare/uFbClient.h"
#include "KroShare/uKroExceptions.h"
#include "KroShare/uVeltoSecurity.h"
#include "platform/uProgramFolder.h"

#include <filesystem>
#include <ibase.h>
#include <iostream>
#include <string>

namespace {

constexpr std::size_t MaxGlobalPasswordLength = 255;

int Usage()
{
    std::cerr << "usage: VeltoSetup store-database-credentials < user-and-password\n"
                 "       VeltoSetup store-global-password < password\n"
                 "       VeltoSetup has-global-password\n"
                 "       VeltoSetup create-database <database>\n";
    return 2;
}

int StoreDatabaseCredentials()
{
    std::string user;
    std::string password;
    if (!std::getline(std::cin, user) || !std::getline(std::cin, password) || user.empty()) {
        std::cerr << "VeltoSetup: expected the user name and the password on two lines\n";
        return 2;
    }
    TVeltoSecurity store;
    store.WriteData(VeltoSecuritySlot::DatabaseUser, user);
    store.WriteData(VeltoSecuritySlot::DatabasePassword, password);
    store.SaveToFile();
    std::cout << "Database credentials stored in " << store.GetFileName() << '\n';
    return 0;
}

// The password a new database gives the shared account GLOBAL.
int StoreGlobalPassword()
{
    std::string password;
    if (!std::getline(std::cin, password) || password.empty()) {
        std::cerr << "VeltoSetup: expected the password of the user GLOBAL on one line; an empty password is "
                     "refused\n";
        return 2;
    }
    if (password.size() > MaxGlobalPasswordLength) {
        std::cerr << "VeltoSetup: the password of the user GLOBAL is longer than " << MaxGlobalPasswordLength
                  << " characters\n";
        return 2;
    }
    TVeltoSecurity store;
    store.WriteData(VeltoSecuritySlot::GlobalAccountPassword, password);
    store.SaveToFile();
    std::cout << "Password of the user GLOBAL stored in " << store.GetFileName() << '\n';
    return 0;
}

int HasGlobalPassword()
{
    // Opening a store that does not exist would create one.
    const std::string fileName = platform::ProgramFolder() + "/security.dat";
    if (!std::filesystem::exists(fileName))
        return 1;
    return TVeltoSecurity(fileName).ReadData(VeltoSecuritySlot::GlobalAccountPassword).empty() ? 1 : 0;
}

int CreateDatabase(const std::string &database)
{
    const TVeltoSecurity store;
    TFbConnectionParams params;
    params.Database = database;
    params.User = store.ReadData(VeltoSecuritySlot::DatabaseUser);
    params.Password = store.ReadData(VeltoSecuritySlot::DatabasePassword);
    try {
        TFbAttachment::Attach(params).Detach();
        std::cout << "Database " << database << " exists\n";
        return 0;
    } catch (const EFbError &e) {
        if (e.GDSCode() != isc_io_error)
            throw;
    }
    TFbAttachment::Create(params).Detach();
    std::cout << "Database " << database << " created\n";
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    const std::string command = argc > 1 ? argv[1] : "";
    try {
        if (command == "store-database-credentials" && argc == 2)
            return StoreDatabaseCredentials();
        if (command == "store-global-password" && argc == 2)
            return StoreGlobalPassword();
        if (command == "has-global-password" && argc == 2)
            return HasGlobalPassword();
        if (command == "create-database" && argc == 3)
            return CreateDatabase(argv[2]);
        return Usage();
    } catch (const std::exception &e) {
        std::cerr << "VeltoSetup: " << ExceptionClassName(e) << ": " << e.what() << '\n';
        return 1;
    }
}
