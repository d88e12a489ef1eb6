#pragma once

#include "KroShare/uBlowfish.h"
#include "KroShare/uKroDateTime.h"

#include <string>
#include <string_view>
#include <vector>

namespace kroshare {

class TVeltoSecurity;

// The key text every program that reads or writes e-mail object files shares,
// when the credentials store holds none.
inline constexpr std::string_view DefaultEmailObjectKey = "zq7wk2pm9rt4vx8nb3ly6h";

// The key text from the credentials store, or the default when its slot is empty.
std::string EmailObjectKey(const TVeltoSecurity &store);

// One queued e-mail of the e-mail dispatcher, kept as the INI file Email.ini
// in the e-mail's folder; the dispatcher's failure files have the same form.
// The file's texts are Windows-1252; dates travel with the formats they were
// written in, so a reader parses them whatever its own formats. The SMTP user
// name and password are enciphered (Blowfish, 8-bit cipher feedback) and
// written as Base64; the cipher only hides them, so files are the owner's
// alone (mode 0600).
// Not thread-safe: the cipher has state; one thread at a time.
class TEmailObject {
public:
    // keyText: its first 16 bytes (Windows-1252) key the credentials cipher;
    // an empty one raises EConvertError.
    explicit TEmailObject(std::string_view keyText = DefaultEmailObjectKey);

    // Writes every field into a new file (mode 0600, flushed) that replaces
    // the old one whole, so no key of an earlier save survives and a reader
    // never sees half a file; a crash leaves the old file or the new one and
    // at most a temporary "<name>.XXXXXX" beside it.
    // A line break in a text is written as a blank. Sets Updated to now.
    // Raises EIniFileException when the file cannot be written.
    void SaveToDisk(const std::string &fileName);
    // The file's whole content, as SaveToDisk writes it (Updated := now).
    std::string SaveToText();
    // False when the file does not exist (the object is left as it was);
    // otherwise every field from the file, missing keys and unparsable dates
    // taking their defaults. Raises EIniFileException when it cannot be read.
    bool LoadFromDisk(const std::string &fileName);

    void CheckSMTPSettings();
    bool HasSMTPServer() const { return FHasSMTPServer; }
    bool HasSMTPUser() const { return FHasSMTPUser; }

    int Id = 0;
    // UTC.
    TDateTime FileLastModified;
    TDateTime Timestamp;
    TDateTime Updated;
    int R3300ID = 0;
    std::string Subject;
    std::string SenderAddress;
    std::string SenderDescription;
    std::vector<std::string> Addresses;
    // Names within the e-mail's folder.
    std::vector<std::string> Attachments;
    TDateTime LastRetry;
    int RetryInterval = 0;
    int RetriesMax = 0;
    bool RaiseVeltoAlarm = false;
    TDateTime Expiry;
    TDateTime Schedule;
    // Times of day.
    TDateTime WindowStart;
    TDateTime WindowEnd;
    int Retries = 0;
    int Priority = 0;
    bool Delete = false;
    std::string Status;
    std::string LastError;
    bool LogSocket = false;
    bool IsTest = false;
    int TestId = 0;
    std::string SMTPUsername;
    std::string SMTPPassword;
    std::string SMTPHost;
    int SMTPPort = 0;
    bool SMTPTLS = false;
    bool SMTPSSL = false;

private:

    bool FHasSMTPServer = false;
    bool FHasSMTPUser = false;
    TBlowfishCfb8 FEncryption;
};

} // namespace kroshare
