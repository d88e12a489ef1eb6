/*
 * Answers the domain look-ups with nothing and takes the account name from the system's user
 * database by effective user id.
 */
#include "platform/uVeltoDomain.h"

#include "platform/uPlatformError.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {

std::string TVeltoDomain::GetDomain()
{
    return {};
}

std::string TVeltoDomain::GetDomainUsername()
{
    const long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when it knows no limit; the buffer is then 16384 bytes.
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd *result = nullptr;
    const int error = getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &result);
    // An unknown id is no error: getpwuid_r returns 0 and leaves result null.
    if (error != 0 || !result || !result->pw_name)
        throw EPlatformError(std::string("The user of this process has no name: ") +
                             (error != 0 ? std::strerror(error) : "no such user"));
    return result->pw_name;
}

void TVeltoDomain::ListGroups(const std::string &, const std::string &, std::vector<std::string> &)
{
}

} // namespace platform
