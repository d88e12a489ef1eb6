#pragma once

#include <string>

namespace adminutility {

// The e-mail dispatcher's SMTP account as the credentials store in the base
// folder holds it (slots 4 to 6).
struct TMailAccount {
    bool Authentication = false;  // slot 4 "TRUE"
    std::string User;
    std::string Password;
};

// The saved account: user and password only while authentication is on;
// nothing without a store, which reading never creates. Raises when the
// store cannot be read.
TMailAccount StoredMailAccount();

// Saves the account into the store by the rule the dispatcher reads
// (WriteMailAccount): an empty user turns authentication off and empties
// both slots. A store created here gets the base folder's owner. Raises when
// the store cannot be written.
void SaveMailAccount(const std::string &user, const std::string &password);

} // namespace adminutility
