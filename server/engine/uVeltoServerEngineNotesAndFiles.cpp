// Engine operations behind the clients' notes, their question whether e-mail
// notifications are on, and the files they fetch in parts.

#include "server/engine/uVeltoServerEngine.h"

#include "KroShare/uIniFile.h"
#include "KroShare/uKroLog.h"
#include "KroShare/uKroStrings.h"
#include "model/events/uCvEvent.h"
#include "model/events/uCvNote.h"
#include "server/engine/uVeltoServerOODB.h"
#include "server/settings/uServerParameters.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// A client's text as a log line may quote it: short, without control
// characters.
std::string Shown(std::string_view text)
{
    constexpr std::size_t MaxShown = 80;
    std::string shown(text.substr(0, MaxShown));
    for (char &c : shown)
        if (static_cast<unsigned char>(c) < ' ' || c == '\x7F')
            c = '?';
    return text.size() > MaxShown ? shown + "..." : shown;
}

// A name of a file directly in the folder: no separator of either system,
// no drive, no folder reference, nothing a file system call would cut short.
bool IsPlainFileName(std::string_view name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    return std::ranges::none_of(name, [](char c) {
        return c == '/' || c == '\\' || c == ':' || static_cast<unsigned char>(c) < ' ' || c == '\x7F';
    });
}

} // namespace

// ---- notes ----

std::string TVeltoServerEngine::GetNote(int noteId)
{
    TOODBTransaction transaction(*FOODB);
    if (!FOODB->KeyExists(&TCvNote::StaticClass(), noteId))
        return {};
    return FOODB->GetNote(noteId)->GetDescription();
}

// The event is checked before anything is written, and the note and the
// event's key are one transaction, so a failure loses neither the event's
// old note nor stores a note that no event refers to.
int TVeltoServerEngine::SaveNote(int noteId, const std::string &text, int eventId)
{
    try {
        TOODBTransaction transaction(*FOODB);
        if (eventId != -1 && !FOODB->KeyExists(&TCvEvent::StaticClass(), eventId))
            throw EVeltoServerEngine("Event " + std::to_string(eventId) + " does not exist");
        std::unique_ptr<TCvNote> note;
        if (noteId == 0) {
            note = TCvNote::Create();
            note->EndUpdate();
        } else if (FOODB->KeyExists(&TCvNote::StaticClass(), noteId)) {
            note = FOODB->GetNote(noteId);
        } else {
            throw EVeltoServerEngine("Note " + std::to_string(noteId) + " does not exist");
        }
        note->SetDescription(text);
        FOODB->SaveNote(*note);
        FOODB->UpdateEventNoteId(eventId, note->GetNoteID());
        return note->GetNoteID();
    } catch (const std::exception &e) {
        KroLogExcept(e, "TVeltoServerEngine.SaveNote");
        return 0;
    }
}

// ---- e-mail notifications ----

bool TVeltoServerEngine::GetEmailNotificationsEnabled()
{
    const std::string path = (fs::path(ServerParameters().Directories.EmailServer) / "CvEmailDispatcher.ini").string();
    try {
        // A missing file would read as empty: that is a fault of the
        // installation worth a line, not a quiet "off".
        if (!fs::is_regular_file(path))
            throw EInOutError("File not found");
        const TIniFile settings(path);
        return LowerCase(settings.ReadString("Notifications", "Enabled", "false")) == "true";
    } catch (const std::exception &e) {
        KroLog("GetEmailEnabled Exception:" + std::string(e.what()) + " for file:" + path, kltException);
        return false;
    }
}

// ---- files the clients fetch in parts ----

std::string TVeltoServerEngine::GetFilePathAndName(const std::string &location, const std::string &fileName)
{
    // The program folder holds the settings and the credentials store: no
    // other location is served.
    if (!SameText(location, "Exports")) {
        KroLog("File request refused: location '" + Shown(location) + "' is not served (file '" + Shown(fileName) +
                   "')",
               kltError);
        return {};
    }
    if (!IsPlainFileName(fileName)) {
        KroLog("File request refused: '" + Shown(fileName) + "' is not a file name of the export folder", kltError);
        return {};
    }
    return (fs::path(ServerParameters().Directories.Export) / fileName).string();
}

std::int64_t TVeltoServerEngine::GetFileSize(const std::string &location, const std::string &fileName)
{
    const std::string path = GetFilePathAndName(location, fileName);
    if (path.empty())
        return 0;
    std::error_code error;
    if (!fs::is_regular_file(path, error))
        return 0;
    const std::uintmax_t size = fs::file_size(path, error);
    return error ? 0 : static_cast<std::int64_t>(size);
}

std::string TVeltoServerEngine::GetFilePart(const std::string &location, const std::string &fileName,
                                            std::int64_t offset, std::int64_t length)
{
    if (offset < 0 || length <= 0)
        return {};
    const std::string path = GetFilePathAndName(location, fileName);
    if (path.empty())
        return {};
    std::error_code error;
    if (!fs::is_regular_file(path, error))
        return {};
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return {};
    file.seekg(0, std::ios::end);
    const std::int64_t size = file.tellg();
    if (size < 0 || offset >= size)
        return {};
    std::string bytes(static_cast<std::size_t>(std::min({length, MaxFilePartSize, size - offset})), '\0');
    file.seekg(offset);
    file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(std::max<std::streamsize>(file.gcount(), 0)));
    return bytes;
}
