/*
 * Checks two inputs of the importer: its settings, read from ini files in a base folder, and the
 * file name of a job, resolved against the import folder. The settings tests write Importer.ini,
 * and in some cases CvMonitorServer.ini, into a temporary folder, then compare what
 * ReadImporterSettings returns. The file name test builds a small tree with files and links inside
 * and outside the import folder, and expects ResolveImportFile to return a path or throw
 * EImportFileName.
 */
#include "importexport/uImportFileName.h"
#include "importexport/uImporterSettings.h"

#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace importexport;

namespace fs = std::filesystem;

namespace {

void WriteText(const fs::path &file, const std::string &text)
{
    // The temporary stream closes at the end of this statement, so the text is on file before a
    // reader opens it. Binary mode keeps the line ends as given.
    std::ofstream(file, std::ios::binary) << text;
}

// Importer.ini wins where it sets a folder or the database; otherwise the
// monitoring server's file beside it decides, so uploads land where the
// importer looks.
TEST(ImporterSettings, UnsetKeysFollowTheMonitoringServer)
{
    const struct {
        const char *Case;
        std::string Importer;
        std::string Server;
        std::string Import;
        std::string Log;
        // A path from the server's file gains the prefix "localhost:", so /data/v.fdb becomes
        // localhost:/data/v.fdb, while the importer's own value, /x/e.fdb, is taken as written.
        std::string Database;
    } cases[] = {
        {"neither file", "", "", "Imports", "LOG", "localhost:/var/lib/velto/velto.fdb"},
        {"server's keys", "", "[DIRECTORIES]\nIMPORT=Uploads\nLOG=Logs\n[SERVER]\nDATABASE=/data/v.fdb\n", "Uploads",
         "Logs", "localhost:/data/v.fdb"},
        {"importer's keys, other case of section",
         "[Directories]\nImport=/srv/in\nlog=mine\n[MAIN]\nDatabase=/x/e.fdb\n",
         "[DIRECTORIES]\nIMPORT=Uploads\nLOG=Logs\n", "/srv/in", "mine", "/x/e.fdb"},
        {"empty importer keys", "[DIRECTORIES]\nImport=\n[Main]\nDatabase=\n", "[DIRECTORIES]\nIMPORT=Uploads\n",
         "Uploads", "LOG", "localhost:/var/lib/velto/velto.fdb"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Case);
        TTempFolder base;
        // Empty text leaves the file absent, so the first case runs with no ini file at all.
        if (!c.Importer.empty())
            WriteText(base / "Importer.ini", c.Importer);
        if (!c.Server.empty())
            WriteText(base / "CvMonitorServer.ini", c.Server);
        const TImporterSettings s = ReadImporterSettings(base.Path());
        const fs::path import(c.Import);
        // A relative folder is taken from the base folder, "Uploads" giving base/Uploads; an
        // absolute one such as /srv/in stands alone.
        EXPECT_EQ(s.ImportFolder, import.is_absolute() ? import : base.Path() / import);
        EXPECT_EQ(s.LogFolder, base.Path() / c.Log);
        EXPECT_EQ(s.Database, c.Database);
        // These three folders stay under Imports even when the import folder is set elsewhere.
        EXPECT_EQ(s.WorkingFolder, base.Path() / "Imports/Working");
        EXPECT_EQ(s.LoggingFolder, base.Path() / "Imports/Logging");
        EXPECT_EQ(s.CompleteFolder, base.Path() / "Imports/Complete");
    }
}

TEST(ImporterSettings, MainKeysAndArchiveLimits)
{
    TTempFolder base;
    {
        // With no ini file yet, this reads the defaults.
        const TImporterSettings s = ReadImporterSettings(base.Path());
        EXPECT_EQ(s.Threads, 10);
        EXPECT_TRUE(s.CheckDuplicates);
        EXPECT_FALSE(s.Debug);
        EXPECT_EQ(s.ArchiveLimits.MaxEntries, 10000u);
        // The 64-bit operand is needed: 4 << 30 is 4294967296, too large for a 32-bit int.
        EXPECT_EQ(s.ArchiveLimits.MaxExpandedBytes, std::uint64_t(4) << 30);
        EXPECT_EQ(s.SchemaWait, std::chrono::seconds(300));
    }
    // Both "False" and "1" are read as booleans, and a SchemaWait of 0 is kept as zero, not
    // replaced by the default of 300 seconds.
    WriteText(base / "Importer.ini", "[Main]\nThreads=2\nCheckDuplicates=False\nDebug=1\nMaxArchiveEntries=5\n"
                                     "MaxExpandedBytes=1048576\nSchemaWait=0\n");
    const TImporterSettings s = ReadImporterSettings(base.Path());
    EXPECT_EQ(s.Threads, 2);
    EXPECT_FALSE(s.CheckDuplicates);
    EXPECT_TRUE(s.Debug);
    EXPECT_EQ(s.ArchiveLimits.MaxEntries, 5u);
    EXPECT_EQ(s.ArchiveLimits.MaxExpandedBytes, 1048576u);
    EXPECT_EQ(s.SchemaWait, std::chrono::seconds(0));
}

// A job's FileName comes from a row any client writes: only the plain name
// of a regular file inside the import folder is ever taken, and nothing
// outside it is read.
TEST(ImportFileName, OnlyARegularFileInsideTheImportFolderIsTaken)
{
    TTempFolder root;
    const fs::path imports = root / "Imports";
    fs::create_directories(imports / "sub");
    WriteText(imports / "site.zip", "in");
    WriteText(root / "secret.xml", "outside");
    // The link's own name is plain and lies inside the folder, so only following it shows that its
    // target is outside.
    fs::create_symlink(root / "secret.xml", imports / "leads-out.xml");
    fs::create_symlink(imports / "site.zip", imports / "inside-link.zip");

    const struct {
        const char *Case;
        std::string FileName;
        bool Accepted;
    } cases[] = {
        {"plain name", "site.zip", true},
        {"client's own path", "C:\\Users\\ann\\site.zip", true},
        {"unix path elsewhere", "/home/ann/site.zip", true},
        {"climbing out", "../secret.xml", false},
        {"climbing out with backslashes", "..\\secret.xml", false},
        {"absolute outside the folder", (root / "secret.xml").string(), false},
        {"a link leading out", "leads-out.xml", false},
        {"a folder", "sub", false},
        {"empty", "", false},
        {"trailing separator", "Imports/", false},
        {"dot", ".", false},
        {"dot dot", "..", false},
        {"drive only", "C:", false},
        {"missing", "none.zip", false},
        {"a link to a file inside", "inside-link.zip", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Case);
        if (c.Accepted) {
            const fs::path file = ResolveImportFile(c.FileName, imports);
            // The returned path has its links resolved, so the folder must be made canonical too
            // before comparing.
            EXPECT_EQ(file.parent_path(), fs::canonical(imports));
            EXPECT_TRUE(fs::is_regular_file(file));
        } else {
            EXPECT_THROW(ResolveImportFile(c.FileName, imports), EImportFileName);
        }
    }
}

} // namespace
