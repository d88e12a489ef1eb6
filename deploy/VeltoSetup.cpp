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
//   VeltoSetup <command>                    reads a secret of the command,
//                                            one line, from standard input;
//                                            an empty line clears it:
//     store-watchdog-password                the watchdog account's password
//                                            (while empty the account is
//                                            refused)
//     store-import-password                  the import archives' password
//     store-export-password                  the export archives' password
//     store-summary-password                 the support summaries' password
//                                            (while empty summaries are
//                                            refused)
//     store-console-password                 the maintenance console's call
//                                            password
//     store-email-object-key                 the key of the e-mail object
//                                            files (16 characters or more)
//     store-test-request-key                 the key of the e-mail test
//                                            request files (16 or more)
//     store-direct-data-password             the direct-data archives'
//                                            password
//     store-dispatcher-key                   the key of the dispatcher's
//                                            stored SMTP password and SMS
//                                            templates (16 or more)
//     store-import-xml-marker                the marker of encrypted record
//                                            XML files (32 characters)
//     store-import-xml-salt                  their salt (8 characters or 16
//                                            hexadecimal digits)
//     store-import-xml-iv                    their initial vector (16
//                                            characters or 32 hexadecimal
//                                            digits)
//     store-import-xml-passphrase            their pass phrase
//   While a slot is empty its program takes the published default, or
//   refuses what needs the secret.

#include "KroShare/uFbClient.h"
#include "KroShare/uIniFile.h"
#include "KroShare/uKroExceptions.h"
#include "KroShare/uVeltoSecurity.h"
#include "platform/uProgramFolder.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <ibase.h>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

using namespace kroshare;

namespace {

constexpr std::size_t MaxGlobalPasswordLength = 255;
constexpr std::size_t MaxPasswordLength = 255;
constexpr std::size_t MinCipherKeyLength = 16;
// Of the encrypted record XML files.
constexpr std::size_t MarkerLength = 32;
constexpr std::size_t SaltLength = 8;
constexpr std::size_t InitialVectorLength = 16;
// The token goes out as an HTTP header value.
constexpr std::size_t MaxTokenLength = 2048;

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

// A secret that one line of standard input stores into its slot; an empty
// line clears it. A secret is never an argument (other users see a command
// line) and is never echoed; the programs read it at their next start.
struct TLineSecret {
    const char *Command;
    int Slot; // of VeltoSecuritySlot
    // In messages: "the <Name> is longer than ...".
    const char *Name;
    std::size_t MaxLength;
    // Further rules of a non-empty line; may turn it into what the slot
    // holds. Answers the refusal, or nothing.
    std::optional<std::string> (*Check)(std::string &line, const TLineSecret &secret) = nullptr;
};

bool PrintableAscii(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return c >= 0x20 && c < 0x7f; });
}

// A key's first 16 characters key its cipher: a shorter one is weaker.
std::optional<std::string> CipherKeyText(std::string &line, const TLineSecret &secret)
{
    if (line.size() < MinCipherKeyLength)
        return std::string("the ") + secret.Name + " is shorter than " + std::to_string(MinCipherKeyLength) +
               " characters";
    return std::nullopt;
}

// The encrypted files begin with the marker as it stands.
std::optional<std::string> MarkerText(std::string &line, const TLineSecret &secret)
{
    if (line.size() != MarkerLength || !PrintableAscii(line))
        return std::string("the ") + secret.Name + " must be " + std::to_string(MarkerLength) +
               " printable ASCII characters";
    return std::nullopt;
}

// `bytes` characters as they stand, or twice as many hexadecimal digits for
// any bytes, kept as the bytes.
std::optional<std::string> FixedBytes(std::string &line, const TLineSecret &secret, std::size_t bytes)
{
    if (line.size() == bytes && PrintableAscii(line))
        return std::nullopt;
    if (line.size() == 2 * bytes && std::all_of(line.begin(), line.end(), [](unsigned char c) {
            return std::isxdigit(c) != 0;
        })) {
        std::string decoded;
        for (std::size_t at = 0; at < line.size(); at += 2)
            decoded += static_cast<char>(std::stoi(line.substr(at, 2), nullptr, 16));
        line = std::move(decoded);
        return std::nullopt;
    }
    return std::string("the ") + secret.Name + " must be " + std::to_string(bytes) +
           " printable ASCII characters or " + std::to_string(2 * bytes) + " hexadecimal digits";
}

std::optional<std::string> SaltBytes(std::string &line, const TLineSecret &secret)
{
    return FixedBytes(line, secret, SaltLength);
}

std::optional<std::string> InitialVectorBytes(std::string &line, const TLineSecret &secret)
{
    return FixedBytes(line, secret, InitialVectorLength);
}

constexpr TLineSecret LineSecrets[] = {
    // The server's watchdog account; while empty the account cannot log in.
    {"store-watchdog-password", VeltoSecuritySlot::WatchdogPassword, "watchdog password", MaxPasswordLength},
    // The import service's zip archives (empty: the importer's default).
    {"store-import-password", VeltoSecuritySlot::ImportArchivePassword, "import archive password",
     MaxPasswordLength},
    // The client export archives (empty: the exporter's default).
    {"store-export-password", VeltoSecuritySlot::ExportArchivePassword, "export archive password",
     MaxPasswordLength},
    // The administration utility's support summaries (empty: refused).
    {"store-summary-password", VeltoSecuritySlot::SummaryArchivePassword, "summary archive password",
     MaxPasswordLength},
    // The maintenance console's call login (empty: the console's default).
    {"store-console-password", VeltoSecuritySlot::ConsoleCallPassword, "console call password",
     MaxPasswordLength},
    // The credentials in the e-mail dispatcher's e-mail object files, the
    // test request files the administration utility writes for it, the
    // dispatcher's direct-data archives and the SMTP password and SMS
    // templates in its settings file (empty: the shared defaults).
    {"store-email-object-key", VeltoSecuritySlot::MailObjectKey, "e-mail object key", MaxPasswordLength,
     CipherKeyText},
    {"store-test-request-key", VeltoSecuritySlot::TestRequestKey, "test request key", MaxPasswordLength,
     CipherKeyText},
    {"store-direct-data-password", VeltoSecuritySlot::DirectDataArchivePassword, "direct-data archive password",
     MaxPasswordLength},
    {"store-dispatcher-key", VeltoSecuritySlot::DispatcherPasswordKey, "dispatcher key", MaxPasswordLength,
     CipherKeyText},
    // The import service's encrypted record XML files (empty: refused).
    {"store-import-xml-marker", VeltoSecuritySlot::ImportXmlMarker, "import XML marker", MarkerLength,
     MarkerText},
    {"store-import-xml-salt", VeltoSecuritySlot::ImportXmlSalt, "import XML salt", 2 * SaltLength, SaltBytes},
    {"store-import-xml-iv", VeltoSecuritySlot::ImportXmlInitialVector, "import XML initial vector",
     2 * InitialVectorLength, InitialVectorBytes},
    {"store-import-xml-passphrase", VeltoSecuritySlot::ImportXmlPassPhrase, "import XML pass phrase",
     MaxPasswordLength},
};

int StoreLineSecret(const TLineSecret &secret)
{
    std::string line;
    if (!std::getline(std::cin, line)) {
        std::cerr << "VeltoSetup: expected the " << secret.Name << " on one line; an empty line clears it\n";
        return 2;
    }
    if (line.ends_with('\r'))
        line.pop_back();
    if (line.size() > secret.MaxLength) {
        std::cerr << "VeltoSetup: the " << secret.Name << " is longer than " << secret.MaxLength << " characters\n";
        return 2;
    }
    if (std::any_of(line.begin(), line.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; })) {
        std::cerr << "VeltoSetup: the " << secret.Name << " holds a control character\n";
        return 2;
    }
    if (!line.empty() && secret.Check)
        if (const std::optional<std::string> refusal = secret.Check(line, secret)) {
            std::cerr << "VeltoSetup: " << *refusal << '\n';
            return 2;
        }
    TVeltoSecurity store;
    store.WriteData(secret.Slot, line);
    store.SaveToFile();
    std::string title = secret.Name;
    title.front() = static_cast<char>(std::toupper(static_cast<unsigned char>(title.front())));
    std::cout << title << (line.empty() ? " cleared in " : " stored in ") << store.GetFileName() << '\n';
    return 0;
}

int Usage()
{
    std::cerr << "usage: VeltoSetup store-database-credentials < user-and-password\n"
                 "       VeltoSetup store-global-password < password\n"
                 "       VeltoSetup has-global-password\n"
                 "       VeltoSetup create-database <database>\n"
                 "       VeltoSetup store-r3302-token < token\n"
                 "       VeltoSetup <command> < secret, the command one of\n";
    for (const TLineSecret &secret : LineSecrets)
        std::cerr << "         " << secret.Command << '\n';
    return 2;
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
        for (const TLineSecret &secret : LineSecrets)
            if (command == secret.Command && argc == 2)
                return StoreLineSecret(secret);
        return Usage();
    } catch (const std::exception &e) {
        std::cerr << "VeltoSetup: " << ExceptionClassName(e) << ": " << e.what() << '\n';
        return 1;
    }
}
