#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kroshare {

// The slots every program agrees on (DESIGN.md's table assigns them).
namespace VeltoSecuritySlot {
inline constexpr int DatabaseUser = 0;
inline constexpr int DatabasePassword = 1;
inline constexpr int GlobalAccountPassword = 2;
inline constexpr int WatchdogPassword = 3;
inline constexpr int MailAuthentication = 4; // "TRUE" or "FALSE"
inline constexpr int MailUser = 5;
inline constexpr int MailPassword = 6;
inline constexpr int MailObjectKey = 7;
inline constexpr int TestRequestKey = 8;
inline constexpr int DirectDataArchivePassword = 9;
inline constexpr int ExportArchivePassword = 10;
inline constexpr int ConsoleCallPassword = 11;
inline constexpr int R3302AuthorizationToken = 12;
// The e-mail dispatcher's key for its stored SMTP password and [SMS] templates.
inline constexpr int DispatcherPasswordKey = 13;
// The password of the zip archives the import service reads.
inline constexpr int ImportArchivePassword = 14;
// The password of the administration utility's support summary archives.
inline constexpr int SummaryArchivePassword = 15;
// The import service's settings of encrypted record XML files, none with a
// built-in value: the 32-character marker a file of that form begins with,
// the 8-byte salt of its key, the 16-byte initial vector of its cipher, and
// the pass phrase.
inline constexpr int ImportXmlMarker = 16;
inline constexpr int ImportXmlSalt = 17;
inline constexpr int ImportXmlInitialVector = 18;
inline constexpr int ImportXmlPassPhrase = 19;
} // namespace VeltoSecuritySlot

// The values a new store starts with. Programs fill them from their settings
// file; the member defaults are the database engine's own.
struct TVeltoSecurityDefaults {
    std::string DatabaseUser = "sysdba";
    std::string DatabasePassword = "masterkey";
};

// The database account of a program: slots 0 and 1.
struct TVeltoDatabaseAccount {
    std::string User;
    std::string Password;
};

// The database account in the store at `storeFile`. No program runs on the
// engine's built-in account in its place: a missing store raises Exception
// naming the set-up command (and is not created), one that cannot be read
// raises the store's own error.
TVeltoDatabaseAccount ReadDatabaseAccount(const std::string &storeFile);

// The secrets a program needs before it reaches the database, in 32 slots of
// the file "security.dat" beside the program. Each slot holds its text
// protected for this machine; the file enciphers the whole block again under
// a key of this machine, so neither the file nor a copy elsewhere shows a
// value. Files written by the Windows system cannot be read.
//
// Slot errors raise Exception ("Invalid Index", "Data too big", "Encrypted
// Data too big", "Decrypted Data too big"); data protection failures
// EOSError; file errors EInOutError. A file whose content cannot be used
// (damaged, foreign, or written under another machine key) is never
// changed, and the message says how to start again. No text ever quotes a
// secret.
class TVeltoSecurity {
public:
    static constexpr int SlotCount = 32;
    static constexpr std::size_t SlotDataSize = 4096;
    static constexpr std::size_t SlotSize = 4 + SlotDataSize;
    static constexpr std::size_t BlockSize = SlotCount * SlotSize;

    // Opens the store beside the program (platform::ProgramFolder()).
    explicit TVeltoSecurity(TVeltoSecurityDefaults defaults = {});
    // Opens the store in the given file. A missing file is created with the
    // defaults; a file that cannot be read raises and is left as it is.
    explicit TVeltoSecurity(std::string fileName, TVeltoSecurityDefaults defaults = {});

    // The slot's text; empty when the slot is unset.
    std::string ReadData(int slot) const;
    // Protects the text into the slot, in memory only: call SaveToFile.
    void WriteData(int slot, std::string_view text);

    // Replaces the file in one step, readable by the owner only.
    void SaveToFile() const;
    void LoadFromFile();
    // Clears every slot and writes the defaults, in memory only.
    void LoadDefaults();

    const std::string &GetFileName() const { return FFileName; }

private:
    std::string Encipher() const;
    void Decipher(std::string_view content);

    std::string FFileName;
    TVeltoSecurityDefaults FDefaults;
    std::vector<unsigned char> FBlock;
};

} // namespace kroshare
