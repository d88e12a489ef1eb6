/*
 * Checks the writing side of archives: TZipArchiveWriter, Write7zArchive and CompressTo7zSBB. What
 * they write is read back by independent readers, libarchive and the 7zz program, and compared as
 * a map from entry name to contents. The fixtures build on one another: a temporary folder, then
 * sample files in it, then a shell script named 7zz placed first on PATH that records how it was
 * called. Folder listings after successes and failures show whether a temporary file was left. The
 * tests without the script need a real 7zz on PATH.
 */
#include "KroShare/uArchive.h"

#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace kroshare;

namespace {

namespace fs = std::filesystem;

using TEntries = std::map<std::string, std::string>;

// The entries of an archive as libarchive's reader sees them with
// `password`; raises EArchive with the reader's error.
TEntries ReadWithLibarchive(const fs::path &path, const std::string &password)
{
    // Freed by the deleter, also when one of the throws below leaves the function.
    const std::unique_ptr<archive, decltype(&archive_read_free)> reader(archive_read_new(), &archive_read_free);
    archive_read_support_format_all(reader.get());
    archive_read_support_filter_all(reader.get());
    // With an empty password none is registered, so an encrypted entry makes libarchive report an
    // error, which is what the tests without a password look for.
    if (!password.empty())
        archive_read_add_passphrase(reader.get(), password.c_str());
    if (archive_read_open_filename(reader.get(), path.c_str(), 65536) != ARCHIVE_OK)
        throw EArchive(archive_error_string(reader.get()));
    TEntries entries;
    archive_entry *entry = nullptr;
    int result;
    // Any result but OK ends the loop, so a mere warning is also raised as an error below; only a
    // clean end of the archive returns the entries.
    while ((result = archive_read_next_header(reader.get(), &entry)) == ARCHIVE_OK) {
        std::string contents;
        char buffer[65536];
        la_ssize_t got;
        // archive_read_data gives 0 at the end of an entry and a negative code on failure. A wrong
        // password can surface here, after the header was read without trouble.
        while ((got = archive_read_data(reader.get(), buffer, sizeof buffer)) > 0)
            contents.append(buffer, static_cast<std::size_t>(got));
        if (got < 0)
            throw EArchive(archive_error_string(reader.get()));
        // The map drops the order of entries, and a repeated name keeps the later contents. Tests
        // that care about order use MethodsBy7zz instead.
        entries[archive_entry_pathname(entry)] = contents;
    }
    if (result != ARCHIVE_EOF)
        throw EArchive(archive_error_string(reader.get()));
    return entries;
}

// Runs a shell command line of the test's own making; answers its exit code.
int RunShell(const std::string &command)
{
    // Unpacks the wait status, so a 7zz that exits with 2 gives 2, and a shell that did not exit
    // normally gives -1.
    const int status = std::system((command + " >/dev/null 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Extracts an archive with 7zz into `into` (created); answers 7zz's exit code.
int ExtractWith7zz(const fs::path &archivePath, const std::string &password, const fs::path &into)
{
    fs::create_directories(into);
    // The password is placed between single quotes as it stands, so a caller whose password
    // contains a single quote must pass it already escaped for the shell. -y answers 7zz's
    // questions, so it does not wait for input about overwriting.
    return RunShell("7zz x -y '-p" + password + "' '-o" + into.string() + "' '" + archivePath.string() + "'");
}

// The output of a shell command line of the test's own making.
std::string ShellOutput(const std::string &command)
{
    std::string output;
    // Error output is folded into the text. The command's exit code is dropped by the deleter, so
    // a failure shows only in what was printed.
    const std::unique_ptr<FILE, decltype(&pclose)> pipe(popen((command + " 2>&1").c_str(), "r"), &pclose);
    char buffer[4096];
    std::size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, pipe.get())) > 0)
        output.append(buffer, got);
    return output;
}

// Each entry of `7zz l -slt` as its name and method.
std::vector<std::pair<std::string, std::string>> MethodsBy7zz(const fs::path &archivePath, const std::string &password)
{
    const std::string listing = ShellOutput("7zz l -slt '-p" + password + "' '" + archivePath.string() + "'");
    std::vector<std::pair<std::string, std::string>> entries;
    // The entries follow the line of dashes; before it the archive's own
    // "Path = " line.
    const std::size_t table = listing.find("\n----------\n");
    // Searching starts at the line break before the dashes, not after them: the break that ends
    // the dashes is also the one that "\nPath = " has to match for the first entry. Without a
    // table the search starts at the end and the result is empty.
    std::size_t at = table == std::string::npos ? listing.size() : table;
    for (;;) {
        // The leading line break ties the match to the start of a line, so the same words inside a
        // value are not taken for a field.
        const std::size_t path = listing.find("\nPath = ", at);
        if (path == std::string::npos)
            break;
        const std::size_t pathEnd = listing.find('\n', path + 1);
        const std::size_t method = listing.find("\nMethod = ", pathEnd);
        if (method == std::string::npos)
            break;
        const std::size_t methodEnd = listing.find('\n', method + 1);
        // The offsets are the lengths of the search strings, line break included: 8 for "\nPath =
        // " and 10 for "\nMethod = ".
        entries.emplace_back(listing.substr(path + 8, pathEnd - path - 8),
                             listing.substr(method + 10, methodEnd - method - 10));
        // Stays on the line break itself so that the following line can still match.
        at = methodEnd;
    }
    return entries;
}

// Goes through subfolders and uses paths relative to the folder as keys, so an entry unpacked into
// a subfolder would not compare equal to a bare name. Folders themselves are left out.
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
    // The generator's sequence is fixed by the C++ standard, so a given seed yields the same bytes
    // in each run.
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char &byte : bytes)
        byte = static_cast<char>(random());
    return bytes;
}

// Lists files, folders and names starting with a dot alike. This is how the tests notice a
// forgotten temporary, whose name begins with a dot.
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
    // googletest makes a new fixture object for each test, so each test starts with a folder of
    // its own.
    TTempFolder FFolder;
};

TEST_F(ArchiveTest, AZipWithAPasswordOpensWithItOnly)
{
    fs::create_directories(FFolder / "data" / "deep");
    const std::string binary = RandomBytes(200'000, 1);
    // The bare carriage returns would be altered by any conversion of line ends, so the comparison
    // also shows that contents are kept byte for byte.
    WriteWholeFile(FFolder / "data" / "deep" / "SS.dat", "line one\rline two\r");
    WriteWholeFile(FFolder / "data" / "bin.dat", binary);
    const fs::path zip = FFolder / "HB_123.zip";
    {
        TZipArchiveWriter writer(zip.string(), "12:34:56");
        // Without a second argument the entry takes the file's base name, "SS.dat"; the next call
        // shows a name of the caller's choice.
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
    // The whole folder is listed, so a temporary under any name would be seen.
    EXPECT_EQ(FolderNames(FFolder.Path()), (std::vector<std::string>{"HB_123.zip", "data"})) << "no temporary left";

    EXPECT_THROW(ReadWithLibarchive(zip, "wrong"), EArchive);
    EXPECT_THROW(ReadWithLibarchive(zip, ""), EArchive);
    // Another reader: 7zz opens it with the password and not without.
    EXPECT_EQ(RunShell("7zz t '-p12:34:56' '" + zip.string() + "'"), 0);
    EXPECT_NE(RunShell("7zz t -pwrong '" + zip.string() + "'"), 0);
    EXPECT_EQ(ExtractWith7zz(zip, "12:34:56", FFolder / "out"), 0);
    EXPECT_EQ(FilesIn(FFolder / "out"), expected);
}

// The size of `data` deflated raw by zlib at `level`.
std::size_t DeflatedSize(const std::string &data, int level)
{
    // The negative window size makes zlib write raw deflate data without its own header and
    // checksum, the form in which a zip stores an entry. That makes the sizes comparable.
    z_stream stream{};
    deflateInit2(&stream, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    // deflateBound gives the worst case, so the single call with Z_FINISH has room to complete.
    std::string out(deflateBound(&stream, data.size()), '\0');
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    const std::size_t size = stream.total_out;
    deflateEnd(&stream);
    return size;
}

TEST_F(ArchiveTest, AZipIsDeflatedAtTheHighestLevel)
{
    // A log whose deflate at level 9 is some 2 KB smaller than at zlib's
    // default level 6, far more than the zip's headers.
    std::mt19937 random(3);
    std::string text;
    for (int i = 0; i < 20'000; ++i)
        text += "2024-05-0" + std::to_string(i % 9) + " 12:" + std::to_string(i % 60) + ":" +
                std::to_string(i * 7 % 60) + ";U=" + std::to_string(random() % 401) + ";I=" +
                std::to_string(random() % 100) + "\r\n";
    const std::size_t best = DeflatedSize(text, 9), usual = DeflatedSize(text, 6);
    // Guards the test itself: the two levels must lie far enough apart for the zip's headers not
    // to blur them.
    ASSERT_GT(usual, best + 1000);
    // The same bounds serve both rounds, since encryption adds a few bytes at most against a gap
    // of over 1000. Both rounds also save to one path, so the second replaces the first one's zip.
    for (const std::string password : {"", "pw"}) {
        SCOPED_TRACE(password);
        const fs::path zip = FFolder / "log.zip";
        TZipArchiveWriter writer(zip.string(), password);
        writer.AddData("log.txt", text);
        writer.Save();
        EXPECT_EQ(ReadWithLibarchive(zip, password), (TEntries{{"log.txt", text}}));
        // A zip holds the deflated data plus headers, so it must exceed the bare level 9 size.
        // Staying below the bare level 6 size is then possible only with the stronger level.
        EXPECT_GT(fs::file_size(zip), best);
        EXPECT_LT(fs::file_size(zip), usual);
        // 7zz's listing names the method of each entry.
        const fs::path listing = FFolder / "listing";
        // Calls std::system directly because RunShell throws the output away. No password is
        // given: a zip's directory of names and methods can be listed without one.
        ASSERT_EQ(std::system(("7zz l -slt '" + zip.string() + "' >'" + listing.string() + "'").c_str()), 0);
        EXPECT_NE(ReadWholeFile(listing).find("Method = " + std::string(password.empty() ? "" : "ZipCrypto ") +
                                              "Deflate"),
                  std::string::npos)
            << ReadWholeFile(listing);
    }
}

TEST_F(ArchiveTest, AFileThatCannotBeReadRaisesAndTheArchiveStaysUsable)
{
    fs::create_directories(FFolder / "a folder");
    WriteWholeFile(FFolder / "one.dat", "one");
    const fs::path zip = FFolder / "out.zip";
    TZipArchiveWriter writer(zip.string(), "pw");
    writer.AddFile(FFolder.File("one.dat"));
    // A refused file must leave no trace: the writer goes on to take "two.dat", and the saved zip
    // holds exactly the two good entries.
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
        // The one name is the temporary, which already exists in the target's folder before Save.
        EXPECT_EQ(FolderNames(FFolder.Path()).size(), 1u) << "the temporary beside it";
    }
    // Leaving the scope without Save destroyed the writer, and that has to remove its temporary.
    EXPECT_TRUE(fs::is_empty(FFolder.Path()));

    // A folder that does not exist: the writer cannot even start.
    EXPECT_THROW(TZipArchiveWriter(FFolder.File("no folder/x.zip"), "pw"), EArchive);
    // The path is taken by a folder: the move into place fails.
    fs::create_directories(FFolder / "taken.zip" / "inside");
    {
        // The folder at the target path is not empty, so a rename cannot replace it. The temporary
        // must be gone once the writer's scope ends, and the folder must remain.
        TZipArchiveWriter writer(FFolder.File("taken.zip"), "pw");
        writer.AddData("a.dat", "a");
        EXPECT_THROW(writer.Save(), EArchive);
    }
    EXPECT_EQ(FolderNames(FFolder.Path()), (std::vector<std::string>{"taken.zip"}));
}

TEST_F(ArchiveTest, EntryNamesAreBare)
{
    TZipArchiveWriter writer(FFolder.File("names.zip"), "");
    // Without the FolderNames option a name may not contain a slash, be empty, or be "." or "..".
    for (const std::string name : {"", "../evil.dat", "sub/x.dat", "/etc/passwd", ".", ".."}) {
        SCOPED_TRACE(name);
        EXPECT_THROW(writer.AddData(name, "x"), EArchive);
    }
    // The refusals above must leave the writer usable and add nothing to the archive.
    writer.AddData("ok.dat", "x");
    writer.Save();
    EXPECT_EQ(ReadWithLibarchive(FFolder / "names.zip", ""), (TEntries{{"ok.dat", "x"}}));
}

// The support summary's form: AES-256 entries under folder names, which our
// reader opens with the password only.
TEST_F(ArchiveTest, AnAesZipWithFolderNamesOpensWithThePasswordOnly)
{
    const fs::path zip = FFolder / "summary.vsf";
    const std::string binary = RandomBytes(50'000, 7);
    {
        // Both options depart from what the other tests use: AES-256 in place of ZipCrypto, and
        // names that may contain folders.
        TZipArchiveWriter writer(zip.string(), "Summary pass",
                                 {.Encryption = TZipEncryption::Aes256, .FolderNames = true});
        // FolderNames permits slashes but not empty, "." or ".." components. "a//b" and "a/" fail
        // for an empty part, and "/tmp/k/x.csv" for its leading slash.
        for (const std::string name : {"", "/tmp/k/x.csv", "a//b", "a/./b", "a/../b", "a/", "..", "."}) {
            SCOPED_TRACE(name);
            EXPECT_THROW(writer.AddData(name, "x"), EArchive);
        }
        writer.AddData("tmp/k/Database/Dump/12.csv", "\"Primary Key\",");
        writer.AddData("bin.dat", binary);
        writer.Save();
    }
    EXPECT_EQ(MethodsBy7zz(zip, "Summary pass"),
              (std::vector<std::pair<std::string, std::string>>{{"tmp/k/Database/Dump/12.csv", "AES-256 Deflate"},
                                                                {"bin.dat", "AES-256 Deflate"}}));
    TArchiveReader reader(zip.string(), TArchiveFormat::Zip, "Summary pass");
    ASSERT_EQ(reader.Entries().size(), 2u);
    EXPECT_EQ(reader.Entries()[0].Name, "tmp/k/Database/Dump/12.csv");
    // An entry stored under folders is found by its base name alone.
    EXPECT_EQ(reader.ReadEntry("12.csv"), "\"Primary Key\",");
    EXPECT_EQ(reader.ReadEntry("bin.dat"), binary);
    // Making the reader and reading stand in one block, so the test holds whichever of the two
    // raises the error.
    EXPECT_THROW(
        {
            TArchiveReader wrong(zip.string(), TArchiveFormat::Zip, "wrong");
            wrong.ReadEntry("bin.dat");
        },
        EArchive);
}

class SevenZipTest : public ArchiveTest {
protected:
    // Each file begins with a different line and then has 5000 bytes from its own seed, so
    // contents swapped between names would be noticed.
    void SetUp() override
    {
        fs::create_directories(FFolder / "controller");
        for (int i = 0; i < 3; ++i)
            WriteWholeFile(FFolder / "controller" / ("R3300_" + std::to_string(i) + ".dat"),
                           "record " + std::to_string(i) + "\r\n" + RandomBytes(5000, i));
    }
    // Kept in sorted order, because tests compare it directly with what FolderNames answers.
    std::vector<std::string> Names() const { return {"R3300_0.dat", "R3300_1.dat", "R3300_2.dat"}; }
    // Reads the files from disk at the time of the call, so it gives the current contents of the
    // folder, not a copy taken at set-up.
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
    // The password holds a space, both kinds of quote and a dollar sign, so passing it through a
    // shell unescaped would change it. The function receives it raw.
    Write7zArchive(archive7z.string(), FFolder.File("controller"), Names(), "p@ss word:'\"$x");
    ASSERT_TRUE(fs::is_regular_file(archive7z));
    EXPECT_EQ(FolderNames(archive7z.parent_path()), (std::vector<std::string>{"Data_05May2024_1.bin"}));

    // Same password, spelled for the shell: '\'' closes the quoted string, adds one literal quote
    // and opens the string again.
    EXPECT_EQ(ExtractWith7zz(archive7z, "p@ss word:'\\''\"$x", FFolder / "x"), 0);
    EXPECT_EQ(FilesIn(FFolder / "x"), Files());
    EXPECT_NE(ExtractWith7zz(archive7z, "wrong", FFolder / "wrong"), 0);
    // With no -p switch 7zz would ask for the password; the empty standard input makes it fail
    // instead of waiting at a terminal.
    EXPECT_NE(RunShell("7zz x -y '-o" + (FFolder / "none").string() + "' '" + archive7z.string() + "' </dev/null"), 0);
    // A folder of ours is left as it was.
    EXPECT_EQ(FolderNames(FFolder / "controller"), Names());
}

TEST_F(SevenZipTest, AFailureRaisesAndLeavesNoArchive)
{
    const fs::path archive7z = FFolder / "out.7z";
    std::vector<std::string> names = Names();
    names.push_back("missing.dat");
    // Written out instead of EXPECT_THROW because the message has to be examined too.
    try {
        Write7zArchive(archive7z.string(), FFolder.File("controller"), names, "pw");
        FAIL() << "no error";
    } catch (const EArchive &e) {
        // The program's own words reach the message.
        EXPECT_NE(std::string(e.what()).find("missing.dat"), std::string::npos) << e.what();
    }
    EXPECT_EQ(FolderNames(FFolder.Path()), (std::vector<std::string>{"controller"}));

    EXPECT_THROW(Write7zArchive(archive7z.string(), FFolder.File("no such folder"), Names(), "pw"), EArchive);
    // Names must be bare: this one points to a path above the folder and is refused. An empty list
    // and an empty password are refused in the same way below.
    EXPECT_THROW(Write7zArchive(archive7z.string(), FFolder.File("controller"), {"../R3300_0.dat"}, "pw"), EArchive);
    EXPECT_THROW(Write7zArchive(archive7z.string(), FFolder.File("controller"), {}, "pw"), EArchive);
    EXPECT_THROW(Write7zArchive(archive7z.string(), FFolder.File("controller"), Names(), ""), EArchive);
    // The password is sent to 7zz as one line of standard input, so a line break inside it would
    // end it after the "a".
    EXPECT_THROW(Write7zArchive(archive7z.string(), FFolder.File("controller"), Names(), "a\nb"), EArchive);
    EXPECT_EQ(FolderNames(FFolder.Path()), (std::vector<std::string>{"controller"}));
}

TEST_F(SevenZipTest, NamesAreNeverWildcardsSwitchesOrListFiles)
{
    // Taken as a pattern, "R3300_*.dat" would also match the three files made at set-up,
    // "-mx0.dat" would read as a switch, and "@list.dat" as a file listing further names.
    const std::vector<std::string> names = {"-mx0.dat", "@list.dat", "R3300_*.dat", "R3300_?.dat", "a b.dat"};
    for (const std::string &name : names)
        WriteWholeFile(FFolder / "controller" / name, "contents of " + name);
    const fs::path archive7z = FFolder / "odd.7z";
    Write7zArchive(archive7z.string(), FFolder.File("controller"), names, "pw");
    ASSERT_EQ(ExtractWith7zz(archive7z, "pw", FFolder / "x"), 0);
    std::vector<std::string> sorted = names;
    std::sort(sorted.begin(), sorted.end());
    // The set-up files lie in the same folder, so a name treated as a wildcard would show here as
    // extra files.
    ASSERT_EQ(FolderNames(FFolder / "x"), sorted) << "each name stands for itself alone";
    for (const std::string &name : names)
        EXPECT_EQ(ReadWholeFile(FFolder / "x" / name), "contents of " + name);
}

TEST_F(SevenZipTest, AnArchiveAtThePathIsReplacedWholeOnlyOnSuccess)
{
    const fs::path archive7z = FFolder / "out.7z";
    WriteWholeFile(archive7z, "an earlier archive");
    EXPECT_THROW(Write7zArchive(archive7z.string(), FFolder.File("controller"), {"missing.dat"}, "pw"), EArchive);
    // The failed run must leave the earlier file byte for byte as it was, which rules out writing
    // directly to the target path.
    EXPECT_EQ(ReadWholeFile(archive7z), "an earlier archive");
    Write7zArchive(archive7z.string(), FFolder.File("controller"), {"R3300_1.dat"}, "pw");
    ASSERT_EQ(ExtractWith7zz(archive7z, "pw", FFolder / "x"), 0);
    // Just the new entry is present: the archive was replaced, not added to.
    EXPECT_EQ(FilesIn(FFolder / "x"), (TEntries{{"R3300_1.dat", Files().at("R3300_1.dat")}}));
}

// A stand-in "7zz" first on PATH, recording what it is given: the password
// reaches it on standard input and nowhere in its arguments.
class SevenZipRunnerTest : public SevenZipTest {
protected:
    // The base set-up has to run as well, since the recorded runs pack its controller files.
    void SetUp() override
    {
        SevenZipTest::SetUp();
        fs::create_directories(FFolder / "bin");
        const fs::path program = FFolder / "bin" / "7zz";
        // Records the arguments each ended by a NUL, so spaces and line breaks within them
        // survive, then the working folder and standard input. If FAKE_7ZZ_FAIL is set it prints
        // an error and exits with 2. Otherwise it drops arguments up to "--" and writes "archive"
        // to the path that follows, in the place of a real archive.
        WriteWholeFile(program, "#!/bin/sh\n"
                                "printf '%s\\0' \"$@\" >'" + FFolder.File("argv") + "'\n"
                                "pwd >'" + FFolder.File("pwd") + "'\n"
                                "cat >'" + FFolder.File("stdin") + "'\n"
                                "[ -n \"$FAKE_7ZZ_FAIL\" ] && { echo 'ERROR: disk full'; exit 2; }\n"
                                "while [ \"$1\" != -- ]; do shift; done\n"
                                "echo archive >\"$2\"\n");
        // A program must be executable to be found through PATH.
        fs::permissions(program, fs::perms::owner_all);
        FPath = std::getenv("PATH");
        // The old PATH is kept behind the new folder, because the script itself relies on programs
        // such as cat.
        setenv("PATH", (FFolder.File("bin") + ":" + FPath).c_str(), 1);
    }
    // The environment belongs to the whole process, so without this later tests would also run the
    // script, or fail as it was told to.
    void TearDown() override
    {
        setenv("PATH", FPath.c_str(), 1);
        unsetenv("FAKE_7ZZ_FAIL");
    }
    // Reads the record of the latest run, as the script overwrites it each time. The last argument
    // ends with a NUL too, so the loop finds it like the others and then stops.
    std::vector<std::string> Arguments() const
    {
        std::vector<std::string> arguments;
        const std::string recorded = ReadWholeFile(FFolder / "argv");
        for (std::size_t begin = 0, end; (end = recorded.find('\0', begin)) != std::string::npos; begin = end + 1)
            arguments.push_back(recorded.substr(begin, end - begin));
        return arguments;
    }

    // The PATH from before the test, saved in SetUp and put back in TearDown.
    std::string FPath;
};

TEST_F(SevenZipRunnerTest, ThePasswordGoesToStandardInputOnly)
{
    const std::string password = "Secret-Pass:42";
    const fs::path archive7z = FFolder / "Data.7z";
    Write7zArchive(archive7z.string(), FFolder.File("controller"), Names(), password);
    EXPECT_EQ(ReadWholeFile(archive7z), "archive\n");
    EXPECT_EQ(ReadWholeFile(FFolder / "stdin"), password + "\n");
    // The program is started inside the source folder, which is what lets it be given bare names.
    EXPECT_EQ(ReadWholeFile(FFolder / "pwd"), FFolder.File("controller") + "\n");

    const std::vector<std::string> arguments = Arguments();
    // Arguments are searched for the password as a substring, so a joined form such as -pPASSWORD
    // would be caught too.
    for (const std::string &argument : arguments)
        EXPECT_EQ(argument.find(password), std::string::npos) << argument;
    // 7z at level 9, asking for the password; the bare names after the
    // temporary archive, which lies hidden beside the archive's path.
    const auto dashes = std::find(arguments.begin(), arguments.end(), "--");
    // Five items: "--" itself, the temporary archive and the three names. The dereferences below
    // rely on this check.
    ASSERT_EQ(arguments.end() - dashes, 5);
    EXPECT_EQ(std::vector<std::string>(arguments.begin(), arguments.begin() + 4),
              (std::vector<std::string>{"a", "-t7z", "-mx=9", "-p"}));
    EXPECT_EQ(fs::path(dashes[1]).parent_path(), FFolder.Path());
    EXPECT_TRUE(fs::path(dashes[1]).filename().string().starts_with(".Data.7z.tmp-")) << dashes[1];
    EXPECT_EQ(std::vector<std::string>(dashes + 2, arguments.end()), Names());
    // The recordings and the finished archive are all that may remain; a temporary starting with
    // ".Data.7z.tmp-" would appear in this list.
    EXPECT_EQ(FolderNames(FFolder.Path()), (std::vector<std::string>{"Data.7z", "argv", "bin", "controller", "pwd", "stdin"}));
}

TEST_F(SevenZipRunnerTest, AFailedRunRaisesWithTheProgramsWordsAndLeavesNothing)
{
    setenv("FAKE_7ZZ_FAIL", "1", 1);
    try {
        Write7zArchive(FFolder.File("Data.7z"), FFolder.File("controller"), Names(), "pw");
        FAIL() << "no error";
    } catch (const EArchive &e) {
        // Both the exit code and the program's printed text must reach the message, so the cause
        // can be read from the exception.
        EXPECT_NE(std::string(e.what()).find("exit code 2: ERROR: disk full"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(fs::exists(FFolder / "Data.7z"));
    // Without the program at all.
    setenv("PATH", FFolder.File("nowhere").c_str(), 1);
    EXPECT_THROW(Write7zArchive(FFolder.File("Data.7z"), FFolder.File("controller"), Names(), "pw"), EArchive);
    // The recordings stem from the first, failed run; the second found no program to run. Neither
    // may leave a temporary.
    EXPECT_EQ(FolderNames(FFolder.Path()), (std::vector<std::string>{"argv", "bin", "controller", "pwd", "stdin"}));
}

// The client export archive: a zip under AES-256 with LZMA entries, written
// through the real 7zz.
class ExportArchiveTest : public ArchiveTest {
protected:
    void SetUp() override
    {
        fs::create_directories(FFolder / "Exports");
        fs::create_directories(FFolder / "Other");
        // Repeated lines with seven different values shrink well, while the random file does not.
        // The two kinds are needed to see the packing method chosen for each entry.
        std::string text;
        for (int i = 0; i < 2000; ++i)
            text += "<Voltage>" + std::to_string(2.1 + i % 7 * 0.01) + "</Voltage>\r\n";
        WriteWholeFile(FFolder / "Exports" / "Site A - [Summary][String 1][05-May-24].xml", text);
        WriteWholeFile(FFolder / "Other" / "Site A - [Alarms][05-May-24].xml", RandomBytes(20000, 7));
        WriteWholeFile(FFolder / "Exports" / "SITE STRUCTURE.xml", "<Site/>\r\n" + text.substr(0, 5000));
    }
    // Files from two folders, in an order that is not the order of their names, so a test can tell
    // whether the entries were sorted.
    std::vector<std::string> Paths() const
    {
        return {FFolder.File("Exports/Site A - [Summary][String 1][05-May-24].xml"),
                FFolder.File("Other/Site A - [Alarms][05-May-24].xml"), FFolder.File("Exports/SITE STRUCTURE.xml")};
    }
    // Keyed by base name, the form in which the entries are expected in the archive.
    TEntries Files() const
    {
        TEntries files;
        for (const std::string &path : Paths())
            files[fs::path(path).filename().string()] = ReadWholeFile(path);
        return files;
    }
};

TEST_F(ExportArchiveTest, EntriesAreBareNamesUnderAES256AndLZMAWhereItShrinks)
{
    const std::string password = "QuenvalTorsmeBlo";
    const fs::path archive = FFolder / "Complete" / "Site A - 05-May-24 - 1.7z";
    fs::create_directories(archive.parent_path());
    CompressTo7zSBB(Paths(), archive.string(), password);
    EXPECT_EQ(FolderNames(archive.parent_path()), (std::vector<std::string>{archive.filename().string()}));
    EXPECT_EQ(ReadWholeFile(archive).substr(0, 4), std::string("PK\x03\x04")) << "a zip whatever its name";

    // In name order; the random bytes do not shrink and are stored.
    EXPECT_EQ(MethodsBy7zz(archive, password),
              (std::vector<std::pair<std::string, std::string>>{
                  {"SITE STRUCTURE.xml", "AES-256 LZMA:eos"},
                  {"Site A - [Alarms][05-May-24].xml", "AES-256 Store"},
                  {"Site A - [Summary][String 1][05-May-24].xml", "AES-256 LZMA:eos"},
              }));
    ASSERT_EQ(ExtractWith7zz(archive, password, FFolder / "x"), 0);
    EXPECT_EQ(FilesIn(FFolder / "x"), Files());
    // This password differs from the right one in its last letter alone.
    EXPECT_NE(ExtractWith7zz(archive, "QuenvalTorsmeBlx", FFolder / "wrong"), 0);
    // The files packed stay where they were.
    EXPECT_EQ(FolderNames(FFolder / "Exports"),
              (std::vector<std::string>{"SITE STRUCTURE.xml", "Site A - [Summary][String 1][05-May-24].xml"}));
}

TEST_F(ExportArchiveTest, AFailureRaisesAndAnArchiveAtThePathStaysAsItWas)
{
    const fs::path archive = FFolder / "Site A - 05-May-24 - 1.7z";
    WriteWholeFile(archive, "an earlier archive");
    // Each row is one refused call; its first field names the case in the trace if a check fails.
    const struct {
        const char *Case;
        std::vector<std::string> Paths;
        std::string Password;
    } refused[] = {
        {"a missing file", {Paths()[0], FFolder.File("Exports/missing.xml")}, "pw"},
        {"a folder", {FFolder.File("Exports")}, "pw"},
        {"two files of one name", {Paths()[0], Paths()[0]}, "pw"},
        {"no files", {}, "pw"},
        {"no password", Paths(), ""},
        {"a line break in the password", Paths(), "a\nb"},
    };
    for (const auto &attempt : refused) {
        SCOPED_TRACE(attempt.Case);
        EXPECT_THROW(CompressTo7zSBB(attempt.Paths, archive.string(), attempt.Password), EArchive);
        EXPECT_EQ(ReadWholeFile(archive), "an earlier archive");
        // Checked after each refusal, so a temporary left by one case is reported under that case.
        EXPECT_EQ(FolderNames(FFolder.Path()),
                  (std::vector<std::string>{"Exports", "Other", archive.filename().string()}));
    }
    // A name that reads like switches, a list file or a wildcard.
    const std::string name = "-sdel @list *.xml";
    WriteWholeFile(FFolder / "Other" / name, "odd");
    CompressTo7zSBB({FFolder.File("Other/" + name)}, archive.string(), "pw");
    ASSERT_EQ(ExtractWith7zz(archive, "pw", FFolder / "x"), 0);
    EXPECT_EQ(FilesIn(FFolder / "x"), (TEntries{{name, "odd"}})) << "a name is never a switch, list or wildcard";
    // Read as a switch, -sdel would make 7zz delete the source after packing, so the source must
    // still be there.
    EXPECT_TRUE(fs::exists(FFolder / "Other" / name));
}

// Adds nothing to its base; it gives the tests of CompressTo7zSBB a suite name of their own while
// keeping the recording script.
class ExportArchiveRunnerTest : public SevenZipRunnerTest {};

TEST_F(ExportArchiveRunnerTest, ThePasswordGoesToStandardInputOnly)
{
    const std::string password = "QuenvalTorsmeBlo";
    const fs::path archive = FFolder / "Site - 1.7z";
    // Listed with file 2 before file 0, to show below that the arguments keep the caller's order.
    // Unlike Write7zArchive, this function passes full paths.
    const std::vector<std::string> paths = {FFolder.File("controller/R3300_2.dat"),
                                            FFolder.File("controller/R3300_0.dat")};
    CompressTo7zSBB(paths, archive.string(), password);
    EXPECT_EQ(ReadWholeFile(archive), "archive\n");
    EXPECT_EQ(ReadWholeFile(FFolder / "stdin"), password + "\n");

    const std::vector<std::string> arguments = Arguments();
    for (const std::string &argument : arguments)
        EXPECT_EQ(argument.find(password), std::string::npos) << argument;
    const auto dashes = std::find(arguments.begin(), arguments.end(), "--");
    ASSERT_NE(dashes, arguments.end());
    // -p stands without a value, so 7zz takes the password from standard input. The comparison
    // covers all that comes before "--", so a new or moved switch makes it fail.
    EXPECT_EQ(std::vector<std::string>(arguments.begin(), dashes),
              (std::vector<std::string>{"a", "-tzip", "-mm=LZMA", "-mx=9", "-mem=AES256", "-p", "-y", "-spd", "-bsp0",
                                        "-bso1", "-bse1"}));
    // Four items: "--", the temporary archive and the two paths.
    ASSERT_EQ(arguments.end() - dashes, 4);
    EXPECT_TRUE(fs::path(dashes[1]).filename().string().starts_with(".Site - 1.7z.tmp-")) << dashes[1];
    EXPECT_EQ(std::vector<std::string>(dashes + 2, arguments.end()), paths);

    // A bound on the threads is 7zz's own switch.
    CompressTo7zSBB(paths, archive.string(), password, 2);
    // The second run has overwritten the first one's record, so it must be read again. The list
    // ends at "-p", which shows the thread switch standing just before it; the run without a bound
    // had none.
    const std::vector<std::string> bounded = Arguments();
    EXPECT_EQ(std::vector<std::string>(bounded.begin(), std::find(bounded.begin(), bounded.end(), "-p")),
              (std::vector<std::string>{"a", "-tzip", "-mm=LZMA", "-mx=9", "-mem=AES256", "-mmt=2"}));

    setenv("FAKE_7ZZ_FAIL", "1", 1);
    // Removes the archive of the successful runs, so the listing at the end shows that the failed
    // run made none.
    fs::remove(archive);
    EXPECT_THROW(CompressTo7zSBB(paths, archive.string(), password), EArchive);
    EXPECT_EQ(FolderNames(FFolder.Path()), (std::vector<std::string>{"argv", "bin", "controller", "pwd", "stdin"}));
}

} // namespace
