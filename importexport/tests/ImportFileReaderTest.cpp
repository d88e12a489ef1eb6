/*
 * Runs TImportFileReader::LoadConfiguration over XML files, zips and 7z archives built by the
 * tests themselves in a temporary folder, and checks the returned count and the loaded site
 * details. Structure text made in a scratch folder becomes an archive entry through Zip, Write7z
 * or WriteRaw, and the reader then opens the finished file. Where reading must leave the disk
 * alone, Contents is taken once all files are in place and compared again after the load.
 */
#include "importexport/tests/SiteStructureFiles.h"
#include "importexport/uImportFileReader.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <archive.h>
#include <archive_entry.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace importexport;

using namespace SiteStructureFiles;

namespace {

namespace fs = std::filesystem;

// Shared by Zip and the readers, which must agree on it; Write7z and WriteRaw are given no
// password.
constexpr const char *ZipPassword = "Reader Zip 3";

// The reader over a folder of the files each test makes.
class ImportFileReader : public ::testing::Test {
protected:
    ImportFileReader() { RegisterClasses(); }

    // Entries are added in the map's byte order, not in the order a test lists them: capitals come
    // before small letters, so "SITE STRUCTURE.xml" goes in ahead of "notes.txt". Save comes
    // before the return, so the caller gets the path of a finished archive.
    std::string Zip(const std::string &name, const std::map<std::string, std::string> &entries)
    {
        const std::string file = FFolder.File(name);
        TZipArchiveWriter writer(file, ZipPassword);
        for (const auto &[entryName, contents] : entries)
            writer.AddData(entryName, contents);
        writer.Save();
        return file;
    }

    // A site structure whose controller record is dropped: its site name is empty.
    static std::string NamelessStructure()
    {
        TTempFolder scratch;
        TExportXMLWriter writer;
        FillSiteStructure(writer, "unused");
        writer.ExportItem().GetCvR3300s().Clear();
        writer.SaveToFile(scratch.File("structure.xml"));
        return ReadWholeFile(scratch / "structure.xml");
    }

    // Works in a scratch folder of its own, so no structure.xml turns up in FFolder, and gives
    // back the text, ready to be an archive entry.
    static std::string Structure(const std::string &siteName)
    {
        TTempFolder scratch;
        WriteSiteStructure(scratch.File("structure.xml"), siteName);
        return ReadWholeFile(scratch / "structure.xml");
    }

    // The names below the folder, sorted, with their contents.
    std::map<std::string, std::string> Contents() const
    {
        // Directory iteration has no fixed order; keying by relative path makes two snapshots
        // comparable. Folders are entered too, so even a new empty one would show as a difference.
        std::map<std::string, std::string> found;
        for (const fs::directory_entry &entry : fs::recursive_directory_iterator(FFolder.Path()))
            found[fs::relative(entry.path(), FFolder.Path()).string()] =
                entry.is_regular_file() ? ReadWholeFile(entry.path()) : "<folder>";
        return found;
    }

    // GoogleTest builds a new fixture for each test, so no test sees another's files.
    TTempFolder FFolder;
};

// Writes the named entries as they are, unchecked, as a zip (or 7z) of
// libarchive's: how a hostile archive carries names no writer of ours makes.
void WriteRaw(const fs::path &path, const std::vector<std::pair<std::string, std::string>> &entries,
              bool sevenZip = false)
{
    // A failing ASSERT returns from this function at once, and the owning pointer then frees the
    // writer. Such a return does not end the calling test.
    const std::unique_ptr<archive, decltype(&archive_write_free)> writer(archive_write_new(), &archive_write_free);
    ASSERT_EQ(sevenZip ? archive_write_set_format_7zip(writer.get()) : archive_write_set_format_zip(writer.get()),
              ARCHIVE_OK);
    ASSERT_EQ(archive_write_open_filename(writer.get(), path.c_str()), ARCHIVE_OK);
    // The vector keeps the given order, which Zip's map would not.
    for (const auto &[name, contents] : entries) {
        const std::unique_ptr<archive_entry, decltype(&archive_entry_free)> entry(archive_entry_new(),
                                                                                  &archive_entry_free);
        archive_entry_set_pathname(entry.get(), name.c_str());
        archive_entry_set_perm(entry.get(), 0644);
        archive_entry_set_filetype(entry.get(), AE_IFREG);
        // The size belongs to the header, so it must be set before the header is written; the data
        // below has to match it in full.
        archive_entry_set_size(entry.get(), static_cast<la_int64_t>(contents.size()));
        // ARCHIVE_WARN is -20: success (0) and warnings pass, while ARCHIVE_FAILED (-25) and
        // ARCHIVE_FATAL (-30) do not.
        ASSERT_GE(archive_write_header(writer.get(), entry.get()), ARCHIVE_WARN);
        ASSERT_EQ(archive_write_data(writer.get(), contents.data(), contents.size()),
                  static_cast<la_ssize_t>(contents.size()));
    }
    // Closing writes the archive's directory of entries, so its result is checked here instead of
    // being left to the free.
    ASSERT_EQ(archive_write_close(writer.get()), ARCHIVE_OK);
}

TEST_F(ImportFileReader, TheCountIsOneForXmlAndTheEntriesOfAnArchive)
{
    // The extension is in capitals, so this case also covers matching it in any letter case.
    const std::string xml = FFolder.File("North.XML");
    WriteSiteStructure(xml, "North");
    const std::string zip = Zip("north.zip", {{"SITE STRUCTURE.xml", Structure("North")},
                                              {"North - [Discharge].csv", "x"},
                                              {"North - [Alarms].csv", "x"}});
    const std::string sevenZip = FFolder.File("north.7z");
    ASSERT_TRUE(Write7z(sevenZip, FFolder / "7z source",
                        {{"SITE STRUCTURE.xml", Structure("North")}, {"North - [Charge].csv", "x"}}));

    const TImportFileReader reader(ZipPassword);
    for (const auto &[file, count] : {std::pair{xml, 1}, std::pair{zip, 3}, std::pair{sevenZip, 2}}) {
        TSiteConfigurationDetails details;
        EXPECT_EQ(reader.LoadConfiguration(file, details), count) << file;
        EXPECT_EQ(details.SiteName(), "North") << file;
        EXPECT_EQ(details.DeviceInputs().Count(), 6) << file;
    }
}

TEST_F(ImportFileReader, AZipIsReadFromItsXmlBeforeItsJsonDocuments)
{
    // Zip adds these as "SITE STRUCTURE.json", "SITE STRUCTURE.xml", "configuration.json". The XML
    // is neither first nor last, so its being chosen does not come from its position.
    const std::string file = Zip("both.zip", {{"configuration.json", ConfigurationJson("FromJson", "10.1.1.1")},
                                              {"SITE STRUCTURE.json", ConfigurationJson("FromJson", "10.1.1.2")},
                                              {"SITE STRUCTURE.xml", Structure("FromXml")}});
    TSiteConfigurationDetails details;
    EXPECT_EQ(TImportFileReader(ZipPassword).LoadConfiguration(file, details), 3);
    EXPECT_EQ(details.SiteName(), "FromXml");
    EXPECT_EQ(details.DeviceInputs().Count(), 6); // the XML's, not a document's 4
}

TEST_F(ImportFileReader, AZipWithoutASiteNameTakesItFromItsEntryNames)
{
    // The site name is what precedes the last " - [" of an entry name. The second case has two of
    // them: cutting at the first would give "East", cutting at the last gives "East - [Alarms]
    // and".
    const struct {
        std::string Entry, SiteName;
    } cases[] = {
        {"North - [Discharge] 2020.csv", "North"},
        {"East - [Alarms] and - [SiteLog].csv", "East - [Alarms] and"},
    };
    for (const auto &c : cases) {
        const std::string file = Zip("nameless.zip", {{"notes.txt", "-"}, {"SITE STRUCTURE.xml", NamelessStructure()},
                                                      {c.Entry, "x"}});
        TSiteConfigurationDetails details;
        TImportFileReader(ZipPassword).LoadConfiguration(file, details);
        EXPECT_EQ(details.SiteName(), c.SiteName) << c.Entry;
    }
}

TEST_F(ImportFileReader, A7zIsReadInMemoryLeavingAFileOfTheEntrysNameBesideIt)
{
    const std::string file = FFolder.File("south.7z");
    ASSERT_TRUE(Write7z(file, FFolder / "source", {{"SITE STRUCTURE.json", ConfigurationJson("South", "10.1.1.3")}}));
    // With the source gone, the contents can come only from the archive.
    fs::remove_all(FFolder / "source");
    // Has the same name as the archive's entry, so unpacking beside the archive would overwrite it
    // and change the snapshot.
    WriteWholeFile(FFolder / "SITE STRUCTURE.json", "the operator's own file");
    const std::map<std::string, std::string> before = Contents();

    TSiteConfigurationDetails details;
    EXPECT_EQ(TImportFileReader(ZipPassword).LoadConfiguration(file, details), 1);
    EXPECT_EQ(details.SiteName(), "South");
    EXPECT_EQ(details.DeviceInputs().Count(), 4);
    EXPECT_EQ(Contents(), before);

    // Also in a folder the operator may not write to.
    fs::permissions(FFolder.Path(), fs::perms::owner_write, fs::perm_options::remove);
    TSiteConfigurationDetails again;
    EXPECT_EQ(ErrorOf([&] { TImportFileReader(ZipPassword).LoadConfiguration(file, again); }), "no error");
    // Deleting a folder's files needs write permission on it, so this is given back before the
    // fixture goes.
    fs::permissions(FFolder.Path(), fs::perms::owner_write, fs::perm_options::add);
}

TEST_F(ImportFileReader, HostileArchivesAreRefusedWithAReasonAndNothingWritten)
{
    const std::string structure = Structure("North");
    // Each of these two zips also holds a valid structure, so the refusal is due to the second
    // entry's name.
    WriteRaw(FFolder / "absolute.zip", {{"SITE STRUCTURE.xml", structure}, {"/tmp/SITE STRUCTURE.xml", "x"}});
    WriteRaw(FFolder / "parent.zip", {{"SITE STRUCTURE.xml", structure}, {"../SITE STRUCTURE.xml", "x"}});
    // One step down into "a" and two up end one level above the starting folder, though the name
    // does not begin with "..".
    WriteRaw(FFolder / "parent.7z", {{"a/../../SITE STRUCTURE.json", "x"}}, true);
    // One structure and five CSV entries make six, one over the limit of 5.
    std::map<std::string, std::string> many = {{"SITE STRUCTURE.xml", structure}};
    for (int i = 0; i < 5; ++i)
        many["North - [Charge] " + std::to_string(i) + ".csv"] = "x";
    const std::string tooMany = Zip("many.zip", many);
    const std::string large = Zip("large.zip", {{"SITE STRUCTURE.xml", structure}});
    const std::map<std::string, std::string> before = Contents();

    // The limit is one byte less than the structure alone, so large.zip exceeds it with a single
    // entry. The archives with the structure and further entries exceed it too, yet their expected
    // reasons are the entry name or the count.
    const TArchiveLimits limits{.MaxEntries = 5, .MaxExpandedBytes = structure.size() - 1};
    const TImportFileReader reader(ZipPassword, limits);
    const struct {
        std::string File, Reason;
    } cases[] = {
        {FFolder.File("absolute.zip"), "/tmp/SITE STRUCTURE.xml"},
        {FFolder.File("parent.zip"), "../SITE STRUCTURE.xml"},
        {FFolder.File("parent.7z"), "a/../../SITE STRUCTURE.json"},
        {tooMany, "it holds more than 5 entries"},
        {large, "exceed " + std::to_string(structure.size() - 1) + " bytes"},
    };
    for (const auto &c : cases) {
        TSiteConfigurationDetails details;
        const std::string error = ErrorOf([&] { reader.LoadConfiguration(c.File, details); });
        EXPECT_TRUE(error.starts_with("EArchive: ")) << error;
        EXPECT_NE(error.find(c.Reason), std::string::npos) << error;
        // A refused archive must leave the details untouched, not partly filled.
        EXPECT_TRUE(details.DeviceInputs().IsEmpty()) << c.File;
    }
    EXPECT_EQ(Contents(), before);
}

} // namespace
