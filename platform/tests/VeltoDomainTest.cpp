#include "platform/uVeltoDomain.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

// No domain: the shared account's domain check finds nothing to match.
TEST(VeltoDomain, NoDomainNoGroupsAndTheProcesssOwnUser)
{
    EXPECT_EQ(platform::TVeltoDomain::GetDomain(), "");
    const passwd *entry = getpwuid(geteuid());
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(platform::TVeltoDomain::GetDomainUsername(), entry->pw_name);

    std::vector<std::string> groups = {"kept"};
    platform::TVeltoDomain::ListGroups("", platform::TVeltoDomain::GetDomainUsername(), groups);
    EXPECT_EQ(groups, std::vector<std::string>{"kept"});
}

} // namespace
