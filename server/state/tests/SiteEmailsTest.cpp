#include "server/engine/uVeltoServerEngine.h"
#include "server/settings/uServerParameters.h"
#include "server/settings/uServerServices.h"
#include "server/state/uSiteEmails.h"
#include "testing/uLogCapture.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace server;

namespace {

using TAddresses = std::optional<std::vector<std::string>>;

TAddresses AddressesOf(const TSiteEmails &emails, int r3300Id)
{
    const std::vector<std::string> *list = emails.GetSiteEmails(r3300Id);
    return list ? TAddresses(*list) : std::nullopt;
}

} // namespace

TEST(SiteEmailsTest, EverySiteSectionAndEmailKeyIsReadInNumberOrder)
{
    const struct {
        std::string File;
        int Site;
        TAddresses Expected;
    } cases[] = {
        {"[Site5]\r\nEmail7=five@example.com\r\n", 5, std::vector<std::string>{"five@example.com"}},
        {"[Site5]\r\nEmail7=five@example.com\r\n", 6, std::nullopt},
        {"", 5, std::nullopt},
        // Gaps, and keys in the file out of number order.
        {"[Site12]\nEmail10=c@x\nEmail3=b@x\nEmail0=a@x\n", 12, std::vector<std::string>{"a@x", "b@x", "c@x"}},
        // Numbers beyond 1024: later controllers and long address lists.
        {"[Site2000]\nEmail0=a@x\nEmail1500=b@x\n", 2000, std::vector<std::string>{"a@x", "b@x"}},
        {"[Site1024]\nEmail1024=a@x\n[Site1025]\nEmail1025=b@x\n", 1025, std::vector<std::string>{"b@x"}},
        {"[Site2147483647]\nEmail1=a@x\n", 2147483647, std::vector<std::string>{"a@x"}},
        // Names match in any letter case; other keys and empty values give
        // no address.
        {"[SITE3]\nemail1=a@x\nName=North\nEmail2=\n", 3, std::vector<std::string>{"a@x"}},
        {"[Site3]\nName=North\n", 3, std::vector<std::string>{}},
        {"[Site3]\n", 3, std::nullopt},
        // Not a site section: a sign, a leading zero, a number too large.
        {"[Site-3]\nEmail1=a@x\n", -3, std::nullopt},
        {"[Site03]\nEmail1=a@x\n", 3, std::nullopt},
        {"[Site2147483648]\nEmail1=a@x\n", -2147483648, std::nullopt},
        // The file is Windows-1252.
        {"[Site4]\nEmail1=J\xF6rg <j@x>\n", 4, std::vector<std::string>{"J\xC3\xB6rg <j@x>"}},
    };
    for (const auto &c : cases) {
        const TTempFolder folder;
        WriteWholeFile(folder / "SiteEmails.ini", c.File);
        EXPECT_EQ(AddressesOf(TSiteEmails(folder.File("SiteEmails.ini")), c.Site), c.Expected) << c.File;
    }
}

TEST(SiteEmailsTest, AMissingOrUnreadableFileGivesAnEmptyTable)
{
    const TTempFolder folder;
    EXPECT_EQ(AddressesOf(TSiteEmails(folder.File("SiteEmails.ini")), 0), std::nullopt);

    // A folder of the name cannot be read as a file.
    std::filesystem::create_directory(folder / "SiteEmails.ini");
    TLogCapture log;
    EXPECT_EQ(AddressesOf(TSiteEmails(folder.File("SiteEmails.ini")), 0), std::nullopt);
    EXPECT_EQ(log.Containing("Site e-mail addresses not read from " + folder.File("SiteEmails.ini")).size(), 1u);
}

class SiteEmailsEngineTest : public ::testing::Test {
protected:
    SiteEmailsEngineTest() { FSettings.ProgramFolder = FFolder.Path().string() + "/"; }

    TTempFolder FFolder;
    TServerParameters FSettings;
    const TServerServices FServices{FSettings};
};

// Each engine reads the file when it is made, so a change reaches the next
// engine without a restart.
TEST_F(SiteEmailsEngineTest, EachEngineReadsTheFileInTheProgramFolderWhenMade)
{
    WriteWholeFile(FFolder / "SiteEmails.ini", "[Site5]\r\nEmail7=five@example.com\r\n");
    const TVeltoServerEngine first(FServices);
    EXPECT_EQ(AddressesOf(first.SiteEmails(), 5), std::vector<std::string>{"five@example.com"});

    WriteWholeFile(FFolder / "SiteEmails.ini", "[Site5]\r\nEmail1=new@example.com\r\n");
    const TVeltoServerEngine second(FServices);
    EXPECT_EQ(AddressesOf(second.SiteEmails(), 5), std::vector<std::string>{"new@example.com"});
    EXPECT_EQ(AddressesOf(first.SiteEmails(), 5), std::vector<std::string>{"five@example.com"});
}
