#include "server/controllers/r3302/uR3302LogArchive.h"

#include "server/controllers/tests/R3302ZipWriter.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace server;

using namespace R3302LogArchive;

TEST(R3302LogArchive, TheFirstEntryIsTheLog)
{
    EXPECT_EQ(ExtractFirstEntry(MakeZip({{"log.csv", "t,12|1\n100,1\n"}, {"other.csv", "x"}}), 1000),
              "t,12|1\n100,1\n");
    EXPECT_EQ(ExtractFirstEntry(MakeZip({{"empty.csv", ""}}), 1000), "");
    EXPECT_EQ(ExtractFirstEntry(MakeZip({}), 1000), std::nullopt);
}

// The unpacked log is capped: the last size accepted and the first refused.
TEST(R3302LogArchive, TheUnpackedLogIsCapped)
{
    // Compresses well: a small archive unpacks to the full size.
    const std::string log(100000, '7');
    const std::vector<std::uint8_t> zip = MakeZip({{"log.csv", log}});
    ASSERT_LT(zip.size(), 10000u);
    EXPECT_EQ(ExtractFirstEntry(zip, log.size())->size(), log.size());
    EXPECT_EQ(ErrorOf([&] { ExtractFirstEntry(zip, log.size() - 1); }),
              "ER3302LogArchiveError: The measurement log is larger than 99999 bytes");
}

TEST(R3302LogArchive, BytesThatAreNoZipArchiveAreRefusedWithTheReadersReason)
{
    const std::vector<std::uint8_t> junk(100, 'x');
    const std::string error = ErrorOf([&] { ExtractFirstEntry(junk, 1000); });
    EXPECT_TRUE(error.starts_with("ER3302LogArchiveError: ")) << error;
    EXPECT_GT(error.size(), std::string("ER3302LogArchiveError: ").size());

    // A cut archive: its central directory is gone.
    std::vector<std::uint8_t> cut = MakeZip({{"log.csv", std::string(5000, 'a')}});
    cut.resize(cut.size() / 2);
    EXPECT_TRUE(ErrorOf([&] { ExtractFirstEntry(cut, 100000); }).starts_with("ER3302LogArchiveError: "));
}

TEST(R3302LogArchive, SavingCreatesTheFolder)
{
    const TTempFolder folder;
    const std::vector<std::uint8_t> zip = MakeZip({{"log.csv", "abc"}});
    const std::string file = (folder.Path() / "a" / "b" / "log.zip").string();
    SaveToFile(zip, file);
    const std::string saved = ReadWholeFile(file);
    EXPECT_EQ(std::vector<std::uint8_t>(saved.begin(), saved.end()), zip);
}
