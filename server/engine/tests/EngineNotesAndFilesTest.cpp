#include "server/engine/tests/EngineOperations.h"

#include "model/events/uCvEvent.h"
#include "model/events/uCvNote.h"
#include "server/settings/uServerParameters.h"
#include "testing/uLogCapture.h"

#include <filesystem>
#include <string>

using namespace model;
using namespace server;

namespace fs = std::filesystem;

namespace {

// ---- notes ----

class EngineNotes : public EngineOperations {
protected:
    static int StoreNote(const std::string &text)
    {
        return Stored<TCvNote>([&](TCvNote &note) { note.SetDescription(text); });
    }

    static int StoreEvent(int noteId)
    {
        return Stored<TCvEvent>([&](TCvEvent &event) {
            event.SetR3300ID(7);
            event.SetNoteID(noteId);
        });
    }

    int EventNote(int eventId) { return Loaded<TCvEvent>(eventId)->GetNoteID(); }
};

TEST_F(EngineNotes, NotesAreReadSavedAndSetOnTheirEvent)
{
    const int event = StoreEvent(0);
    const int note = FEngine.Catalogue().SaveNote(0, "fuse replaced", event);
    ASSERT_GT(note, 0);
    EXPECT_EQ(FEngine.Catalogue().GetNote(note), "fuse replaced");
    EXPECT_EQ(EventNote(event), note);

    // The same note changed keeps its key.
    EXPECT_EQ(FEngine.Catalogue().SaveNote(note, "fuse replaced twice", event), note);
    EXPECT_EQ(FEngine.Catalogue().GetNote(note), "fuse replaced twice");
    EXPECT_EQ(Committed(&TCvNote::StaticClass()), 1);

    // -1: the note alone, no event touched.
    const int alone = FEngine.Catalogue().SaveNote(0, "site visit", -1);
    ASSERT_GT(alone, 0);
    EXPECT_NE(alone, note);
    EXPECT_EQ(FEngine.Catalogue().GetNote(alone), "site visit");
    EXPECT_EQ(EventNote(event), note);

    EXPECT_EQ(FEngine.Catalogue().GetNote(alone + 1000), "");
    EXPECT_EQ(FEngine.Catalogue().GetNote(0), "");
}

// Every failure answers 0 and leaves notes and events as they were: the
// event keeps its old note, and no note is stored that no event refers to.
TEST_F(EngineNotes, AFailedSaveAnswersZeroAndStoresNothing)
{
    const int oldNote = StoreNote("old text");
    const int event = StoreEvent(oldNote);
    const struct {
        const char *Case;
        int NoteId; // -1: a new note
        int EventId;
        TItemClass LockedClass; // nullptr: none
    } cases[] = {
        {"an event that does not exist", -1, event + 1000, nullptr},
        {"a note key that is not stored", oldNote + 1000, event, nullptr},
        {"the event cannot be written", -1, event, &TCvEvent::StaticClass()},
        {"the note cannot be written", oldNote, event, &TCvNote::StaticClass()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Case);
        TLogCapture log;
        int answer = -1;
        {
            std::unique_ptr<TRowLock> lock;
            if (c.LockedClass)
                lock = std::make_unique<TRowLock>(c.LockedClass, c.LockedClass == &TCvEvent::StaticClass()
                                                                     ? event
                                                                     : oldNote);
            answer = FEngine.Catalogue().SaveNote(c.NoteId == -1 ? 0 : c.NoteId, "new text", c.EventId);
        }
        EXPECT_EQ(answer, 0);
        EXPECT_EQ(Committed(&TCvNote::StaticClass()), 1);
        EXPECT_EQ(FEngine.Catalogue().GetNote(oldNote), "old text");
        EXPECT_EQ(EventNote(event), oldNote);
        EXPECT_EQ(TLogCapture::Containing("TVeltoServerEngine.SaveNote").size(), 1u);
    }
}

// ---- e-mail notifications ----

class EngineEmailNotifications : protected OwnSettings, public EngineOperations {
protected:
    EngineEmailNotifications() : EngineOperations(FSettings) {}

    TTempFolder FFolder;
};

TEST_F(EngineEmailNotifications, OnlyTrueInAnyLetterCaseSwitchesThemOn)
{
    FSettings.Directories.EmailServer = FFolder.Path().string();
    const struct {
        const char *Content;
        bool Enabled;
    } cases[] = {
        {"[Notifications]\r\nEnabled=true\r\n", true},
        {"[NOTIFICATIONS]\r\nEnabled=TRUE\r\n", true},
        {"[Notifications]\r\nEnabled=false\r\n", false},
        {"[Notifications]\r\nEnabled=Yes\r\n", false},
        {"[Notifications]\r\nEnabled=1\r\n", false},
        {"[Notifications]\r\nOther=true\r\n", false},
        {"[Elsewhere]\r\nEnabled=true\r\n", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Content);
        WriteWholeFile(FFolder / "CvEmailDispatcher.ini", c.Content);
        TLogCapture log;
        EXPECT_EQ(FEngine.Catalogue().GetEmailNotificationsEnabled(), c.Enabled);
        EXPECT_TRUE(TLogCapture::Containing("GetEmailEnabled").empty());
    }
}

TEST_F(EngineEmailNotifications, AMissingFileAnswersFalseAndIsLogged)
{
    FSettings.Directories.EmailServer = (FFolder / "nowhere").string();
    TLogCapture log;
    EXPECT_FALSE(FEngine.Catalogue().GetEmailNotificationsEnabled());
    const auto lines = TLogCapture::Containing("GetEmailEnabled Exception:");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].Message, "GetEmailEnabled Exception:File not found for file:" +
                                    (FFolder / "nowhere" / "CvEmailDispatcher.ini").string());
    EXPECT_EQ(lines[0].Level, kltException);
}

// ---- files the clients fetch in parts ----

// An export folder with a file of every byte value, beside a program folder
// whose files must never be served.
class EngineFiles : protected OwnSettings, public EngineOperations {
protected:
    EngineFiles() : EngineOperations(FSettings) {}

    void SetUp() override
    {
        fs::create_directories(FExports / "sub");
        FSettings.ProgramFolder = FFolder.Path().string() + "/";
        FSettings.Directories.Export = FExports.string();
        for (int i = 0; i < 256; ++i)
            FBytes += static_cast<char>(i);
        FBytes += "\r\n\r\n";
        WriteWholeFile(FExports / "report.csv", FBytes);
        WriteWholeFile(FExports / "sub" / "nested.csv", "nested");
        WriteWholeFile(FFolder / "CvMonitorServer.ini", "[SERVER]\r\nPORT=14000\r\n");
        WriteWholeFile(FFolder / "security.dat", "secret");
    }

    std::int64_t Size() const { return static_cast<std::int64_t>(FBytes.size()); }

    TTempFolder FFolder;
    fs::path FExports = FFolder / "Exports" / "Complete";
    std::string FBytes;
};

TEST_F(EngineFiles, PartsOfAnExportFileAreItsRawBytes)
{
    for (const char *location : {"Exports", "EXPORTS", "exports"}) {
        SCOPED_TRACE(location);
        EXPECT_EQ(FEngine.Catalogue().GetFilePathAndName(location, "report.csv"), (FExports / "report.csv").string());
        EXPECT_EQ(FEngine.Catalogue().GetFileSize(location, "report.csv"), Size());
        EXPECT_EQ(FEngine.Catalogue().GetFilePart(location, "report.csv", 0, Size()), FBytes);
    }
    const struct {
        const char *Case;
        std::int64_t Offset;
        std::int64_t Length;
        std::string Part;
    } cases[] = {
        {"from the start", 0, 3, FBytes.substr(0, 3)},
        {"in the middle", 100, 50, FBytes.substr(100, 50)},
        {"length beyond the end", Size() - 3, 10, FBytes.substr(FBytes.size() - 3)},
        {"the last byte", Size() - 1, 1, FBytes.substr(FBytes.size() - 1)},
        {"offset at the end", Size(), 10, ""},
        {"offset past the end", Size() + 1, 10, ""},
        {"no length", 0, 0, ""},
        {"negative length", 0, -1, ""},
        {"negative offset", -1, 10, ""},
        {"negative offset reaching into the file", -5, 10, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Case);
        EXPECT_EQ(FEngine.Catalogue().GetFilePart("Exports", "report.csv", c.Offset, c.Length), c.Part);
    }
}

TEST_F(EngineFiles, APartIsAtMostOneMebibyte)
{
    std::string big(static_cast<std::size_t>(TEngineCatalogue::MaxFilePartSize) + 2, 'a');
    big.back() = 'z';
    WriteWholeFile(FExports / "big.bin", big);
    EXPECT_EQ(TEngineCatalogue::MaxFilePartSize, 1048576);
    EXPECT_EQ(FEngine.Catalogue().GetFileSize("Exports", "big.bin"), 1048578);
    const struct {
        std::int64_t Offset;
        std::int64_t Length;
        std::size_t Size;
    } cases[] = {
        {0, 1048576, 1048576},
        {0, 1048577, 1048576},
        {0, 1LL << 40, 1048576},
        {1, 1048577, 1048576},
        {1048576, 1048577, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.Offset << "+" << c.Length);
        const std::string part = FEngine.Catalogue().GetFilePart("exports", "big.bin", c.Offset, c.Length);
        EXPECT_EQ(part.size(), c.Size);
        EXPECT_EQ(part, big.substr(static_cast<std::size_t>(c.Offset), c.Size));
    }
}

// Each request names a file that exists, so only the refusal keeps it out.
TEST_F(EngineFiles, OnlyPlainNamesInTheExportFolderAreServedAndRefusalsAreLogged)
{
    WriteWholeFile(FExports.parent_path() / "outside.csv", "outside");
    const struct {
        const char *Case;
        std::string Location;
        std::string Name;
    } refused[] = {
        {"the program folder", "", "CvMonitorServer.ini"},
        {"another location", "Reports", "security.dat"},
        {"a location like the export one", "Exports ", "report.csv"},
        {"a parent-folder reference", "Exports", "../outside.csv"},
        {"a Windows parent-folder reference", "Exports", "..\\outside.csv"},
        {"the parent folder itself", "Exports", ".."},
        {"the folder itself", "Exports", "."},
        {"a subfolder", "Exports", "sub/nested.csv"},
        {"an absolute path", "Exports", (FExports / "report.csv").string()},
        {"a drive", "Exports", "C:report.csv"},
        {"a name cut short by a NUL", "Exports", std::string("report.csv\0.txt", 15)},
        {"no name", "Exports", ""},
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(c.Case);
        TLogCapture log;
        EXPECT_EQ(FEngine.Catalogue().GetFilePathAndName(c.Location, c.Name), "");
        EXPECT_EQ(FEngine.Catalogue().GetFileSize(c.Location, c.Name), 0);
        EXPECT_EQ(FEngine.Catalogue().GetFilePart(c.Location, c.Name, 0, 100), "");
        const auto lines = TLogCapture::Containing("File request refused");
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_EQ(lines[0].Level, kltError);
    }

    // Missing and not a file: nothing, without a refusal.
    for (const char *name : {"missing.csv", "sub"}) {
        SCOPED_TRACE(name);
        TLogCapture log;
        EXPECT_EQ(FEngine.Catalogue().GetFileSize("Exports", name), 0);
        EXPECT_EQ(FEngine.Catalogue().GetFilePart("Exports", name, 0, 100), "");
        EXPECT_TRUE(TLogCapture::Containing("File request refused").empty());
    }
}

} // namespace
