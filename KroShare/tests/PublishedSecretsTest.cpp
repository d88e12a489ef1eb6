/*
 * Checks which warning lines PublishedSecretWarnings returns for a credentials store file, given
 * pairs of a slot and its published value. The fixture keeps the machine key and the store in a
 * temporary folder. The tests fill the store through TVeltoSecurity, and the function then gets
 * only the path, so a written value counts once SaveToFile has put it on disk.
 */
#include "KroShare/uKroExceptions.h"
#include "KroShare/uPublishedSecrets.h"
#include "KroShare/uVeltoSecurity.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdlib.h>
#include <string>
#include <vector>

using namespace kroshare;

namespace fs = std::filesystem;

namespace {

const std::string ObjectKeyWarning = "The key of the e-mail object files (credentials slot 7) is the published "
                                     "default: store this installation's own with \"VeltoSetup "
                                     "store-email-object-key\"";
const std::string ConsoleWarning = "The password of the maintenance console's login (credentials slot 11) is the "
                                   "published default: store this installation's own with \"VeltoSetup "
                                   "store-console-password\"";

class PublishedSecrets : public testing::Test {
protected:
    PublishedSecrets() { ::setenv("VELTO_MACHINE_KEY", FTemp.File("machine.key").c_str(), 1); }
    ~PublishedSecrets() override { ::unsetenv("VELTO_MACHINE_KEY"); }

    // Both slots are asked in one call, the object key first, and the expected lists rely on that
    // order. Each pair carries the value to compare with the slot's content.
    std::vector<std::string> Warnings() const
    {
        return PublishedSecretWarnings(FStore, {{VeltoSecuritySlot::MailObjectKey, "published-object-key"},
                                                {VeltoSecuritySlot::ConsoleCallPassword, "QUORV"}});
    }

    TTempFolder FTemp;
    // Must stay declared after FTemp, because its initializer asks that folder for the path.
    std::string FStore = FTemp.File("security.dat");
};

// A secret is at its default while its slot is empty or holds that value,
// and wherever no store can be read; the lines come in the order asked.
TEST_F(PublishedSecrets, EverySecretAtItsDefaultGetsOneLineInTheOrderAsked)
{
    using TLines = std::vector<std::string>;
    EXPECT_EQ(Warnings(), (TLines{ObjectKeyWarning, ConsoleWarning})) << "no store";
    EXPECT_FALSE(fs::exists(FStore)) << "asking makes no store";

    const struct {
        const char *Case;
        std::string ObjectKey, Console;
        TLines Expected;
    } cases[] = {
        {"both empty", "", "", {ObjectKeyWarning, ConsoleWarning}},
        {"both the published values", "published-object-key", "QUORV", {ObjectKeyWarning, ConsoleWarning}},
        {"one own", "own object key 1234", "QUORV", {ConsoleWarning}},
        {"the published value in other letter case is another", "Published-Object-Key", "quorv", {}},
    };
    // The cases share one store file, so each writes both slots to leave nothing of the case
    // before. In "one own", slot 7 holds "own object key 1234", which differs from
    // "published-object-key", while slot 11 holds "QUORV" as asked, so just the console line
    // remains.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Case);
        TVeltoSecurity store(FStore);
        store.WriteData(VeltoSecuritySlot::MailObjectKey, c.ObjectKey);
        store.WriteData(VeltoSecuritySlot::ConsoleCallPassword, c.Console);
        store.SaveToFile();
        EXPECT_EQ(Warnings(), c.Expected);
    }

    WriteWholeFile(FStore, "not a credentials store");
    EXPECT_EQ(Warnings(), (TLines{ObjectKeyWarning, ConsoleWarning})) << "an unreadable store";
    EXPECT_EQ(ReadWholeFile(FStore), "not a credentials store");
}

TEST_F(PublishedSecrets, ASlotWithoutAPublishedSecretIsAProgrammingError)
{
    EXPECT_THROW(PublishedSecretWarnings(FStore, {{VeltoSecuritySlot::DatabasePassword, "masterkey"}}),
                 EAssertionFailed);
    // This test makes no store, so a listed slot counts as being at its default and gives its line
    // even for the made-up value "x".
    for (const TPublishedSecretSlot &slot : PublishedSecretSlots())
        EXPECT_EQ(PublishedSecretWarnings(FStore, {{slot.Slot, "x"}}).size(), 1u) << slot.Slot;
}

} // namespace
