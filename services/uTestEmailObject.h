#pragma once

#include "KroShare/uBlowfish.h"
#include "KroShare/uKroExceptions.h"

#include <string>
#include <string_view>

using namespace kroshare;

// A test request exists but cannot be used; the message says why.
KRO_DECLARE_EXCEPTION(ETestEmailObject, Exception);

// A request to send one test e-mail with the SMTP settings it names: the INI
// file Test<n>.ini that the administration utility writes into the
// dispatcher's test folder and the dispatcher reads. Subject, content, user
// name and password are enciphered (Blowfish, 8-bit cipher feedback, Base64),
// one cipher stream running on through the four values in that order; the
// file is the owner's alone (mode 0600), as it holds a password.
//
// Not thread-safe: the cipher has state; one thread at a time.
class TTestEmailObject {
public:
    // keyText: its first 16 bytes (Windows-1252) key the cipher; the writer
    // and the reader must use the same text. An empty one raises EConvertError.
    explicit TTestEmailObject(std::string_view keyText);

    // Writes every key, in order, into a new file that replaces the old one
    // whole. A line break in a plain value is written as a blank. Raises
    // EIniFileException when the file cannot be written.
    void SaveToDisk(const std::string &fileName);
    // False when the file does not exist; otherwise every key from the file
    // (a missing port reads as 25, a missing flag as false) and true. Raises
    // EIniFileException when the file cannot be read, ETestEmailObject when
    // it names no id or recipient, a port outside 1 to 65535, or holds an
    // enciphered value that is not Base64; Id is set before the other checks
    // whenever the file holds one.
    bool LoadFromDisk(const std::string &fileName);

    int Id = 0;
    // The recipient.
    std::string Email;
    std::string Subject;
    std::string SenderAddress;
    std::string SenderDescription;
    std::string Content;
    // Empty: the dispatcher's own server.
    std::string SMTPServer;
    int SMTPPort = 25;
    bool SMTPTLS = false;
    bool SMTPSSL = false;
    // Empty: the dispatcher's own credentials, at its own server only.
    std::string SMTPUsername;
    std::string SMTPPassword;

private:
    TBlowfishCfb8 FCipher;
};
