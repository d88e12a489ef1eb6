#pragma once

#include <string>
#include <string_view>

// The administrator's credentials of the local Firebird server, as its
// package keeps them in a root-only shell file (ISC_USER=…, ISC_PASSWORD="…").
struct TFirebirdServerCredentials {
    std::string User;
    std::string Password;
};

inline constexpr const char *FirebirdServerCredentialsFile = "/etc/firebird/3.0/SYSDBA.password";

// Raises EInOutError when the file cannot be read and EConvertError when it
// lacks an entry or a value is malformed. Neither text quotes the password.
TFirebirdServerCredentials ReadFirebirdServerCredentials(const std::string &fileName = FirebirdServerCredentialsFile);
TFirebirdServerCredentials ParseFirebirdServerCredentials(std::string_view text);
