/*
 * Checks the contents file kept beside a database backup, from the first write with state, size
 * and site sections to the final outcome. The fixture's tests store monitors and measurements in
 * the database of the base class, write the file and read it back through TIniFile. The plain
 * tests need only a temporary folder, since they cover an absent database file and the parsing of
 * the size.
 */
#include "testing/uMaintenanceDatabase.h"
#include "services/uBackupMetaData.h"

#include "KroShare/uIniFile.h"
#include "model/inputs/uDeviceInputStringVoltage.h"
#include "model/measurements/uDeviceInputDataHeader.h"
#include "testing/uTestSupport.h"

#include <gmock/gmock.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace kroshare;
using namespace model;

using namespace services;
using ::testing::ElementsAre;

namespace {

namespace fs = std::filesystem;

// Dates shown to people follow the environment's LC_TIME; held for one test.
class TTimeLocaleEnvironment {
public:
    explicit TTimeLocaleEnvironment(const char *locale)
    {
        // The old value is copied because the pointer from getenv may not survive the setenv
        // below. LC_ALL is the variable to change, as it overrides LC_TIME.
        if (const char *old = std::getenv("LC_ALL"))
            FOld = old;
        setenv("LC_ALL", locale, 1);
    }
    ~TTimeLocaleEnvironment()
    {
        // An empty optional means the variable was not set, which differs from set but empty, so
        // it is removed again.
        if (FOld)
            setenv("LC_ALL", FOld->c_str(), 1);
        else
            unsetenv("LC_ALL");
    }

private:
    std::optional<std::string> FOld;
};

class BackupMetaData : public MaintenanceDatabase {
protected:
    std::string DatabaseFile() const { return FDatabase.Database().FilePath().string(); }
    void Write() { WriteMetaDataFile(FBackup, DatabaseFile(), Params().User, Params().Password); }

    // Declared before the two paths, whose initialisers call it.
    TTempFolder FFolder;
    const std::string FBackup = FFolder.File("05Mar26_142501VeltoBackup.fbk");
    const std::string FContents = FFolder.File("05Mar26_142501VeltoBackup.txt");
};

} // namespace

TEST_F(BackupMetaData, TheContentsFileGoesFromRunningToItsOutcomeWithEverySite)
{
    // Must be in place before Write, which puts the dates into the file as text.
    const TTimeLocaleEnvironment german("de_DE.UTF-8");
    const int north = StoreMonitor("North");
    const int input = Stored<TDeviceInputStringVoltage>([&](TDeviceInputStringVoltage &string) {
        string.SetR3300ID(north);
        string.SetDeviceType("3");
    });
    Stored<TDeviceInputDataHeader>([&](TDeviceInputDataHeader &header) {
        header.SetDeviceInputID(input);
        header.SetStartDate(EncodeDateTime(2025, 3, 4, 10, 30, 0, 0));
    });
    StoreMonitor("South");

    EXPECT_EQ(BackupMetaDataFile(FBackup), FContents);
    const std::int64_t size = static_cast<std::int64_t>(fs::file_size(DatabaseFile()));
    Write();
    const TIniFile file(FContents);
    EXPECT_EQ(file.ReadString("info", "state", ""), "running");
    EXPECT_EQ(file.ReadString("info", "fdb_size", ""), std::to_string(size));
    EXPECT_THAT(file.ReadSections(), ElementsAre("info", "site0", "site1"));
    // The order of the sites is not fixed, so the section of "North" is looked up first.
    const std::string section = file.ReadString("site0", "sitename", "") == "North" ? "site0" : "site1";
    EXPECT_THAT(file.ReadSection(section),
                ElementsAre("sitename", "siteid", "strings", "monoblocks", "first_discharge", "last_discharge",
                            "first_long_term", "last_long_term", "first_discharge_date", "last_discharge_date",
                            "first_long_term_date", "last_long_term_date"));
    EXPECT_EQ(file.ReadInteger(section, "siteid", -1), north);
    EXPECT_EQ(file.ReadInteger(section, "strings", -1), 1);
    // Whole days since 1899-12-30: 2025-03-04 is day 45720, and the 10:30 of the header is
    // dropped.
    EXPECT_EQ(file.ReadString(section, "first_discharge", ""), "45720");
    // The machine's short date, not a fixed form.
    EXPECT_EQ(file.ReadString(section, "first_discharge_date", ""), "04.03.2025");
    EXPECT_EQ(ReadMetaDataDatabaseSize(FBackup), size);

    FinishMetaDataFile(FBackup, true);
    EXPECT_EQ(TIniFile(FContents).ReadString("info", "state", ""), "complete");
    // A second call replaces the outcome of the first.
    FinishMetaDataFile(FBackup, false);
    EXPECT_EQ(TIniFile(FContents).ReadString("info", "state", ""), "failed");
}

// A refused summary raises after the state and size are written, so the
// backup's outcome can still be recorded.
TEST_F(BackupMetaData, ARefusedSummaryKeepsWhatWasWrittenBefore)
{
    StoreMonitor("North");
    EXPECT_THROW(WriteMetaDataFile(FBackup, DatabaseFile(), Params().User, Params().Password + "-wrong"), EFbError);
    const TIniFile file(FContents);
    EXPECT_THAT(file.ReadSections(), ElementsAre("info"));
    EXPECT_EQ(file.ReadString("info", "state", ""), "running");
    // A size that cannot be read counts as 0 and fails here too.
    EXPECT_GT(ReadMetaDataDatabaseSize(FBackup).value_or(0), 0);
}

// Neither call raises or creates the contents file, and reading the size then gives no value at
// all, unlike the -1 for a file without a usable size.
TEST(BackupMetaDataFile, NothingIsWrittenWithoutTheDatabaseFile)
{
    const TTempFolder folder;
    const std::string backup = folder.File("db.fbk");
    WriteMetaDataFile(backup, folder.File("missing.fdb"), "SYSDBA", "unused");
    FinishMetaDataFile(backup, true);
    EXPECT_FALSE(fs::exists(folder / "db.txt"));
    EXPECT_EQ(ReadMetaDataDatabaseSize(backup), std::nullopt);
}

TEST(BackupMetaDataFile, TheDatabaseSizeIsReadAs64Bits)
{
    // 5000000000 is above 4294967295, the largest unsigned 32-bit value. An absent entry and one
    // with trailing letters both give -1.
    const TTempFolder folder;
    const std::string backup = folder.File("db.fbk");
    const std::pair<const char *, std::int64_t> cases[] = {
        {"[info]\nfdb_size=5000000000\n", 5000000000},
        {"[info]\nstate=complete\n", -1},
        {"[info]\nfdb_size=12x\n", -1},
    };
    for (const auto &[text, size] : cases) {
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // it is read; each case replaces the one before.
        std::ofstream(folder.File("db.txt")) << text;
        EXPECT_EQ(ReadMetaDataDatabaseSize(backup), size) << text;
    }
}
