#include "testing/uFirebirdServer.h"

#include "KroShare/uKroExceptions.h"

#include <gtest/gtest.h>

using namespace kroshare;

namespace {

TEST(FirebirdServerTest, ReadsShellAssignments)
{
    struct TCase {
        const char *Text;
        const char *User;
        const char *Password;
    };
    const TCase cases[] = {
        {"# comment\n\nISC_USER=sysdba\nISC_PASSWORD=\"s3cr3t\"\n", "sysdba", "s3cr3t"},
        {"ISC_USER='SYSDBA'   # admin\r\n  ISC_PASSWORD=plain\r\n", "SYSDBA", "plain"},
        {"ISC_PASSWORD=\"a b\\\"c\\\\d\\x\"'#$'\nOTHER=1\nISC_USER=u", "u", "a b\"c\\d\\x#$"},
        {"ISC_USER=old\nISC_USER=new\nISC_PASSWORD=p", "new", "p"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Text);
        const TFirebirdServerCredentials credentials = ParseFirebirdServerCredentials(c.Text);
        EXPECT_EQ(credentials.User, c.User);
        EXPECT_EQ(credentials.Password, c.Password);
    }
}

TEST(FirebirdServerTest, RejectsIncompleteFilesWithoutQuotingThePassword)
{
    for (const char *text : {"ISC_USER=sysdba\n", "ISC_PASSWORD=secret\n", "ISC_USER=sysdba\nISC_PASSWORD=\"secret\n",
                             "ISC_USER=sysdba\nISC_PASSWORD=secret trailing\n"}) {
        SCOPED_TRACE(text);
        try {
            ParseFirebirdServerCredentials(text);
            ADD_FAILURE() << "accepted";
        } catch (const EConvertError &e) {
            EXPECT_EQ(std::string(e.what()).find("secret"), std::string::npos) << e.what();
        }
    }
}

TEST(FirebirdServerTest, NamesTheMissingFile)
{
    const std::string file = "/nonexistent/velto/SYSDBA.password";
    try {
        ReadFirebirdServerCredentials(file);
        FAIL() << "read a missing file";
    } catch (const EInOutError &e) {
        EXPECT_NE(std::string(e.what()).find(file), std::string::npos) << e.what();
    }
}

} // namespace
