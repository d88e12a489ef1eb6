#pragma once

#include <string>
#include <vector>

namespace platform {

// The Windows-domain look-ups of the logins. A Linux machine belongs to no
// such domain: there is no domain and no domain group, so the shared
// account's domain check fails and the normal login is used. Stateless;
// any thread.
class TVeltoDomain {
public:
    // The machine's domain; always empty here.
    static std::string GetDomain();
    // The account name of the process's effective user. Raises
    // EPlatformError when the system cannot name it.
    static std::string GetDomainUsername();
    // Appends the names of `user`'s groups on the domain `server`; there is
    // no domain, so nothing is appended.
    static void ListGroups(const std::string &server, const std::string &user, std::vector<std::string> &list);
};

} // namespace platform
