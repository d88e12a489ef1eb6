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
//   VeltoSetup store-r3302-token            reads the authorization token of
//                                            the R3302 controllers, one line,
//                                            from standard input; an empty
//                                            line clears it. A token left in
//                                            CvMonitorServer.ini is removed.
//   VeltoSetup store-watchdog-password      reads the password of the
//                                            watchdog account, one line,
//                                            from standard input; an empty
//                                            line clears it
//   VeltoSetup store-import-password        reads the password of the import
//                                            service's zip archives, one
//                                            line, from standard input; an
//                                            empty line clears it (the
//                                            importer then takes its default)
//   VeltoSetup store-export-password        reads the password of the client
//                                            export archives, one line, from
//                                            standard input; an empty line
//                                            clears it (the exporter then
//                                            takes its default)
//   VeltoSetup store-summary-password       reads the password of the
//                                            administration utility's
//                                            support summary archives, one
//                                            line, from standard input; an
//                                            empty line clears it (the
//                                            utility then refuses summaries)
//   VeltoSetup store-console-password       reads the password of the
//                                            maintenance console's call
//                                            login, one line, from standard
//                                            input; an empty line clears it
//                                            (the console then takes its
//                                            default)

#include "KroShare/uFbClient.h"
#include "KroShare/uIniFile.h"
#include "KroShare/uKroExceptions.h"
#include "KroShare/uVeltoSecurity.h"
#include "platform/uProgramFolder.h"

#include <algorithm>
#include <filesystem>
#include <ibase.h>
#include <iostream>
#include <string>

namespace {

constexpr std::size_t MaxGlobalPasswordLength = 255;
constexpr std::size_t MaxWatchdogPasswordLength = 255;
constexpr std::size_t MaxImportPasswordLength = 255;
constexpr std::size_t MaxExportPasswordLength = 255;
constexpr std::size_t MaxSummaryPasswordLength = 255;
constexpr std::size_t MaxConsolePasswordLength = 255;
// The token goes out as an HTTP header value.
constexpr std::size_t MaxTokenLength = 2048;

int Usage()
{
    std::cerr << "usage: VeltoSetup store-database-credentials < user-and-password\n"
                 "       VeltoSetup store-global-password < password\n"
                 "       VeltoSetup has-global-password\n"
                 "       VeltoSetup create-database <database>\n"
                 "       VeltoSetup store-r3302-token < token\n"
                 "       VeltoSetup store-watchdog-password < password\n"
                 "       VeltoSetup store-import-password < password\n"
                 "       VeltoSetup store-export-password < password\n"
                 "       VeltoSetup store-summary-password < password\n"
                 "       VeltoSetup store-console-password < password\n";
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

// The token is never an argument (other users see a command line) and is
// never echoed. The server reads it from the store at its next start.
int StoreR3302Token()
{
    std::string token;
    if (!std::getline(std::cin, token)) {
        std::cerr << "VeltoSetup: expected the token on one line; an empty line clears it\n";
        return 2;
    }
    if (token.ends_with('\r'))
        token.pop_back();
    if (token.size() > MaxTokenLength) {
        std::cerr << "VeltoSetup: the token is longer than " << MaxTokenLength << " characters\n";
        return 2;
    }
    if (std::any_of(token.begin(), token.end(),
                    [](unsigned char c) { return c < 0x20 || c == 0x7f; })) {
        std::cerr << "VeltoSetup: the token holds a control character\n";
        return 2;
    }
    TVeltoSecurity store;
    store.WriteData(VeltoSecuritySlot::R3302AuthorizationToken, token);
    store.SaveToFile();
    std::cout << (token.empty() ? "R3302 authorization token cleared in " : "R3302 authorization token stored in ")
              << store.GetFileName() << '\n';

    // The old place of the token, in clear text: gone once the store has it.
    TIniFile settings(platform::ProgramFolder() + "/CvMonitorServer.ini");
    if (!settings.ValueExists("SERVER", "HTTP_AUTHORIZATION_TOKEN"))
        return 0;
    // One key line per pass; a file with the section twice may hold more.
    for (int pass = 0; pass < 16 && settings.ValueExists("SERVER", "HTTP_AUTHORIZATION_TOKEN"); ++pass)
        settings.DeleteKey("SERVER", "HTTP_AUTHORIZATION_TOKEN");
    if (settings.ValueExists("SERVER", "HTTP_AUTHORIZATION_TOKEN")) {
        std::cerr << "VeltoSetup: HTTP_AUTHORIZATION_TOKEN could not be removed from " << settings.FileName()
                  << "; remove it by hand\n";
        return 1;
    }
    std::cout << "HTTP_AUTHORIZATION_TOKEN removed from " << settings.FileName() << '\n';
    return 0;
}

// The password is never an argument (other users see a command line) and is
// never echoed. The server reads it from the store at its next start; while
// it is empty the watchdog account cannot log in.
int StoreWatchdogPassword()
{
    std::string password;
    if (!std::getline(std::cin, password)) {
        std::cerr << "VeltoSetup: expected the watchdog password on one line; an empty line clears it\n";
        return 2;
    }
    if (password.ends_with('\r'))
        password.pop_back();
    if (password.size() > MaxWatchdogPasswordLength) {
        std::cerr << "VeltoSetup: the watchdog password is longer than " << MaxWatchdogPasswordLength
                  << " characters\n";
        return 2;
    }
    if (std::any_of(password.begin(), password.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; })) {
        std::cerr << "VeltoSetup: the watchdog password holds a control character\n";
        return 2;
    }
    TVeltoSecurity store;
    store.WriteData(VeltoSecuritySlot::WatchdogPassword, password);
    store.SaveToFile();
    std::cout << (password.empty() ? "Watchdog password cleared in " : "Watchdog password stored in ")
              << store.GetFileName() << '\n';
    return 0;
}

// The password is never an argument (other users see a command line) and is
// never echoed. The import service reads it from the store at its next start.
int StoreImportPassword()
{
    std::string password;
    if (!std::getline(std::cin, password)) {
        std::cerr << "VeltoSetup: expected the import archive password on one line; an empty line clears it\n";
        return 2;
    }
    if (password.ends_with('\r'))
        password.pop_back();
    if (password.size() > MaxImportPasswordLength) {
        std::cerr << "VeltoSetup: the import archive password is longer than " << MaxImportPasswordLength
                  << " characters\n";
        return 2;
    }
    if (std::any_of(password.begin(), password.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; })) {
        std::cerr << "VeltoSetup: the import archive password holds a control character\n";
        return 2;
    }
    TVeltoSecurity store;
    store.WriteData(VeltoSecuritySlot::ImportArchivePassword, password);
    store.SaveToFile();
    std::cout << (password.empty() ? "Import archive password cleared in " : "Import archive password stored in ")
              << store.GetFileName() << '\n';
    return 0;
}

// The same for the password of the client export archives, which the export
// service reads at its next start.
int StoreExportPassword()
{
    std::string password;
    if (!std::getline(std::cin, password)) {
        std::cerr << "VeltoSetup: expected the export archive password on one line; an empty line clears it\n";
        return 2;
    }
    if (password.ends_with('\r'))
        password.pop_back();
    if (password.size() > MaxExportPasswordLength) {
        std::cerr << "VeltoSetup: the export archive password is longer than " << MaxExportPasswordLength
                  << " characters\n";
        return 2;
    }
    if (std::any_of(password.begin(), password.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; })) {
        std::cerr << "VeltoSetup: the export archive password holds a control character\n";
        return 2;
    }
    TVeltoSecurity store;
    store.WriteData(VeltoSecuritySlot::ExportArchivePassword, password);
    store.SaveToFile();
    std::cout << (password.empty() ? "Export archive password cleared in " : "Export archive password stored in ")
              << store.GetFileName() << '\n';
    return 0;
}

// The same for the password of the support summary archives, which the
// administration utility reads for each summary.
int StoreSummaryPassword()
{
    std::string password;
    if (!std::getline(std::cin, password)) {
        std::cerr << "VeltoSetup: expected the summary archive password on one line; an empty line clears it\n";
        return 2;
    }
    if (password.ends_with('\r'))
        password.pop_back();
    if (password.size() > MaxSummaryPasswordLength) {
        std::cerr << "VeltoSetup: the summary archive password is longer than " << MaxSummaryPasswordLength
                  << " characters\n";
        return 2;
    }
    if (std::any_of(password.begin(), password.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; })) {
        std::cerr << "VeltoSetup: the summary archive password holds a control character\n";
        return 2;
    }
    TVeltoSecurity store;
    store.WriteData(VeltoSecuritySlot::SummaryArchivePassword, password);
    store.SaveToFile();
    std::cout << (password.empty() ? "Summary archive password cleared in " : "Summary archive password stored in ")
              << store.GetFileName() << '\n';
    return 0;
}

// The same for the password with which the maintenance console logs in to
// the server's calls.
int StoreConsolePassword()
{
    std::string password;
    if (!std::getline(std::cin, password)) {
        std::cerr << "VeltoSetup: expected the console call password on one line; an empty line clears it\n";
        return 2;
    }
    if (password.ends_with('\r'))
        password.pop_back();
    if (password.size() > MaxConsolePasswordLength) {
        std::cerr << "VeltoSetup: the console call password is longer than " << MaxConsolePasswordLength
                  << " characters\n";
        return 2;
    }
    if (std::any_of(password.begin(), password.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; })) {
        std::cerr << "VeltoSetup: the console call password holds a control character\n";
        return 2;
    }
    TVeltoSecurity store;
    store.WriteData(VeltoSecuritySlot::ConsoleCallPassword, password);
    store.SaveToFile();
    std::cout << (password.empty() ? "Console call password cleared in " : "Console call password stored in ")
              << store.GetFileName() << '\n';
    return 0;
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
        if (command == "store-r3302-token" && argc == 2)
            return StoreR3302Token();
        if (command == "store-watchdog-password" && argc == 2)
            return StoreWatchdogPassword();
        if (command == "store-import-password" && argc == 2)
            return StoreImportPassword();
        if (command == "store-export-password" && argc == 2)
            return StoreExportPassword();
        if (command == "store-summary-password" && argc == 2)
            return StoreSummaryPassword();
        if (command == "store-console-password" && argc == 2)
            return StoreConsolePassword();
        return Usage();
    } catch (const std::exception &e) {
        std::cerr << "VeltoSetup: " << ExceptionClassName(e) << ": " << e.what() << '\n';
        return 1;
    }
}
