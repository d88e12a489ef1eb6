#pragma once

#include <string>

namespace kroshare {

// The stored form of a password and the login challenge. Stored passwords
// and every peer depend on these exact compositions.

// MD5 of the Windows-1252 bytes of user + "|" + password, as 32 lower-case
// hexadecimal digits. Callers pass the user name upper-cased.
std::string GetPasswordHash(const std::string &user, const std::string &password);

// A fresh random GUID in registry form, "{XXXXXXXX-XXXX-4XXX-XXXX-XXXXXXXXXXXX}"
// in upper case: the challenge a server sends.
std::string GetRandomData();

// MD5 of the bytes of first + second, as 32 lower-case hexadecimal digits:
// the answer to a challenge, GetRandomChallenge(GetPasswordHash(...), challenge).
std::string GetRandomChallenge(const std::string &first, const std::string &second);

} // namespace kroshare
