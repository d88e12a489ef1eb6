/*
 * Maps the names of the server calls to methods and the rights they need, and answers those that
 * concern settings, clock, version and state. Settings calls read or write the ini files directly,
 * while the alarm and laptop calls report the settings the server has loaded, so the two can
 * differ. The calls that save settings send no reply of their own. A handler object lasts for one
 * call; what outlives it here is the restart flag and the bulk text, both shared by the threads of
 * all connections.
 */
#include "server/calls/uRPCServerStatsHandler.h"

#include "KroShare/uCVLocalMessage.h"
#include "KroShare/uCvVeltoLog.h"
#include "KroShare/uIniFile.h"
#include "KroShare/uIntegerList.h"
#include "KroShare/uKroClock.h"
#include "KroShare/uVeltoSecurity.h"
#include "KroShare/uWindowsTimeZones.h"
#include "model/settings/uEmailSettings.h"
#include "model/settings/uServerSettings.h"
#include "model/sites/uSystemConfiguration.h"
#include "platform/uCvServiceStatus.h"
#include "server/calls/uRPCServerStatsFiles.h"
#include "server/engine/uVeltoServerEngine.h"
#include "server/uCvVeltoServerMgr.h"
#include "server/settings/uServerParameters.h"
#include "server/settings/uServerServices.h"

#include <date/tz.h>

#include <atomic>
#include <chrono>
#include <random>

namespace server {

namespace {

// Set by a client's restart button and only ever reported back.
std::atomic<bool> RestartRequested{false};

// Bytes that zlib cannot shrink, so that a client timing this reply measures
// its link and not the compressor.
const std::string &BulkText()
{
    // Filled on the first request for it and then shared. The initialisation of a local static is
    // thread-safe, so two connections asking at once still get one finished text.
    static const std::string bulk = [] {
        // The size must stay a multiple of 8, because the loop below writes eight bytes for each
        // random word without checking for the end.
        std::string bytes(2'097'152, '\0');
        std::mt19937_64 random{std::random_device{}()};
        for (std::size_t at = 0; at < bytes.size(); at += 8) {
            const std::uint64_t word = random();
            for (std::size_t i = 0; i < 8; ++i)
                bytes[at + i] = static_cast<char>(word >> (8 * i));
        }
        return bytes;
    }();
    return bulk;
}

// A text value the settings files would take as the start of another line.
bool HasLineBreak(std::string_view text)
{
    return text.find_first_of("\r\n") != std::string_view::npos;
}

// Every text field of a record, checked before the first key is written, so
// that a refused record leaves the files as they were.
void RefuseLineBreaks(const TItem &record)
{
    // Goes through the field descriptions of the record's class, so a text field added later is
    // covered without a change here. The first offending field ends the check with an exception
    // that names it.
    for (const TItemField &field : record.ItemClass()->Fields())
        if (field.Kind == TFieldKind::String && HasLineBreak(field.Get(record).AsString()))
            throw EIniFileException("The value of " + field.Name + " holds a line break");
}

// Takes the writer by reference, so callers can pass a temporary: it lives until the full call
// expression ends, which is after the commit.
void ReplyText(TCvParamWIndyCompression &writer, std::string_view text)
{
    writer.AddParam(text);
    writer.Commit();
}

} // namespace

// The table is built once, and the returned span points into it, which is valid because the table
// is static. An entry without a third value keeps the default right. RPC_GET_SERVERSTATE has a
// right of its own kind because one call serves both to ask for the state and to request a
// restart, depending on its boolean.
std::span<const TCvCall<TRPCServerStatsHandler>> TRPCServerStatsHandler::Calls()
{
    using H = TRPCServerStatsHandler;
    // The server's own settings (the mail host and account read as well),
    // logo and allocator snapshot, a text pushed to every client, and the
    // log files, which name sites, users and addresses, are the
    // administrator's; so is a restart request.
    static const TCvCall<H> calls[] = {
        {"RPC_GETSERVERINIFILE", &H::GetServerIniFile},
        {"RPC_SETSERVERINIFILE", &H::SetServerIniFile, ForAdministrator()},
        {"RPC_EMAILSERVERSTATUS", &H::EmailServerStatus},
        {"RPC_GETEMAILSERVERINIFILE", &H::GetEmailServerIniFile, ForAdministrator()},
        {"RPC_SETEMAILSERVERINIFILE", &H::SetEmailServerIniFile, ForAdministrator()},
        {"RPC_GETSERVERMISCSETTINGS", &H::GetServerMiscSettings},
        {"RPC_SETSERVERMISCSETTINGS", &H::SetServerMiscSettings, ForAdministrator()},
        {"RPC_SERVERVERSION", &H::ServerVersion},
        {"RPC_UPLOADCOMPANYLOGO", &H::UploadCompanyLogo, ForAdministrator()},
        {"RPC_GETCOMPANYLOGO", &H::GetCompanyLogo},
        {"RPC_GETREPORTTYPES", &H::GetReportTypes},
        {"RPC_GETERRORCODEFILE", &H::GetErrorCodeFile},
        {"RPC_GET_SERVERDATETIME", &H::GetServerDateTime},
        {"RPC_GET_SERVERTIMEZONE", &H::GetServerTimeZone},
        {"RPC_LIST_LOG_FILES", &H::ListLogFiles, ForAdministrator()},
        {"RPC_GET_SERVERSTATE", &H::GetServerState, {.Right = TCvCallRight::AdministratorWhenRequested}},
        {"RPC_FETCH_LOG_FILE", &H::FetchLogFile, ForAdministrator()},
        {"RPC_FETCH_SYSTEM_INFORMATION", &H::FetchSystemInformation},
        {"RPC_GET_TABLE_COUNT", &H::GetTableCount},
        {"RPC_GET_MEMORY_USAGE", &H::GetMemoryUsage},
        {"RPC_TAKE_MEMORY_SNAPSHOT", &H::TakeMemorySnapshot, ForAdministrator()},
        {"RPC_TEST_LOCAL_MESSAGE", &H::TestLocalMessage, ForAdministrator()},
        {"RPC_GETALARMSMETHOD", &H::GetAlarmsMethod},
        {"RPC_SERVERISLAPTOPEDITION", &H::ServerIsLaptopEdition},
    };
    return calls;
}

void TRPCServerStatsHandler::GetServerIniFile()
{
    auto settings = TServerSettings::Create();
    settings->EndUpdate();
    // Reads the file afresh for each call, so the client sees what is stored there and not what
    // the server loaded earlier.
    LoadServerSettings(*settings, TIniFile(ServerStatsFiles::ServerIniPath(Services())));
    const auto writer = NewWriter(true);
    writer->AddItem(settings.get());
    writer->Commit();
}

// Two kinds of bad input end differently: a record of another class raises an exception, while a
// line break in a text field is logged and the method returns normally.
void TRPCServerStatsHandler::SetServerIniFile()
{
    const std::unique_ptr<TItem> received = NewReader()->GetItem();
    // The cast gives null for another class and also for an empty result, so one test covers both.
    // The pointer is borrowed; the unique_ptr above keeps the record alive until the save is done.
    const auto *settings = dynamic_cast<const TServerSettings *>(received.get());
    if (!settings)
        throw EIniFileException("RPC_SETSERVERINIFILE expects a TServerSettings record");
    try {
        // This has to run before the ini file is opened for saving, as a line break found halfway
        // through would leave a mix of old and new values.
        RefuseLineBreaks(*settings);
    } catch (const EIniFileException &e) {
        Log("[RPC_SETSERVERINIFILE] refused, nothing written: " + e.Message(), ltError);
        return;
    }
    TIniFile ini(ServerStatsFiles::ServerIniPath(Services()));
    SaveServerSettings(*settings, ini);
}

void TRPCServerStatsHandler::EmailServerStatus()
{
    // The client gets one of three texts; any state other than stopped or running is answered with
    // the third.
    const std::int32_t state = platform::ServiceGetStatus("", std::string(platform::EmailDispatcherUnit));
    ReplyText(*NewWriter(true), state == platform::ServiceStopped   ? "Email Server is Stopped"
                                : state == platform::ServiceRunning ? "Email Server is Running"
                                                                    : "Email Server is not installed");
}

void TRPCServerStatsHandler::GetEmailServerIniFile()
{
    auto settings = TEmailSettings::Create();
    settings->EndUpdate();
    const TVeltoSecurity store;
    // The record is put together from three sources: the dispatcher's ini file, the server's ini
    // file and the security store. SetEmailServerIniFile passes the same three, so a field moved
    // from one source to another must be moved in both the load and the save.
    LoadEmailSettings(*settings, TIniFile(ServerStatsFiles::DispatcherIniPath(Services())),
                      TIniFile(ServerStatsFiles::ServerIniPath(Services())), store);
    const auto writer = NewWriter(true);
    writer->AddItem(settings.get());
    writer->Commit();
}

void TRPCServerStatsHandler::SetEmailServerIniFile()
{
    const std::unique_ptr<TItem> received = NewReader()->GetItem();
    const auto *settings = dynamic_cast<const TEmailSettings *>(received.get());
    if (!settings)
        throw EIniFileException("RPC_SETEMAILSERVERINIFILE expects a TEmailSettings record");
    try {
        // Guards both ini files and the store at once, since none of them is opened until the
        // whole record has passed.
        RefuseLineBreaks(*settings);
    } catch (const EIniFileException &e) {
        Log("[RPC_SETEMAILSERVERINIFILE] refused, nothing written: " + e.Message(), ltError);
        return;
    }
    TIniFile dispatcherIni(ServerStatsFiles::DispatcherIniPath(Services()));
    TIniFile serverIni(ServerStatsFiles::ServerIniPath(Services()));
    TVeltoSecurity store;
    SaveEmailSettings(*settings, dispatcherIni, serverIni, store);
}

void TRPCServerStatsHandler::GetServerMiscSettings()
{
    TSystemConfigurations list;
    GetEngine().Catalogue().GetSystemConfigItems(list);
    const auto writer = NewWriter(true);
    writer->AddItems(list);
    writer->Commit();
}

// These records go to the engine's catalogue and not to an ini file. An exception from there is
// not caught here.
void TRPCServerStatsHandler::SetServerMiscSettings()
{
    TSystemConfigurations list;
    NewReader()->GetItems(list);
    GetEngine().Catalogue().SetSystemConfigItems(list);
}

void TRPCServerStatsHandler::ServerVersion()
{
    ReplyText(*NewWriter(true), VeltoServerVersion());
}

void TRPCServerStatsHandler::GetReportTypes()
{
    // The value is not used; it is read only to take it off the request.
    NewReader()->GetBoolean();
    TIntegerList kinds;
    GetEngine().Jobs().GetReportTypes(kinds);
    const auto writer = NewWriter(true);
    writer->AddIntegers(kinds);
    writer->Commit();
}

void TRPCServerStatsHandler::GetAlarmsMethod()
{
    NewReader()->GetBoolean();
    const auto writer = NewWriter(true);
    // Comes from the loaded settings, so an edit to the ini file alone does not show here.
    writer->AddBoolean(Services().Settings().AutoClear.Enabled);
    writer->Commit();
}

void TRPCServerStatsHandler::ServerIsLaptopEdition()
{
    NewReader()->GetBoolean();
    const auto writer = NewWriter(true);
    writer->AddBoolean(Services().Settings().Server.LaptopMode);
    writer->Commit();
}

// Besides the time, this call lets a client test the connection: the first boolean asks for a
// deliberate error, the second for a large reply. Both flags have to be read in this order.
void TRPCServerStatsHandler::GetServerDateTime()
{
    bool fail = false, bulk = false;
    {
        const auto reader = NewReader();
        fail = reader->GetBoolean();
        bulk = reader->GetBoolean();
    }
    // Thrown before a writer exists, so the client sees a plain failure and no partly built reply.
    if (fail)
        throw Exception("Intentional exception raised from RPC call.");
    const auto writer = NewWriter(true);
    writer->AddDateTime(Now());
    // The bulk bytes follow the time, so the start of the reply is the same with and without them.
    if (bulk)
        writer->AddBytes(BulkText());
    writer->Commit();
}

// The machine's zone by its Windows name where the table has one, and the
// bias of its standard time: UTC = local standard time + bias.
void TRPCServerStatsHandler::GetServerTimeZone()
{
    NewReader()->GetBoolean();
    const date::time_zone *zone = date::current_zone();
    std::string name = WindowsZoneOfIanaZone(zone->name());
    // Not every IANA zone has a Windows name; the client then receives the IANA name, such as
    // "Europe/Oslo".
    if (name.empty())
        name = zone->name();
    const date::sys_info info = zone->get_info(std::chrono::system_clock::now());
    // The offset includes daylight saving, which is taken out so that the bias is the same all
    // year. In New York in summer the offset is -240 minutes and the saving 60, which gives -300
    // for standard time and a bias of 300.
    const auto standardOffset = info.offset - info.save;
    const auto bias = -std::chrono::duration_cast<std::chrono::minutes>(standardOffset).count();
    const auto writer = NewWriter(true);
    // The name is cut to 32 bytes; substr leaves a shorter one as it is.
    writer->AddParam(name.substr(0, 32));
    writer->AddInteger(static_cast<std::int32_t>(bias));
    writer->Commit();
}

void TRPCServerStatsHandler::GetServerState()
{
    // The flag is set before the reply is built, so the client that asks for a restart already
    // reads true. A request of false leaves the flag alone, and nothing resets it while the
    // process runs. It is atomic because calls on other connections use it at the same time.
    if (NewReader()->GetBoolean())
        RestartRequested = true;
    const auto writer = NewWriter(true);
    writer->AddDateTime(Now());
    writer->AddBoolean(RestartRequested);
    writer->Commit();
}

void TRPCServerStatsHandler::TestLocalMessage()
{
    const std::string text = NewReader()->GetParam();
    // The echo is committed before the message is sent out, so the caller has its reply even if
    // sending then fails.
    ReplyText(*NewWriter(true), text);
    TCVLocalMessage::SendMessage("MLEVENT_TESTLOCALMESSAGE", text);
}

} // namespace server
