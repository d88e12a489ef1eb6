// Engine operations on server-wide records: keys, table counts, the server's
// activity log and the miscellaneous settings.
//
// Engine operations on battery types, the site log book with its failure
// types, and the per-controller communication statistics.
//
// Engine operations behind the clients' notes, their question whether e-mail
// notifications are on, and the files they fetch in parts.

#include "server/engine/uEngineCatalogue.h"

#include "KroShare/uIniFile.h"
#include "KroShare/uIntegerList.h"
#include "KroShare/uKroLog.h"
#include "KroShare/uKroStrings.h"
#include "model/events/uCvEvent.h"
#include "model/events/uCvNote.h"
#include "model/settings/uServerActivity.h"
#include "model/sites/uCvR3300.h"
#include "model/sites/uFailureType.h"
#include "model/sites/uSiteCommStats.h"
#include "model/sites/uSiteInfo.h"
#include "model/sites/uSiteLog.h"
#include "model/sites/uSystemConfiguration.h"
#include "model/topology/uBatteryType.h"
#include "server/engine/uVeltoServerEngine.h"
#include "server/engine/uVeltoServerOODB.h"
#include "server/settings/uServerParameters.h"
#include "server/settings/uServerServices.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace server {

void TEngineCatalogue::SetEnableDeviceInputCache(bool)
{
}

std::int64_t TEngineCatalogue::GetCurrentTransaction()
{
    TOODBTransaction transaction(FOODB);
    // RDB$DATABASE is a system table with exactly one row in Firebird, so the select yields a
    // single value. An empty answer becomes -1 below, which a caller can tell from a real number.
    const TVariant number = FOODB.ExecuteQuery("SELECT current_transaction FROM rdb$database");
    return number.IsEmpty() ? -1 : number.AsInteger();
}

int TEngineCatalogue::NewPrimaryKey(TItemClass itemClass, int count)
{
    TOODBTransaction transaction(FOODB);
    return FOODB.NewPrimaryKey(itemClass, count);
}

namespace {

// Firebird's identifiers are at most 31 bytes.
constexpr std::size_t MaxTableNameLength = 31;

// Accepts ASCII-style names such as "SITE_LOG2" and rejects an empty one, one of 32 or more bytes,
// or one with a space, quote, dollar sign or semicolon. Since the dollar sign is not accepted, the
// RDB$ system tables cannot be counted through this path.
bool IsPlainTableName(const std::string &name)
{
    if (name.empty() || name.size() > MaxTableNameLength)
        return false;
    // The cast matters: std::isalnum is undefined for negative values, and a plain char above 0x7F
    // is negative where char is signed.
    for (const char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_')
            return false;
    return true;
}

} // namespace

int TEngineCatalogue::GetTableCount(const std::string &tableName)
{
    // The name comes from a client: it reaches the statement only when the
    // catalogue knows it as a table.
    if (!IsPlainTableName(tableName))
        return 0;
    // Firebird stores unquoted identifiers in upper case, so "site_log" has to become "SITE_LOG"
    // before it is compared with RDB$RELATION_NAME.
    const std::string name = UpperCase(tableName);
    TOODBTransaction transaction(FOODB);
    // RDB$VIEW_BLR is null for a table and set for a view, so a view is answered with 0 like an
    // unknown name. The name goes in as a bound parameter here.
    const TVariant tables = FOODB.ExecuteQuery(
        "SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = :NAME AND RDB$VIEW_BLR IS NULL",
        {{"NAME", name}});
    if (tables.AsInteger() == 0)
        return 0;
    // A table name cannot be a bound parameter in SQL. That is why both checks have to come before
    // this call, which gets the upper-case name that was looked up.
    const TVariant count = FOODB.GetTableCount(name);
    return count.IsEmpty() ? 0 : static_cast<int>(count.AsInteger());
}

void TEngineCatalogue::SaveServerActivity(TServerActivity &activity)
{
    // Caught outside the transaction, so that it rolls back.
    try {
        TOODBTransaction transaction(FOODB);
        FOODB.SaveServerActivity(activity);
    } catch (const std::exception &e) {
        KroLog(std::string(e.what()) + ". Exception is SaveServerActivity", kltError);
    }
}

void TEngineCatalogue::InitialiseMiscServerSettings()
{
    // Looks the item up by name and writes only when it is absent, so calling this again does no
    // harm. If SETTING_CAP_ALARM was stored with 70, it stays 70 and is not put back to 80.
    const auto ensure = [this](const char *name, int value1, bool enabled) {
        if (FOODB.GetSystemConfigItem(name))
            return;
        auto item = TSystemConfiguration::Create();
        item->SetName(name);
        item->SetValue1(value1);
        item->SetEnabled(enabled);
        item->EndUpdate();
        FOODB.SetSystemConfig(*item);
    };
    // Both defaults are created under the one transaction, so a failure on the second does not
    // leave the method with only the first one committed.
    TOODBTransaction transaction(FOODB);
    ensure("SETTING_SMS_PROVIDER", 0, false);
    ensure("SETTING_CAP_ALARM", 80, false);
}

void TEngineCatalogue::GetSystemConfigItems(TSystemConfigurations &list)
{
    TOODBTransaction transaction(FOODB);
    FOODB.GetSystemConfig(list);
}

void TEngineCatalogue::SetSystemConfigItems(TSystemConfigurations &list)
{
    TOODBTransaction transaction(FOODB);
    FOODB.SetSystemConfigs(list);
    // Stands after the save on purpose: if the save throws, this line is not reached and clients
    // are not told of settings that were not stored.
    SendAfterCommit("MLEVENT_MISC_SETTINGS_UPDATE", "");
}

// ---- battery types ----

void TEngineCatalogue::GetBatteryTypes(TBatteryTypes &list)
{
    TOODBTransaction transaction(FOODB);
    FOODB.GetBatteryTypes(list);
}

std::unique_ptr<TBatteryType> TEngineCatalogue::GetBatteryType(int batteryTypeId)
{
    TOODBTransaction transaction(FOODB);
    // The key is tested first so that an unknown one is answered with nullptr here and
    // GetBatteryType is asked only for records that exist. The other lookups by key follow the
    // same pattern.
    if (!FOODB.KeyExists(&TBatteryType::StaticClass(), batteryTypeId))
        return nullptr;
    return FOODB.GetBatteryType(batteryTypeId);
}

std::unique_ptr<TBatteryType> TEngineCatalogue::GetBatteryTypeForR3300(int r3300Id)
{
    // The caller of this form has no use for the Vco, so the value is received here and dropped.
    double vco = 0;
    return GetBatteryTypeForR3300(r3300Id, vco);
}

std::unique_ptr<TBatteryType> TEngineCatalogue::GetBatteryTypeForR3300(int r3300Id, double &vco)
{
    TOODBTransaction transaction(FOODB);
    const std::unique_ptr<TSiteInfo> site = FOODB.GetSiteInfoForR3300(r3300Id);
    if (!site)
        return nullptr;
    // Set before the battery type is examined, so a caller receives the site's Vco even when the
    // method then answers nullptr because the site names no valid battery type.
    vco = site->GetVco();
    const int batteryTypeId = site->GetBatteryTypeID();
    // A site may carry 0 or a negative number for "no battery type", or a key that is not in the
    // database. Both give nullptr.
    if (batteryTypeId <= 0 || !FOODB.KeyExists(&TBatteryType::StaticClass(), batteryTypeId))
        return nullptr;
    return FOODB.GetBatteryType(batteryTypeId);
}

std::unique_ptr<TBatteryType> TEngineCatalogue::GetBatteryTypeFromDescription(const std::string &manufacturer,
                                                                                const std::string &model)
{
    TOODBTransaction transaction(FOODB);
    return FOODB.GetBatteryTypeFromDescription(manufacturer, model);
}

// Reads all stored battery types and compares them one by one. The record's own key is left out,
// otherwise saving a changed record would clash with its own stored row. With "Alpha"/"A100"
// stored under key 5, a record "ALPHA"/"a100" with key 9 gives true, while the record with key 5
// itself gives false.
bool TEngineCatalogue::BatteryTypeExists(const TBatteryType &batteryType)
{
    TBatteryTypes stored;
    GetBatteryTypes(stored);
    for (const TBatteryType *other : stored.Records())
        if (other->GetBatteryTypeID() != batteryType.GetBatteryTypeID() &&
            SameText(other->GetManufacturer(), batteryType.GetManufacturer()) &&
            SameText(other->GetModel(), batteryType.GetModel()))
            return true;
    return false;
}

void TEngineCatalogue::SaveBatteryType(TBatteryType &batteryType)
{
    if (batteryType.GetManufacturer().empty())
        throw EVeltoServerEngine("Manufacturer name cannot be blank.");
    if (batteryType.GetModel().empty())
        throw EVeltoServerEngine("Model name cannot be blank.");
    // Only a new or a modified record is compared with the stored ones; a record in another state
    // goes on without that search. BatteryTypeExists opens and ends a transaction of its own, so
    // the check is complete before the one for the save begins.
    const TItemState state = batteryType.State();
    if ((state == isCreated || state == isPersistentModified) && BatteryTypeExists(batteryType))
        throw EVeltoServerEngine("Battery type already exists");
    TOODBTransaction transaction(FOODB);
    FOODB.SaveBatteryType(batteryType);
    // The key is read after SaveBatteryType, so the message carries the key the record has once it
    // is saved.
    SendAfterCommit("MLEVENT_BATTERYTYPEUPDATED", std::to_string(batteryType.GetBatteryTypeID()));
}

void TEngineCatalogue::DeleteBatteryType(int batteryTypeId)
{
    // The search for sites that use the type and the deletion share this transaction. The method
    // must not delete before the loop has gone through every site.
    TOODBTransaction transaction(FOODB);
    TSiteInfoes sites;
    FOODB.GetSiteInfoes(sites);
    if (FOODB.KeyExists(&TBatteryType::StaticClass(), batteryTypeId)) {
        // The first site that uses the type ends the method by an exception, so DeleteBatteryType
        // is reached only when no site refers to the key. The message names that one site, even if
        // several use the type.
        for (const TSiteInfo *site : sites.Records()) {
            if (site->GetBatteryTypeID() != batteryTypeId)
                continue;
            const std::unique_ptr<TBatteryType> used = FOODB.GetBatteryType(batteryTypeId);
            const int r3300Id = site->GetR3300ID();
            // The controller record may be absent although the site record exists. The refusal
            // still stands then, and the message simply ends without a system name.
            const std::string siteName =
                FOODB.KeyExists(&TCvR3300::StaticClass(), r3300Id) ? FOODB.GetR3300(r3300Id)->GetSiteName() : "";
            throw EVeltoServerEngine("Cannot delete battery \"" + used->GetManufacturer() + "\" model \"" +
                                     used->GetModel() + "\" because it is used in system " + siteName);
        }
        FOODB.DeleteBatteryType(batteryTypeId);
    }
    // Outside the key check, so the message goes out for an unknown key too, and clients that
    // still show such a type are told to drop it.
    SendAfterCommit("MLEVENT_BATTERYTYPEDELETED", std::to_string(batteryTypeId));
}

// ---- site logs and failure types ----

std::unique_ptr<TSiteLog> TEngineCatalogue::GetSiteLog(int siteLogId)
{
    TOODBTransaction transaction(FOODB);
    if (!FOODB.KeyExists(&TSiteLog::StaticClass(), siteLogId))
        return nullptr;
    return FOODB.GetSiteLog(siteLogId);
}

void TEngineCatalogue::SaveSiteLog(TSiteLog &siteLog)
{
    TOODBTransaction transaction(FOODB);
    FOODB.SaveSiteLog(siteLog);
}

void TEngineCatalogue::DeleteSiteLog(int siteLogId)
{
    TOODBTransaction transaction(FOODB);
    FOODB.DeleteSiteLog(siteLogId);
}

void TEngineCatalogue::GetSiteLogs(int r3300Id, TSiteLogs &logs, TDateTime start, TDateTime end)
{
    TOODBTransaction transaction(FOODB);
    FOODB.GetSiteLogs(r3300Id, logs, start, end);
}

// Has no query of its own: it fetches the period's logs through the other overload and filters
// them in memory. With logs for strings 1, 2 and 3 and the list {1, 3}, the logs of string 2 are
// dropped.
void TEngineCatalogue::GetSiteLogs(int r3300Id, const TIntegerList &stringNumbers, TSiteLogs &logs,
                                     TDateTime start, TDateTime end)
{
    if (stringNumbers.Count() == 0) {
        GetSiteLogs(r3300Id, logs, start, end);
        return;
    }
    TSiteLogs all;
    GetSiteLogs(r3300Id, all, start, end);
    // Each pass takes the first log out of the list, so the list shrinks until it is empty and no
    // index has to be kept in step. Ownership moves to the local pointer: a wanted log is handed
    // on to the caller's list, an unwanted one is destroyed at the end of the pass.
    while (!all.IsEmpty()) {
        std::unique_ptr<TItem> log = all.Extract(all.GetItem(0));
        if (stringNumbers.IndexOf(static_cast<TSiteLog &>(*log).GetStringNumber()) >= 0)
            logs.InsertItem(std::move(log));
    }
}

void TEngineCatalogue::GetSiteLogFailureTypes(TFailureTypes &list)
{
    TOODBTransaction transaction(FOODB);
    FOODB.GetSiteLogFailureTypes(list);
}

std::unique_ptr<TFailureType> TEngineCatalogue::GetSiteLogFailureType(const std::string &name)
{
    TOODBTransaction transaction(FOODB);
    return FOODB.GetSiteLogFailureType(name);
}

void TEngineCatalogue::SaveSiteLogFailureType(TFailureType *failureType)
{
    if (!failureType)
        return;
    TOODBTransaction transaction(FOODB);
    FOODB.SaveSiteLogFailureType(*failureType);
}

// ---- communication statistics ----

void TEngineCatalogue::GetSiteConnectionStatses(TSiteCommStatses &list)
{
    TOODBTransaction transaction(FOODB);
    FOODB.GetSiteCommStatses(list);
}

void TEngineCatalogue::SetSiteConnectionStatses(TSiteCommStatses &list)
{
    TOODBTransaction transaction(FOODB);
    FOODB.SetSiteCommStatses(list);
}

void TEngineCatalogue::DeleteSiteConnectionStats(TSiteCommStats &stats)
{
    TOODBTransaction transaction(FOODB);
    FOODB.DeleteCommStats(stats);
}

void TEngineCatalogue::ClearMonitorAlarms(int)
{
}

namespace fs = std::filesystem;

namespace {

// A client's text as a log line may quote it: short, without control
// characters.
std::string Shown(std::string_view text)
{
    constexpr std::size_t MaxShown = 80;
    std::string shown(text.substr(0, MaxShown));
    // The cast keeps bytes above 0x7F, such as those of UTF-8 letters, from counting as negative
    // and thus as control characters. Replacing line breaks keeps a client's text on the one log
    // line.
    for (char &c : shown)
        if (static_cast<unsigned char>(c) < ' ' || c == '\x7F')
            c = '?';
    // The length of the original text decides: 80 bytes are shown as they are, 81 bytes become the
    // first 80 followed by three dots.
    return text.size() > MaxShown ? shown + "..." : shown;
}

// A name of a file directly in the folder: no separator of either system,
// no drive, no folder reference, nothing a file system call would cut short.
bool IsPlainFileName(std::string_view name)
{
    // Neither "." nor ".." contains a forbidden character, so the test below would let them
    // through although they name folders. A name such as "report.csv" passes both tests,
    // "sub/report.csv" and "C:report.csv" do not.
    if (name.empty() || name == "." || name == "..")
        return false;
    return std::ranges::none_of(name, [](char c) {
        return c == '/' || c == '\\' || c == ':' || static_cast<unsigned char>(c) < ' ' || c == '\x7F';
    });
}

} // namespace

// ---- notes ----

std::string TEngineCatalogue::GetNote(int noteId)
{
    TOODBTransaction transaction(FOODB);
    if (!FOODB.KeyExists(&TCvNote::StaticClass(), noteId))
        return {};
    return FOODB.GetNote(noteId)->GetDescription();
}

// The event is checked before anything is written, and the note and the
// event's key are one transaction, so a failure loses neither the event's
// old note nor stores a note that no event refers to.
int TEngineCatalogue::SaveNote(int noteId, const std::string &text, int eventId)
{
    // The transaction lives inside the try block, so it has ended before the handler logs and
    // answers 0. The exceptions thrown below are meant for that handler and do not reach the
    // caller.
    try {
        TOODBTransaction transaction(FOODB);
        if (eventId != -1 && !FOODB.KeyExists(&TCvEvent::StaticClass(), eventId))
            throw EVeltoServerEngine("Event " + std::to_string(eventId) + " does not exist");
        std::unique_ptr<TCvNote> note;
        // Three cases: 0 creates a note, a stored key loads that note so its text is replaced, and
        // any other key is an error. An unknown key never turns into a new note.
        if (noteId == 0) {
            note = TCvNote::Create();
            note->EndUpdate();
        } else if (FOODB.KeyExists(&TCvNote::StaticClass(), noteId)) {
            note = FOODB.GetNote(noteId);
        } else {
            throw EVeltoServerEngine("Note " + std::to_string(noteId) + " does not exist");
        }
        note->SetDescription(text);
        FOODB.SaveNote(*note);
        // Has to follow SaveNote, because the event is to refer to a note that is already written
        // and whose key is settled.
        FOODB.UpdateEventNoteId(eventId, note->GetNoteID());
        return note->GetNoteID();
    } catch (const std::exception &e) {
        KroLogExcept(e, "TVeltoServerEngine.SaveNote");
        return 0;
    }
}

// ---- e-mail notifications ----

bool TEngineCatalogue::GetEmailNotificationsEnabled()
{
    // Built before the try block because the handler puts the path into its log line.
    const std::string path =
        (fs::path(FServices.Settings().Directories.EmailServer) / "CvEmailDispatcher.ini").string();
    try {
        // A missing file would read as empty: that is a fault of the
        // installation worth a line, not a quiet "off".
        if (!fs::is_regular_file(path))
            throw EInOutError("File not found");
        const TIniFile settings(path);
        // Only the word "true" switches the notifications on: "TRUE" does, while "1", "yes" or a
        // missing entry read as off.
        return LowerCase(settings.ReadString("Notifications", "Enabled", "false")) == "true";
    } catch (const std::exception &e) {
        KroLog("GetEmailEnabled Exception:" + std::string(e.what()) + " for file:" + path, kltException);
        return false;
    }
}

// ---- files the clients fetch in parts ----

std::string TEngineCatalogue::GetFilePathAndName(const std::string &location, const std::string &fileName)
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
    // GetFileSize and GetFilePart both get their path here, so the two refusals above hold for
    // each of them. Whether the file exists is not checked; that is left to those callers.
    return (fs::path(FServices.Settings().Directories.Export) / fileName).string();
}

std::int64_t TEngineCatalogue::GetFileSize(const std::string &location, const std::string &fileName)
{
    const std::string path = GetFilePathAndName(location, fileName);
    if (path.empty())
        return 0;
    // The overloads that take an error code report a failure through it and do not throw, so a
    // file that vanishes or cannot be reached ends as size 0.
    std::error_code error;
    if (!fs::is_regular_file(path, error))
        return 0;
    const std::uintmax_t size = fs::file_size(path, error);
    // The error has to be tested first: on failure file_size returns the largest unsigned value,
    // which would become -1 in the signed result.
    return error ? 0 : static_cast<std::int64_t>(size);
}

// Keeps no state between calls: each one opens the file anew, and the client moves the offset on
// by the bytes it received. For a file of 2,500,000 bytes and a length of 2,000,000, offset 0
// gives 1,048,576 bytes, offset 1,048,576 as many again, offset 2,097,152 the last 402,848, and
// offset 2,500,000 an empty answer that marks the end.
std::string TEngineCatalogue::GetFilePart(const std::string &location, const std::string &fileName,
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
    // tellg answers -1 when the position cannot be read. Past this test size - offset is at least
    // 1, so the buffer length below is positive.
    if (size < 0 || offset >= size)
        return {};
    // The smallest of three limits: what the client asked for, the fixed maximum for one part and
    // what is left of the file. The maximum also bounds the memory a single request can take.
    std::string bytes(static_cast<std::size_t>(std::min({length, MaxFilePartSize, size - offset})), '\0');
    file.seekg(offset);
    file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // The file may have become shorter since its size was read. The buffer is cut to the bytes
    // that really arrived, so no zero bytes of the initial fill are passed off as content.
    bytes.resize(static_cast<std::size_t>(std::max<std::streamsize>(file.gcount(), 0)));
    return bytes;
}

} // namespace server
