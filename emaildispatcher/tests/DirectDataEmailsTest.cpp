/*
 * Checks the producer that packs the files of each controller folder into password-protected
 * archives and mails those from an archive folder. Tests fill the folders with DropFiles, call
 * Start and collect the result with QueuedArchives; the archives are then opened by other means
 * than the producer, with the 7zz program or libarchive, so 7zz must be installed. A file passes
 * through two stages, packing and queuing, and the failure test checks that each stage keeps its
 * input until the next one has taken it.
 */
#include "emaildispatcher/uThreadDirectDataEmails.h"
#include "emaildispatcher/tests/uFileEmailsFixture.h"
#include "KroShare/uVeltoSecurity.h"

#include <archive.h>
#include <archive_entry.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <set>

using namespace kroshare;
using namespace emaildispatcher;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// The entries of an archive as libarchive reads them with the password:
// name to content; raises when it cannot read them.
std::map<std::string, std::string> ReadArchive(const fs::path &path, const std::string &password)
{
    // The deleter frees the reader on the throwing paths as well.
    const std::unique_ptr<archive, decltype(&archive_read_free)> reader(archive_read_new(), &archive_read_free);
    archive_read_support_format_all(reader.get());
    archive_read_add_passphrase(reader.get(), password.c_str());
    if (archive_read_open_filename(reader.get(), path.c_str(), 65536) != ARCHIVE_OK)
        throw std::runtime_error(archive_error_string(reader.get()));
    std::map<std::string, std::string> entries;
    archive_entry *entry = nullptr;
    while (archive_read_next_header(reader.get(), &entry) == ARCHIVE_OK) {
        std::string content;
        char buffer[4096];
        la_ssize_t got = 0;
        while ((got = archive_read_data(reader.get(), buffer, sizeof buffer)) > 0)
            content.append(buffer, static_cast<std::size_t>(got));
        // The entry names of a zip can be read without the password, so a wrong one shows up here,
        // when the data is read, as a negative count.
        if (got < 0)
            throw std::runtime_error(archive_error_string(reader.get()));
        // libarchive reuses the entry for the next header, so name and content are copied into the
        // map now.
        entries[archive_entry_pathname(entry)] = content;
    }
    return entries;
}

// The names 7zz extracts from the archive with the password, with their
// paths below the target folder.
std::vector<std::string> ExtractWith7zz(const fs::path &archive, const std::string &password, const fs::path &into)
{
    // The single quotes keep a path with spaces in one piece, such as the folder named after the
    // case "7Z in capitals"; no part may contain a single quote itself. With -y the program asks
    // nothing, so it cannot stop to wait for input.
    const std::string command =
        "7zz x -y '-p" + password + "' '-o" + into.string() + "' '" + archive.string() + "' >/dev/null 2>&1";
    // A failed extraction gives an empty list, which is how the tests recognise a refused
    // password.
    if (std::system(command.c_str()) != 0)
        return {};
    std::vector<std::string> names;
    // Folders are listed too: an archive that stored paths would give extra names and names with a
    // slash.
    for (const auto &entry : fs::recursive_directory_iterator(into))
        names.push_back(fs::relative(entry.path(), into).string());
    return names;
}

// Goes by the signature at the start of a 7z file, not by its name, because the archives can be
// given another extension.
bool Is7z(const fs::path &path)
{
    return ReadWholeFile(path).starts_with(std::string("7z\xBC\xAF\x27\x1C", 6));
}

class TDirectDataEmailsTest : public TFileEmailsFixture {
protected:
    // One recipient in place of the fixture's list, so each group of archives makes exactly one
    // e-mail.
    TDirectDataEmailsTest() { FConfiguration.ExportEmail = {"a@example.test"}; }
    ~TDirectDataEmailsTest() override { FProducer.reset(); }

    void Start(std::string password = std::string(DefaultDirectDataArchivePassword),
               std::chrono::milliseconds pass = 10ms)
    {
        TDirectDataEmailsOptions options;
        options.OutboxFolder = Outbox("DirectExport");
        options.CounterFile = Counter();
        options.ArchivePassword = std::move(password);
        options.Pass = pass;
        options.FolderPause = 1ms;
        FProducer = std::make_unique<TThreadDirectDataEmails>(options, FConfiguration, FLog);
    }

    // Files n0 to n<count-1> of the controller folder, cycling through the
    // three extensions packed and one that is not.
    std::string DropFiles(const std::string &controller, int count)
    {
        const fs::path folder = fs::path(FConfiguration.DirectExportsDrop) / controller;
        fs::create_directories(folder);
        static const char *const Extensions[] = {".xml", ".csv", ".dat"};
        for (int n = 0; n < count; ++n) {
            // n0.xml, n1.csv, n2.dat, n3.xml and so on. With readme.txt the folder holds count + 1
            // files.
            const std::string name = "n" + std::to_string(n) + Extensions[n % 3];
            WriteWholeFile(folder / name, "data " + name);
        }
        WriteWholeFile(folder / "readme.txt", "not packed");
        return folder.string();
    }

    // The archives queued, one per e-mail, by attachment name.
    std::map<std::string, fs::path> QueuedArchives(std::size_t count)
    {
        std::map<std::string, fs::path> archives;
        // The count is of e-mails, not of archives. A timeout is not reported here: whatever is
        // queued by then is returned, and the caller's check of the size fails.
        WaitFor([&] { return Queued(Outbox("DirectExport")).size() >= count; }, 60s);
        for (const TQueued &queued : Queued(Outbox("DirectExport")))
            for (const std::string &name : queued.Email.Attachments)
                archives[name] = fs::path(queued.Folder) / name;
        return archives;
    }

    std::unique_ptr<TThreadDirectDataEmails> FProducer;
};

// 2500 files, 1000 to an archive: three 7z archives of the day, which 7zz
// opens with the password, every file under its bare name.
TEST_F(TDirectDataEmailsTest, TwoThousandFiveHundredFilesGiveThreeNumberedSevenZipArchivesOfTheDay)
{
    // All files are there before the producer starts; a pass that met a half-filled folder would
    // pack fewer than 1000 files into an archive.
    const std::string folder = DropFiles("Site12", 2500);
    Start();
    const std::map<std::string, fs::path> archives = QueuedArchives(3);
    ASSERT_EQ(archives.size(), 3u);
    std::set<std::string> all;
    int k = 0;
    // The map runs in name order, which matches the numbers _1 to _3; from _10 on it would not.
    for (const auto &[name, path] : archives) {
        EXPECT_EQ(name, "Site12_05-Mar-24_" + std::to_string(++k) + ".7z");
        EXPECT_TRUE(Is7z(path));
        const std::vector<std::string> names = ExtractWith7zz(path, "MarqetPloveSundr", FBase / ("x" + name));
        EXPECT_EQ(names.size(), k < 3 ? 1000u : 500u) << name;
        for (const std::string &entry : names) {
            EXPECT_EQ(entry.find('/'), std::string::npos) << entry;
            all.insert(entry);
        }
        EXPECT_TRUE(ExtractWith7zz(path, "wrong", FBase / ("y" + name)).empty());
    }
    // The archives hold 1000 + 1000 + 500 names. That these make 2500 different ones shows that no
    // file was left out or packed twice.
    EXPECT_EQ(all.size(), 2500u);
    // The .xml files come first.
    EXPECT_EQ(ReadWholeFile(FBase / "xSite12_05-Mar-24_1.7z" / "n0.xml"), "data n0.xml");
    EXPECT_EQ(Names(folder), std::vector<std::string>{"readme.txt"});
    EXPECT_TRUE(Names(FConfiguration.DirectExportsZip).empty()) << "mailed and deleted";
    const std::vector<TQueued> emails = Queued(Outbox("DirectExport"));
    ASSERT_FALSE(emails.empty());
    const TEmailObject &email = emails.front().Email;
    EXPECT_EQ(email.Subject, "Remote Data Acme-Plant-GB (8830) (05-03-24)");
    EXPECT_EQ(email.Priority, 100);
    EXPECT_FALSE(email.Delete);
    EXPECT_NEAR(email.Expiry - Now(), 720 / 24.0, OneSecond);
}

// Format and Extension go into the configuration, SevenZip and Suffix are what must come out. The
// capitals in "7Z" make no difference, and ".BIN" ends up in lower case.
struct TFormatCase {
    const char *Name;
    std::string Format;
    std::string Extension;
    bool SevenZip;
    std::string Suffix;
};

// Five files, two to an archive: _1 to _3 whatever the extension does.
TEST_F(TDirectDataEmailsTest, TheFormatChoosesSevenZipOrZipAndTheExtensionRenamesEveryArchive)
{
    const std::vector<TFormatCase> cases = {
        {"7Z in capitals", "7Z", "", true, ".7z"},
        {"zip", "zip", "", false, ".zip"},
        {"any other value", "rar", "", false, ".zip"},
        {"7z renamed", "7z", ".BIN", true, ".bin"},
        {"zip renamed", "zip", ".bin", false, ".bin"},
    };
    FConfiguration.FilesPerZip = 2;
    // With 0 there is no limit, so the three archives share one e-mail and the wait below is for
    // one, not three.
    FConfiguration.ExportFilesPerEmail = 0;
    for (const TFormatCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // The producer of the previous case ends before its outbox is emptied and the settings
        // change, so it cannot add an e-mail to the next case.
        FProducer.reset();
        EmptyOutbox(Outbox("DirectExport"));
        FConfiguration.Format = c.Format;
        FConfiguration.Extension = c.Extension;
        DropFiles("C1", 5);
        Start("pw-" + c.Format);
        const std::map<std::string, fs::path> archives = QueuedArchives(1);
        ASSERT_EQ(archives.size(), 3u) << "all archives of the pass in one e-mail";
        int k = 0;
        for (const auto &[name, path] : archives) {
            EXPECT_EQ(name, "C1_05-Mar-24_" + std::to_string(++k) + c.Suffix);
            EXPECT_EQ(Is7z(path), c.SevenZip);
            if (c.SevenZip) {
                EXPECT_EQ(ExtractWith7zz(path, "pw-" + c.Format, FBase / (c.Name + name)).size(), k < 3 ? 2u : 1u);
            } else {
                EXPECT_EQ(ReadArchive(path, "pw-" + c.Format).size(), k < 3 ? 2u : 1u);
                EXPECT_THROW(ReadArchive(path, "wrong"), std::runtime_error);
            }
        }
    }
}

TEST_F(TDirectDataEmailsTest, AnArchiveCopiedInByHandIsMailedWithinAboutASecondAndDeleted)
{
    // A pass of a full second in place of the 10 ms used elsewhere, so that the time measured
    // below means something.
    Start(std::string(DefaultDirectDataArchivePassword), 1000ms);
    fs::create_directories(FConfiguration.DirectExportsZip);
    // Plain text under an archive's name: it is mailed as it is.
    WriteWholeFile(fs::path(FConfiguration.DirectExportsZip) / "manual.7z", "by hand");
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(WaitFor([&] { return Names(FConfiguration.DirectExportsZip).empty(); }, 3s));
    // One pass of 1000 ms and half a second to spare. The wait above allows 3 seconds, so a
    // somewhat late e-mail fails here, with the time it took.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1500ms);
    const std::vector<TQueued> emails = Queued(Outbox("DirectExport"));
    ASSERT_EQ(emails.size(), 1u);
    EXPECT_EQ(emails.front().Email.Attachments, std::vector<std::string>{"manual.7z"});
}

// Three states of the store are tried in turn: no file, a file whose slot was not written, and a
// slot with a value. The first two give the default.
TEST_F(TDirectDataEmailsTest, TheArchivePasswordIsTheStoresSettingOrTheDefault)
{
    const std::string storeFile = FBase.File("security.dat");
    EXPECT_EQ(DirectDataArchivePassword(storeFile), "MarqetPloveSundr") << "no store";
    {
        TVeltoSecurity store(storeFile);
        store.SaveToFile();
    }
    EXPECT_EQ(DirectDataArchivePassword(storeFile), "MarqetPloveSundr") << "an empty slot";
    {
        TVeltoSecurity store(storeFile);
        store.WriteData(VeltoSecuritySlot::DirectDataArchivePassword, "Site-Own-Secret1");
        store.SaveToFile();
    }
    EXPECT_EQ(DirectDataArchivePassword(storeFile), "Site-Own-Secret1");
}

// A folder whose archive cannot be written (its name is too long for one)
// keeps its files; the other folder is packed. Archives the outbox cannot
// take stay in the archive folder for the next pass.
TEST_F(TDirectDataEmailsTest, FilesWhoseArchiveOrEmailFailedStayForTheNextRun)
{
    FConfiguration.Format = "zip";
    const std::string good = DropFiles("Good", 3);
    // A name of 245 characters still fits the usual limit of 255 bytes, so the folder can be made.
    // The archive adds "_05-Mar-24_1.zip", 16 more, and 261 are too many.
    const std::string bad = DropFiles(std::string(245, 'L'), 3);
    FillOutbox(Outbox("DirectExport"));
    Start();
    ASSERT_TRUE(
        WaitFor([&] { return LogText().find("[DirectExport]Failed to write an archive") != std::string::npos; }))
        << LogText();
    EXPECT_EQ(Names(good), std::vector<std::string>{"readme.txt"});
    EXPECT_EQ(Names(bad).size(), 4u);
    // Time for several more passes: they must neither number the waiting archive anew nor leave a
    // piece of the failed one beside it.
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(Names(FConfiguration.DirectExportsZip), std::vector<std::string>{"Good_05-Mar-24_1.zip"});

    EmptyOutbox(Outbox("DirectExport"));
    // No trigger is needed: the next pass finds the archive still waiting and mails it.
    ASSERT_TRUE(WaitFor([&] { return Names(FConfiguration.DirectExportsZip).empty(); }));
    ASSERT_EQ(Queued(Outbox("DirectExport")).size(), 1u);
    // The three files outlived the full outbox; readme.txt was not packed.
    EXPECT_EQ(ReadArchive(QueuedArchives(1).at("Good_05-Mar-24_1.zip"), "MarqetPloveSundr").size(), 3u);
}

} // namespace
