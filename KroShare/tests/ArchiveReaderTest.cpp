/*
 * Checks TArchiveReader against archives that the tests build themselves, with TZipArchiveWriter,
 * with the 7zz program run through a shell, or with libarchive's raw writer where names or entry
 * kinds must be hostile. Some zips are then patched byte by byte to hold what a writer would not
 * produce. The fixture puts the input archive and the extraction folder side by side under one
 * temporary root, so a file written outside the extraction folder shows up when the root is
 * listed. Failures are compared as text, since a helper turns a raised EArchive into its message.
 * Several tests need 7zz on PATH.
 */
#include "KroShare/uArchive.h"

#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <archive.h>
#include <archive_entry.h>
#include <locale.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

using namespace kroshare;

namespace {

namespace fs = std::filesystem;

// std::system answers a wait status, not an exit code, so an exit with 2 has to be unpacked to
// give 2. A shell that ended in another way gives -1. The redirection binds to the last command of
// an && chain, so earlier commands in a chain still print.
int RunShell(const std::string &command)
{
    const int status = std::system((command + " >/dev/null 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// One entry of a hand-made archive: any name, any kind.
struct TRawEntry {
    // Stored exactly as given, with slashes, backslashes or dots; the refusal tests depend on
    // nothing tidying it first.
    std::string Name;
    std::string Contents;
    // The default lets a plain file be written as {name, contents}; folders and links have to
    // state their kind.
    mode_t Type = AE_IFREG;
    // Read for AE_IFLNK entries and ignored for the others.
    std::string LinkTarget;
};

// Writes the entries as they are, unchecked, as an archive of libarchive's
// `format` (zip unless told).
void WriteRaw(const fs::path &path, const std::vector<TRawEntry> &entries, bool sevenZip = false)
{
    // The deleter frees the writer on each way out, including the early return that a failed
    // ASSERT makes. Such an ASSERT leaves this function but not the test that called it.
    const std::unique_ptr<archive, decltype(&archive_write_free)> writer(archive_write_new(), &archive_write_free);
    ASSERT_EQ(sevenZip ? archive_write_set_format_7zip(writer.get()) : archive_write_set_format_zip(writer.get()),
              ARCHIVE_OK);
    ASSERT_EQ(archive_write_open_filename(writer.get(), path.c_str()), ARCHIVE_OK);
    for (const TRawEntry &raw : entries) {
        const std::unique_ptr<archive_entry, decltype(&archive_entry_free)> entry(archive_entry_new(),
                                                                                  &archive_entry_free);
        archive_entry_set_pathname(entry.get(), raw.Name.c_str());
        archive_entry_set_perm(entry.get(), 0644);
        archive_entry_set_filetype(entry.get(), raw.Type);
        if (raw.Type == AE_IFLNK)
            archive_entry_set_symlink(entry.get(), raw.LinkTarget.c_str());
        // The size goes into the header before any data is written, so it has to match the bytes
        // that follow. Folders and links carry no data and state 0, even if Contents were filled.
        archive_entry_set_size(entry.get(), raw.Type == AE_IFREG ? static_cast<la_int64_t>(raw.Contents.size()) : 0);
        // libarchive's codes fall as things get worse: OK is 0, WARN is negative, FAILED and FATAL
        // lie below WARN. The comparison therefore lets a warning about an odd entry pass and
        // stops at a real failure.
        ASSERT_GE(archive_write_header(writer.get(), entry.get()), ARCHIVE_WARN) << archive_error_string(writer.get());
        if (raw.Type == AE_IFREG && !raw.Contents.empty()) {
            ASSERT_EQ(archive_write_data(writer.get(), raw.Contents.data(), raw.Contents.size()),
                      static_cast<la_ssize_t>(raw.Contents.size()));
        }
    }
    // Closing writes the archive's closing structures, such as the zip's central directory. It is
    // called explicitly because its result would be lost if the deleter did it.
    ASSERT_EQ(archive_write_close(writer.get()), ARCHIVE_OK);
}

// Gives the entry `name` of a zip the Unix mode `mode` in its central
// directory record: how a zip holds a device node, which libarchive's
// writer refuses to write.
void SetUnixMode(const fs::path &zip, const std::string &name, std::uint32_t mode)
{
    std::string bytes = ReadWholeFile(zip);
    const std::string signature("PK\x01\x02", 4);
    // Searches for record signatures instead of parsing the directory. The same four bytes could
    // turn up inside entry data, which is why a hit counts only if the name matches too.
    for (std::size_t at = bytes.find(signature); at != std::string::npos; at = bytes.find(signature, at + 4)) {
        // Zip fields are little-endian. The casts to unsigned char keep bytes of 0x80 and above
        // from being sign-extended into the result.
        const auto u16 = [&](std::size_t offset) -> std::size_t {
            return static_cast<unsigned char>(bytes[at + offset]) | static_cast<unsigned char>(bytes[at + offset + 1]) << 8;
        };
        // In a central directory record the name's length is at offset 28 and the name itself
        // starts at 46. Comparing the length as well stops a longer name with the same beginning
        // from matching.
        if (bytes.compare(at + 46, u16(28), name) != 0 || u16(28) != name.size())
            continue;
        bytes[at + 5] = 3; // made on Unix
        // The external attributes fill offsets 38 to 41, and for Unix their upper half is the
        // mode. Mode 0020644 is 0x21A4, so 0xA4 goes to offset 40 and 0x21 to 41. No byte is
        // inserted, so the offsets stored elsewhere in the zip stay valid.
        bytes[at + 40] = static_cast<char>(mode & 0xff);
        bytes[at + 41] = static_cast<char>(mode >> 8 & 0xff);
        WriteWholeFile(zip, bytes);
        return;
    }
    FAIL() << "no central directory record of " << name;
}

// Makes the zip's central directory state `size` as the entry's expanded size.
void SetStatedSize(const fs::path &zip, const std::string &name, std::uint32_t size)
{
    std::string bytes = ReadWholeFile(zip);
    // The local header at 22, the central directory record at 24.
    for (const auto &[signature, offset, nameAt] : {std::tuple{std::string("PK\x03\x04", 4), 22, 30},
                                                    std::tuple{std::string("PK\x01\x02", 4), 24, 46}}) {
        // Takes the first record of each kind, so the entry to change must be the first in the
        // zip. The name check below fails the test if it is not.
        const std::size_t at = bytes.find(signature);
        ASSERT_NE(at, std::string::npos);
        ASSERT_EQ(bytes.compare(at + nameAt, name.size(), name), 0);
        // Writes the size as four little-endian bytes: 10 becomes 0A 00 00 00. The file keeps its
        // length, so no other offset needs changing.
        for (int i = 0; i < 4; ++i)
            bytes[at + offset + i] = static_cast<char>(size >> (8 * i) & 0xff);
    }
    WriteWholeFile(zip, bytes);
}

// The files directly in a folder with their contents.
std::map<std::string, std::string> FilesIn(const fs::path &folder)
{
    std::map<std::string, std::string> files;
    // A folder is recorded as "<other>" instead of being left out, so an unexpected subfolder
    // makes the comparison fail.
    for (const fs::directory_entry &entry : fs::directory_iterator(folder))
        files[entry.path().filename().string()] = entry.is_regular_file() ? ReadWholeFile(entry.path()) : "<other>";
    return files;
}

// Everything below a folder, so a test sees whatever was written anywhere.
std::vector<std::string> EverythingBelow(const fs::path &folder)
{
    std::vector<std::string> names;
    for (const fs::directory_entry &entry : fs::recursive_directory_iterator(folder))
        names.push_back(fs::relative(entry.path(), folder).string());
    // Directory iteration has no defined order; sorting lets tests compare against a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

// Runs the action and answers the text of the EArchive it raised, or "no error" if it returned.
// Exceptions of other types pass through and fail the test. An ASSERT inside the action leaves the
// action alone, and the test goes on.
std::string Message(const std::function<void()> &action)
{
    try {
        action();
    } catch (const EArchive &e) {
        return e.what();
    }
    return "no error";
}

class ArchiveReaderTest : public ::testing::Test {
protected:
    // The archive lies beside `Out`, the extraction folder: whatever leaves
    // the folder shows in `Root`.
    void SetUp() override { fs::create_directories(Out); }

    // Extracts into Out and appends the reader's notes to Notes. Notes is not cleared here, so a
    // second extraction in one test adds to the first one's notes.
    std::vector<std::string> Extract(TArchiveReader &reader)
    {
        return reader.ExtractFlat(Out.string(), [&](const std::string &note) { Notes.push_back(note); });
    }

    // Must stay declared before Out and Zip: members are initialised in declaration order and both
    // paths are built from it.
    TTempFolder Root;
    const fs::path Out = Root / "out";
    // Just a path; the file exists once a test writes it. One test puts 7z data here too, which
    // works because the format is passed to the reader separately.
    const fs::path Zip = Root / "input.zip";
    std::vector<std::string> Notes;
};

TEST_F(ArchiveReaderTest, ZipWithTraditionalPassphraseIsListedReadAndExtractedFlat)
{
    {
        TZipArchiveWriter writer(Zip.string(), "Secret 1");
        writer.AddData("SITE STRUCTURE.xml", "<xml/>");
        writer.AddData("North - Discharge 2019.csv", std::string(100000, 'x'));
        writer.Save();
    }
    TArchiveReader reader(Zip.string(), TArchiveFormat::Zip, "Secret 1");
    ASSERT_EQ(reader.Entries().size(), 2u);
    EXPECT_EQ(reader.Entries()[0].Name, "SITE STRUCTURE.xml");
    EXPECT_EQ(reader.Entries()[0].Kind, TArchiveEntryKind::File);
    EXPECT_EQ(reader.Entries()[1].Size, 100000);

    // Lookup by name ignores case, and an absent name gives nullopt instead of raising.
    EXPECT_EQ(reader.ReadEntry("site structure.XML"), "<xml/>");
    EXPECT_EQ(reader.ReadEntry("missing.xml"), std::nullopt);

    const std::vector<std::string> paths = Extract(reader);
    // The answer holds full paths in the order of the archive's entries, not in sorted order.
    EXPECT_EQ(paths, (std::vector<std::string>{(Out / "SITE STRUCTURE.xml").string(),
                                               (Out / "North - Discharge 2019.csv").string()}));
    EXPECT_EQ(FilesIn(Out), (std::map<std::string, std::string>{{"SITE STRUCTURE.xml", "<xml/>"},
                                                                {"North - Discharge 2019.csv", std::string(100000, 'x')}}));
}

TEST_F(ArchiveReaderTest, ZipWithAesPassphraseFrom7zzIsRead)
{
    WriteWholeFile(Root / "configuration.json", "{\"a\":1}");
    // The quotes around the whole -p switch keep the space in the passphrase from splitting it
    // into two arguments.
    ASSERT_EQ(RunShell("cd '" + Root.Path().string() + "' && 7zz a -tzip -mem=AES256 '-pAes Pass' '" + Zip.string() +
                       "' configuration.json"),
              0);
    TArchiveReader reader(Zip.string(), TArchiveFormat::Zip, "Aes Pass");
    EXPECT_EQ(reader.ReadEntry("configuration.json"), "{\"a\":1}");
    // Extracting after a read by name shows that one reader can go through its archive more than
    // once.
    EXPECT_EQ(Extract(reader).size(), 1u);
    EXPECT_EQ(ReadWholeFile(Out / "configuration.json"), "{\"a\":1}");
}

TEST_F(ArchiveReaderTest, NamesOutsideAsciiSurviveTheCLocale)
{
    // The literal is split because a hex escape takes as many hex digits as follow: without the
    // break, the d would be read as part of \xbc.
    const std::string name = "S\xc3\xbc" "d - Discharge 2019.csv";
    WriteWholeFile(Root / name, "x");
    const fs::path sevenZip = Root / "input.7z";
    ASSERT_EQ(RunShell("cd '" + Root.Path().string() + "' && 7zz a -tzip '" + Zip.string() + "' '" + name +
                       "' && 7zz a -t7z '" + sevenZip.string() + "' '" + name + "'"),
              0);
    fs::remove(Root / name);
    // This thread in the C locale, as a daemon started without a language.
    const locale_t c = newlocale(LC_ALL_MASK, "C", nullptr);
    // uselocale changes the calling thread alone and answers the locale to put back at the end.
    const locale_t previous = uselocale(c);
    for (const auto &[path, format] :
         {std::pair{Zip, TArchiveFormat::Zip}, std::pair{sevenZip, TArchiveFormat::SevenZip}}) {
        SCOPED_TRACE(path.string());
        // Everything that may raise EArchive runs inside Message, so a failure becomes text and
        // the loop still reaches the code that restores the locale.
        std::string message = Message([&] {
            TArchiveReader reader(path.string(), format);
            ASSERT_EQ(reader.Entries().size(), 1u);
            EXPECT_EQ(reader.Entries()[0].Name, name);
            EXPECT_EQ(reader.ReadEntry(name), "x");
            EXPECT_EQ(reader.ExtractFlat(Out.string()), std::vector<std::string>{(Out / name).string()});
        });
        EXPECT_EQ(message, "no error");
        EXPECT_EQ(ReadWholeFile(Out / name), "x");
        // Clears the extracted file so the 7z round cannot pass on what the zip round left behind.
        fs::remove(Out / name);
    }
    // The order matters: a locale must not be freed while a thread still uses it.
    uselocale(previous);
    freelocale(c);
}

TEST_F(ArchiveReaderTest, WrongOrMissingPassphraseFailsWhenTheReaderIsMade)
{
    WriteWholeFile(Root / "data.csv", "1,2,3\n");
    const fs::path aes = Root / "aes.zip";
    ASSERT_EQ(RunShell("cd '" + Root.Path().string() + "' && 7zz a -tzip -mem=AES256 -pright '" + aes.string() +
                       "' data.csv"),
              0);
    {
        TZipArchiveWriter writer(Zip.string(), "right");
        writer.AddData("data.csv", "1,2,3\n");
        writer.Save();
    }
    // The two zips differ in encryption, the writer's own and AES-256 from 7zz, yet must give the
    // same messages. The reader is built and dropped without touching an entry, so the error has
    // to come from its constructor.
    for (const fs::path &path : {Zip, aes}) {
        SCOPED_TRACE(path.string());
        EXPECT_EQ(Message([&] { TArchiveReader(path.string(), TArchiveFormat::Zip, "wrong"); }), "Incorrect passphrase");
        EXPECT_EQ(Message([&] { TArchiveReader(path.string(), TArchiveFormat::Zip); }),
                  "Passphrase required for this entry");
        EXPECT_EQ(Message([&] { TArchiveReader(path.string(), TArchiveFormat::Zip, "right"); }), "no error");
    }
}

TEST_F(ArchiveReaderTest, SevenZipFrom7zzIsReadAndAZipNamed7zIsRefused)
{
    WriteWholeFile(Root / "configuration.json", "{}");
    WriteWholeFile(Root / "limits.json", "[]");
    const fs::path sevenZip = Root / "site.7z";
    ASSERT_EQ(RunShell("cd '" + Root.Path().string() + "' && 7zz a -t7z '" + sevenZip.string() +
                       "' configuration.json limits.json"),
              0);
    TArchiveReader reader(sevenZip.string(), TArchiveFormat::SevenZip);
    EXPECT_EQ(reader.Entries().size(), 2u);
    // Case is ignored for names in a 7z just as in a zip.
    EXPECT_EQ(reader.ReadEntry("LIMITS.json"), "[]");
    EXPECT_EQ(reader.ReadEntry("configuration.json"), "{}");

    // A client export archive: a zip container under the 7z name.
    const fs::path disguised = Root / "export.7z";
    {
        TZipArchiveWriter writer(disguised.string(), "");
        writer.AddData("configuration.json", "{}");
        writer.Save();
    }
    // The format is judged by content, not by the file's extension, and must be the one asked for.
    // A zip called .7z is refused as SevenZip, and the real 7z is refused as Zip below.
    EXPECT_EQ(Message([&] { TArchiveReader(disguised.string(), TArchiveFormat::SevenZip); }),
              "Could not determine the Format of " + disguised.string());
    EXPECT_EQ(Message([&] { TArchiveReader(sevenZip.string(), TArchiveFormat::Zip); }),
              "Could not determine the Format of " + sevenZip.string());
    WriteWholeFile(Root / "text.zip", "not an archive at all");
    EXPECT_EQ(Message([&] { TArchiveReader((Root / "text.zip").string(), TArchiveFormat::Zip); }),
              "Could not determine the Format of " + (Root / "text.zip").string());
}

TEST_F(ArchiveReaderTest, NamesLeadingOutOfTheFolderRefuseTheWholeArchive)
{
    // The zip reader turns backslashes into slashes on its own; the 7z
    // reader keeps them.
    for (const bool sevenZip : {false, true}) {
        for (const std::string name : {"../x.xml", "a/../../x.xml", "a/..", "..\\x.xml", "a\\..\\..\\x.xml",
                                       "a/..\\..\\x.xml", "/abs/x.xml", "\\abs\\x.xml", "C:x.xml", "c:/x.xml"}) {
            SCOPED_TRACE(name + (sevenZip ? " in a 7z" : " in a zip"));
            // The harmless entry comes first, so a reader that checked names one at a time during
            // extraction would already have accepted it. The refusal is expected while the reader
            // is being made.
            WriteRaw(Zip, {{"good.xml", "fine"}, {name, "escaped"}}, sevenZip);
            const std::string message = Message(
                [&] { TArchiveReader(Zip.string(), sevenZip ? TArchiveFormat::SevenZip : TArchiveFormat::Zip); });
            EXPECT_NE(message.find("is refused"), std::string::npos) << message;
        }
    }
    // Names that only look alike are files of their own.
    WriteRaw(Zip, {{"a..b/..x.xml", "1"}, {"sub/../", ""}});
    // A component that is exactly ".." refuses the archive even when the path would end up inside
    // the folder again. In "a..b", "..x.xml" and "x.." the dots are just part of a longer name.
    EXPECT_NE(Message([&] { TArchiveReader(Zip.string(), TArchiveFormat::Zip); }), "no error");
    WriteRaw(Zip, {{"a..b/..x.xml", "1"}, {"sub/x..", "2"}});
    TArchiveReader reader(Zip.string(), TArchiveFormat::Zip);
    Extract(reader);
    EXPECT_EQ(FilesIn(Out), (std::map<std::string, std::string>{{"..x.xml", "1"}, {"x..", "2"}}));
    EXPECT_EQ(EverythingBelow(Root.Path()), (std::vector<std::string>{"input.zip", "out", "out/..x.xml", "out/x.."}));
}

TEST_F(ArchiveReaderTest, LinksAndDevicesAreSkippedWithANoteAndNothingLeavesTheFolder)
{
    // "null" is written as an ordinary empty file and becomes a character device when its mode is
    // patched below.
    WriteRaw(Zip, {{"link.xml", "", AE_IFLNK, "../../etc/passwd"},
                   {"null", ""},
                   {"sub/", "", AE_IFDIR},
                   {"sub/data.csv", "samples"}});
    SetUnixMode(Zip, "null", 0020644);
    TArchiveReader reader(Zip.string(), TArchiveFormat::Zip);
    ASSERT_EQ(reader.Entries().size(), 4u);
    EXPECT_EQ(reader.Entries()[0].Kind, TArchiveEntryKind::Link);
    EXPECT_EQ(reader.Entries()[1].Kind, TArchiveEntryKind::Other);
    EXPECT_EQ(reader.Entries()[2].Kind, TArchiveEntryKind::Folder);
    // A link is never read as the file it names.
    EXPECT_EQ(reader.ReadEntry("link.xml"), std::nullopt);
    EXPECT_EQ(reader.ReadEntry("null"), std::nullopt);

    // The folder entry is passed over without a note, while the link and the device leave one
    // each. "sub/data.csv" lands directly in Out, and no "sub" folder is made for it.
    EXPECT_EQ(Extract(reader), std::vector<std::string>{(Out / "data.csv").string()});
    EXPECT_EQ(Notes, (std::vector<std::string>{"Skipped the link entry link.xml", "Skipped the entry null: not a file"}));
    EXPECT_EQ(EverythingBelow(Root.Path()), (std::vector<std::string>{"input.zip", "out", "out/data.csv"}));
}

TEST_F(ArchiveReaderTest, ALinkAlreadyInTheFolderIsReplacedNeverFollowed)
{
    const fs::path outside = Root / "outside.xml";
    WriteWholeFile(outside, "untouched");
    // The link sits exactly where the entry's base name will land. Opening that path for writing
    // would follow it and overwrite outside.xml.
    fs::create_symlink(outside, Out / "site.xml");
    WriteRaw(Zip, {{"deep/site.xml", "from the archive"}});
    TArchiveReader reader(Zip.string(), TArchiveFormat::Zip);
    Extract(reader);
    EXPECT_EQ(ReadWholeFile(outside), "untouched");
    EXPECT_FALSE(fs::is_symlink(Out / "site.xml"));
    EXPECT_EQ(ReadWholeFile(Out / "site.xml"), "from the archive");
}

TEST_F(ArchiveReaderTest, TheLaterOfTwoEntriesWithOneBaseNameWins)
{
    WriteRaw(Zip, {{"a/data.csv", "first"}, {"site.xml", "x"}, {"b/DATA.csv", "other case"}, {"b/data.csv", "second"}});
    TArchiveReader reader(Zip.string(), TArchiveFormat::Zip);
    // Reading by name takes the first.
    EXPECT_EQ(reader.ReadEntry("data.csv"), "first");
    // Extraction treats DATA.csv and data.csv as two files, although lookup by name ignores case.
    // The replaced path is listed once, at the place of the later entry: "a/data.csv" came first,
    // but data.csv is now last.
    EXPECT_EQ(Extract(reader), (std::vector<std::string>{(Out / "site.xml").string(), (Out / "DATA.csv").string(),
                                                         (Out / "data.csv").string()}));
    EXPECT_EQ(ReadWholeFile(Out / "data.csv"), "second");
    EXPECT_EQ(Notes, std::vector<std::string>{"Replaced data.csv by the later entry b/data.csv"});
}

TEST_F(ArchiveReaderTest, EntriesAreCountedWithoutFoldersUpToTheLimit)
{
    std::vector<TRawEntry> entries = {{"one/", "", AE_IFDIR}, {"two/", "", AE_IFDIR}};
    for (int i = 0; i < 5; ++i)
        entries.push_back({"one/f" + std::to_string(i), "x"});
    entries.push_back({"link", "", AE_IFLNK, "f0"});
    WriteRaw(Zip, entries);
    TArchiveLimits limits;
    limits.MaxEntries = 6;
    // Five files and one link make 6 counted entries, which a limit of 6 still allows. The two
    // folders appear in the list of 8 but are not counted, and lowering the limit to 5 refuses the
    // archive.
    EXPECT_EQ(TArchiveReader(Zip.string(), TArchiveFormat::Zip, "", limits).Entries().size(), 8u);
    limits.MaxEntries = 5;
    EXPECT_EQ(Message([&] { TArchiveReader(Zip.string(), TArchiveFormat::Zip, "", limits); }),
              "The archive " + Zip.string() + " is refused: it holds more than 5 entries");
}

TEST_F(ArchiveReaderTest, ExpansionIsCappedAtTheExactLimitAndAFailedExtractionRemovesItsFiles)
{
    // 2 MiB of zeros in a few kilobytes.
    {
        TZipArchiveWriter writer(Zip.string(), "");
        writer.AddData("first.csv", std::string(1000, 'a'));
        writer.AddData("zeros.csv", std::string(2 << 20, '\0'));
        writer.Save();
    }
    // Guards the test itself: the zip must be far smaller than the limits used below, so that the
    // cap can be seen to act on expanded bytes.
    ASSERT_LT(fs::file_size(Zip), 20000u);
    const std::uint64_t whole = 1000 + (2 << 20);
    TArchiveLimits limits;
    limits.MaxExpandedBytes = whole;
    {
        TArchiveReader reader(Zip.string(), TArchiveFormat::Zip, "", limits);
        EXPECT_EQ(reader.ReadEntry("zeros.csv")->size(), std::size_t(2 << 20));
        EXPECT_EQ(Extract(reader).size(), 2u);
        // The count runs per call.
        EXPECT_EQ(Extract(reader).size(), 2u);
    }
    // Empties Out so that files from the successful runs cannot be mistaken for leftovers of the
    // failed one.
    fs::remove_all(Out);
    fs::create_directories(Out);
    limits.MaxExpandedBytes = whole - 1;
    TArchiveReader reader(Zip.string(), TArchiveFormat::Zip, "", limits);
    const std::string message = Message([&] { Extract(reader); });
    EXPECT_NE(message.find("exceed " + std::to_string(whole - 1) + " bytes"), std::string::npos) << message;
    // first.csv needs 1000 bytes and fits under the cap of 2098151; the cap is passed within
    // zeros.csv. Both files must be gone afterwards, including the one that was complete.
    EXPECT_EQ(EverythingBelow(Root.Path()), (std::vector<std::string>{"input.zip", "out"}));
    // One byte less than zeros.csv alone, 2097151 against 2097152, so reading this single entry
    // into memory has to hit the cap as well.
    limits.MaxExpandedBytes = (2 << 20) - 1;
    TArchiveReader small(Zip.string(), TArchiveFormat::Zip, "", limits);
    EXPECT_NE(Message([&] { small.ReadEntry("zeros.csv"); }).find("exceed"), std::string::npos);
}

TEST_F(ArchiveReaderTest, AStatedSizeThatLiesIsCaughtWhileStreaming)
{
    {
        TZipArchiveWriter writer(Zip.string(), "");
        writer.AddData("zeros.csv", std::string(4 << 20, '\0'));
        writer.Save();
    }
    SetStatedSize(Zip, "zeros.csv", 10);
    // The zip reader notices the lie only at the end of the entry, after
    // handing out its first megabytes.
    TArchiveLimits limits;
    limits.MaxExpandedBytes = 50000;
    TArchiveReader reader(Zip.string(), TArchiveFormat::Zip, "", limits);
    // The reader reports the false size of 10, which is well below the cap of 50000. A check of
    // stated sizes would let the entry through, so the error has to come from counting the bytes
    // as they are expanded.
    ASSERT_EQ(reader.Entries()[0].Size, 10);
    const std::string m1 = Message([&] { Extract(reader); });
    EXPECT_NE(m1.find("exceed 50000 bytes"), std::string::npos) << m1;
    const std::string m2 = Message([&] { reader.ReadEntry("zeros.csv"); });
    EXPECT_NE(m2.find("exceed 50000 bytes"), std::string::npos) << m2;
    EXPECT_EQ(EverythingBelow(Out), std::vector<std::string>{});
}

} // namespace
