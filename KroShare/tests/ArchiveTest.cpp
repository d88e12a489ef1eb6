#include "KroShare/uArchive.h"

#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using TEntries = std::map<std::string, std::string>;

// The entries of an archive as libarchive's reader sees them with
// `password`; raises EArchive with the reader's error.
TEntries ReadWithLibarchive(const fs::path &path, const std::string &password)
{
    const std::unique_ptr<archive, decltype(&archive_read_free)> reader(archive_read_new(), &archive_read_free);
    archive_read_support_format_all(reader.get());
    archive_read_support_filter_all(reader.get());
    if (!password.empty())
        archive_read_add_passphrase(reader.get(), password.c_str());
    if (archive_read_open_filename(reader.get(), path.c_str(), 65536) != ARCHIVE_OK)
        throw EArchive(archive_error_string(reader.get()));
    TEntries entries;
    archive_entry *entry = nullptr;
    int result;
    while ((result = archive_read_next_header(reader.get(), &entry)) == ARCHIVE_OK) {
        std::string contents;
        char buffer[65536];
        la_ssize_t got;
        while ((got = archive_read_data(reader.get(), buffer, sizeof buffer)) > 0)
            contents.append(buffer, static_cast<std::size_t>(got));
        if (got < 0)
            throw EArchive(archive_error_string(reader.get()));
        entries[archive_entry_pathname(entry)] = contents;
    }
    if (result != ARCHIVE_EOF)
        throw EArchive(archive_error_string(reader.get()));
    return entries;
}

// Runs a shell command line of the test's own making; answers its exit code.
int RunShell(const std::string &command)
{
    const int status = std::system((command + " >/dev/null 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Extracts an archive with 7zz into `into` (created); answers 7zz's exit code.
int ExtractWith7zz(const fs::path &archivePath, const std::string &password, const fs::path &into)
{
    fs::create_directories(into);
    return RunShell("7zz x -y '-p" + password + "' '-o" + into.string() + "' '" + archivePath.string() + "'");
}

TEntries FilesIn(const fs::path &folder)
{
    TEntries files;
    for (const fs::directory_entry &entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files[fs::relative(entry.path(), folder).string()] = ReadWholeFile(entry.path());
    return files;
}

// Bytes that deflate cannot shrink much, so a wrong key shows as garbage.
std::string RandomBytes(std::size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char &byte : bytes)
        byte = static_cast<char>(random());
    return bytes;
}

std::vector<std::string> FolderNames(const fs::path &folder)
{
    std::vector<std::string> names;
    for (const fs::directory_entry &entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class ArchiveTest : public testing::Test {
protected:
    TTempFolder FFolder;
};

TEST_F(ArchiveTest, AZipWithAPasswordOpensWithItOnly)
{
    fs::create_directories(FFolder / "data" / "deep");
    const std::string binary = RandomBytes(200'000, 1);
    WriteWholeFile(FFolder / "data" / "deep" / "SS.dat", "line one\rline two\r");
    WriteWholeFile(FFolder / "data" / "bin.dat", binary);
    const fs::path zip = FFolder / "HB_123.zip";
    {
        TZipArchiveWriter writer(zip.string(), "12:34:56");
        writer.AddFile(FFolder.File("data/deep/SS.dat"));
        writer.AddFile(FFolder.File("data/bin.dat"), "renamed.dat");
        writer.AddData("DF.dat", "drive C\r");
        writer.AddData("empty.txt", "");
        EXPECT_FALSE(fs::exists(zip)) << "the archive appears only when saved";
        writer.Save();
    }
    const TEntries expected = {
        {"SS.dat", "line one\rline two\r"}, {"renamed.dat", binary}, {"DF.dat", "drive C\r"}, {"empty.txt", ""}};
    EXPECT_EQ(ReadWithLibarchive(zip, "12:34:56"), expected);
    EXPECT_EQ(FolderNames(FFolder.Path()), (std::vector<std::string>{"HB_123.zip", "data"})) << "no temporary left";

    EXPECT_THROW(ReadWithLibarchive(zip, "wrong"), EArchive);
    EXPECT_THROW(ReadWithLibarchive(zip, ""), EArchive);
    // Another reader: 7zz opens it with the password and not without.
    EXPECT_EQ(RunShell("7zz t '-p12:34:56' '" + zip.string() + "'"), 0);
    EXPECT_NE(RunShell("7zz t -pwrong '" + zip.string() + "'"), 0);
    EXPECT_EQ(ExtractWith7zz(zip, "12:34:56", FFolder / "out"), 0);
    EXPECT_EQ(FilesIn(FFolder / "out"), expected);
}

TEST_F(ArchiveTest, AZipIsDeflatedAtTheHighestLevel)
{
    std::string text;
    for (int i = 0; i < 20'000; ++i)
        text += "2024-05-0" + std::to_string(i % 9) + " 12:00:00;U=" + std::to_string(i % 97) + ";I=1.5\r\n";
    const fs::path zip = FFolder / "plain.zip";
    TZipArchiveWriter writer(zip.string(), "");
    writer.AddData("log.txt", text);
    writer.Save();
    EXPECT_EQ(ReadWithLibarchive(zip, ""), (TEntries{{"log.txt", text}}));
    // 7zz's listing names the method of each entry.
    const fs::path listing = FFolder / "listing";
    ASSERT_EQ(std::system(("7zz l -slt '" + zip.string() + "' >'" + listing.string() + "'").c_str()), 0);
    EXPECT_NE(ReadWholeFile(listing).find("Method = Deflate"), std::string::npos) << ReadWholeFile(listing);
    EXPECT_LT(fs::file_size(zip), text.size() / 10);
}

TEST_F(ArchiveTest, AFileThatCannotBeReadRaisesAndTheArchiveStaysUsable)
{
    fs::create_directories(FFolder / "a folder");
    WriteWholeFile(FFolder / "one.dat", "one");
    const fs::path zip = FFolder / "out.zip";
    TZipArchiveWriter writer(zip.string(), "pw");
    writer.AddFile(FFolder.File("one.dat"));
    EXPECT_THROW(writer.AddFile(FFolder.File("missing.dat")), EArchive);
    EXPECT_THROW(writer.AddFile(FFolder.File("a folder")), EArchive);
    writer.AddData("two.dat", "two");
    writer.Save();
    EXPECT_EQ(ReadWithLibarchive(zip, "pw"), (TEntries{{"one.dat", "one"}, {"two.dat", "two"}}));
}

TEST_F(ArchiveTest, NoFileIsLeftByAnAbandonedOrFailedWriter)
{
    {
        TZipArchiveWriter writer(FFolder.File("abandoned.zip"), "pw");
        writer.AddData("a.dat", RandomBytes(100'000, 2));
        EXPECT_EQ(FolderNames(FFolder.Path()).size(), 1u) << "the temporary beside it";
    }
    EXPECT_TRUE(fs::is_empty(FFolder.Path()));

    // A folder that does not exist: the writer cannot even start.
    EXPECT_THROW(TZipArchiveWriter(FFolder.File("no folder/x.zip"), "pw"), EArchive);
    // The path is taken by a folder: the move into place fails.
    fs::create_directories(FFolder / "taken.zip" / "inside");
    {
        TZipArchiveWriter writer(FFolder.File("taken.zip"), "pw");
        writer.AddData("a.dat", "a");
        EXPECT_THROW(writer.Save(), EArchive);
    }
    EXPECT_EQ(FolderNames(FFolder.Path()), (std::vector<std::string>{"taken.zip"}));
}

TEST_F(ArchiveTest, EntryNamesAreBare)
{
    TZipArchiveWriter writer(FFolder.File("names.zip"), "");
    for (const std::string name : {"", "../evil.dat", "sub/x.dat", "/etc/passwd", ".", ".."}) {
        SCOPED_TRACE(name);
        EXPECT_THROW(writer.AddData(name, "x"), EArchive);
    }
    writer.AddData("ok.dat", "x");
    writer.Save();
    EXPECT_EQ(ReadWithLibarchive(FFolder / "names.zip", ""), (TEntries{{"ok.dat", "x"}}));
}

class SevenZipTest : public ArchiveTest {
protected:
    void SetUp() override
    {
        fs::create_directories(FFolder / "controller");
        for (int i = 0; i < 3; ++i)
            WriteWholeFile(FFolder / "controller" / ("R3300_" + std::to_string(i) + ".dat"),
                           "record " + std::to_string(i) + "\r\n" + RandomBytes(5000, i));
    }
    std::vector<std::string> Names() const { return {"R3300_0.dat", "R3300_1.dat", "R3300_2.dat"}; }
    TEntries Files() const
    {
        TEntries files;
        for (const std::string &name : Names())
            files[name] = ReadWholeFile(FFolder / "controller" / name);
        return files;
    }
};

TEST_F(SevenZipTest, ItHoldsTheBareNamesAndOpensWithThePasswordOnly)
{
    const fs::path archive7z = FFolder / "out" / "Data_05May2024_1.bin";
    fs::create_directories(archive7z.parent_path());
    Write7zArchive(archive7z.string(), FFolder.File("controller"), Names(), "p@ss word:'\"$x");
    ASSERT_TRUE(fs::is_regular_file(archive7z));
    EXPECT_EQ(FolderNames(archive7z.parent_path()), (std::vector<std::string>{"Data_05May2024_1.bin"}));

    EXPECT_EQ(ExtractWith7zz(archive7z, "p@ss word:'\\''\"$x", FFolder / "x"), 0);
    EXPECT_EQ(FilesIn(FFolder / "x"), Files());
    EXPECT_NE(ExtractWith7zz(archive7z, "wrong", FFolder / "wrong"), 0);
    EXPECT_NE(RunShell("7zz x -y '-o" + (FFolder / "none").string() + "' '" + archive7z.string() + "' </dev/null"), 0);
    // A folder of ours is left as it was.
    EXPECT_EQ(FolderNames(FFolder / "controller"), Names());
}

TEST_F(SevenZipTest, AFailureRaisesAndLeavesNoArchive)
{
    const fs::path archive7z = FFolder / "out.7z";
    std::vector<std::string> names = Names();
    names.push_back("missing.dat");
    try {
        Write7zArchive(archive7z.string(), FFolder.File("controller"), names, "pw");
        FAIL() << "no error";
    } catch (const EArchive &e) {
        // The program's own words reach the message.
        EXPECT_NE(std::string(e.what()).find("missing.dat"), std::string::npos) << e.what();
    }
    EXPECT_EQ(FolderNames(FFolder.Path()), (std::vector<std::string>{"controller"}));

    EXPECT_THROW(Write7zArchive(archive7z.string(), FFolder.File("no such folder"), Names(), "pw"), EArchive);
    EXPECT_THROW(Write7zArchive(archive7z.string(), FFolder.File("controller"), {"../R3300_0.dat"}, "pw"), EArchive);
    EXPECT_THROW(Write7zArchive(archive7z.string(), FFolder.File("controller"), {}, "pw"), EArchive);
    EXPECT_THROW(Write7zArchive(archive7z.string(), FFolder.File("controller"), Names(), ""), EArchive);
    EXPECT_THROW(Write7zArchive(archive7z.string(), FFolder.File("controller"), Names(), "a\nb"), EArchive);
    EXPECT_EQ(FolderNames(FFolder.Path()), (std::vector<std::string>{"controller"}));
}

} // namespace
