#include "protocol/uCvServerModule.h"

#include "KroShare/uFileInformation.h"
#include "KroShare/uKroStrings.h"
#include "model/sites/uSiteCommStats.h"

namespace protocol {

std::string TCvServerModule::GetServerVersion()
{
    std::string version;
    FConnection->Call("RPC_SERVERVERSION", {}, [&](TCvParamRIndyCompression &r) { version = r.GetParam(); });
    return version;
}

TDateTime TCvServerModule::GetServerDateTime(bool raiseTestError)
{
    TDateTime now;
    FConnection->Call(
        "RPC_GET_SERVERDATETIME",
        [&](TCvParamWIndyCompression &w) {
            w.AddBoolean(raiseTestError);
            w.AddBoolean(false);
        },
        [&](TCvParamRIndyCompression &r) { now = r.GetDateTime(); });
    return now;
}

std::string TCvServerModule::GetBulkPacket()
{
    std::string bulk;
    FConnection->Call(
        "RPC_GET_SERVERDATETIME",
        [](TCvParamWIndyCompression &w) {
            w.AddBoolean(false);
            w.AddBoolean(true);
        },
        [&](TCvParamRIndyCompression &r) {
            r.GetDateTime();
            bulk = r.GetBytes();
        });
    return bulk;
}

void TCvServerModule::GetServerTimeZone(std::string &timeZoneName, int &biasMinutes)
{
    FConnection->Call(
        "RPC_GET_SERVERTIMEZONE", [](TCvParamWIndyCompression &w) { w.AddBoolean(true); },
        [&](TCvParamRIndyCompression &r) {
            timeZoneName = r.GetParam();
            biasMinutes = r.GetInteger();
        });
}

bool TCvServerModule::GetServerState(bool requestRestart)
{
    bool state = false;
    FConnection->Call(
        "RPC_GET_SERVERSTATE", [&](TCvParamWIndyCompression &w) { w.AddBoolean(requestRestart); },
        [&](TCvParamRIndyCompression &r) {
            r.GetDateTime();
            state = r.GetBoolean();
        });
    return state;
}

bool TCvServerModule::ServerIsLaptopEdition()
{
    bool laptop = false;
    FConnection->Call(
        "RPC_SERVERISLAPTOPEDITION", [](TCvParamWIndyCompression &w) { w.AddBoolean(true); },
        [&](TCvParamRIndyCompression &r) { laptop = r.GetBoolean(); });
    return laptop;
}

std::string TCvServerModule::GetNewClientMessages()
{
    std::string messages;
    FConnection->Call(
        "RPC_GET_NEW_CLIENT_MESSAGES", [](TCvParamWIndyCompression &w) { w.AddBoolean(true); },
        [&](TCvParamRIndyCompression &r) { messages = r.GetParam(); });
    return messages;
}

void TCvServerModule::ListLogFiles(TFileInformations &list)
{
    FConnection->Call(
        "RPC_LIST_LOG_FILES", [](TCvParamWIndyCompression &w) { w.AddBoolean(true); },
        [&](TCvParamRIndyCompression &r) { r.GetItems(list); });
}

std::string TCvServerModule::FetchLogFilePart(const std::string &logFileName, int position, int size)
{
    std::string part;
    FConnection->Call(
        "RPC_FETCH_LOG_FILE",
        [&](TCvParamWIndyCompression &w) {
            w.AddParam(logFileName);
            w.AddInteger(position);
            w.AddInteger(size);
        },
        [&](TCvParamRIndyCompression &r) { part = r.GetBytes(); });
    return part;
}

void TCvServerModule::FetchSystemInformation(std::vector<std::string> &lines)
{
    std::string text;
    FConnection->Call(
        "RPC_FETCH_SYSTEM_INFORMATION", [](TCvParamWIndyCompression &w) { w.AddBoolean(true); },
        [&](TCvParamRIndyCompression &r) { text = r.GetParam(); });
    lines = ReadCommaText(text);
}

int TCvServerModule::GetMemoryUsage(const std::string &selector)
{
    int bytes = 0;
    FConnection->Call(
        "RPC_GET_MEMORY_USAGE", [&](TCvParamWIndyCompression &w) { w.AddParam(selector); },
        [&](TCvParamRIndyCompression &r) { bytes = r.GetInteger(); });
    return bytes;
}

std::string TCvServerModule::TakeMemorySnapshot()
{
    std::string snapshot;
    FConnection->Call(
        "RPC_TAKE_MEMORY_SNAPSHOT", [](TCvParamWIndyCompression &w) { w.AddBoolean(true); },
        [&](TCvParamRIndyCompression &r) { snapshot = r.GetParam(); });
    return snapshot;
}

int TCvServerModule::GetTableCount(const std::string &tableName)
{
    int count = 0;
    FConnection->Call(
        "RPC_GET_TABLE_COUNT", [&](TCvParamWIndyCompression &w) { w.AddParam(tableName); },
        [&](TCvParamRIndyCompression &r) { count = r.GetInteger(); });
    return count;
}

int TCvServerModule::GetNextID(const std::string &className)
{
    int key = 0;
    FConnection->Call(
        "RPC_GETNEXTID", [&](TCvParamWIndyCompression &w) { w.AddParam(className); },
        [&](TCvParamRIndyCompression &r) { key = r.GetInteger(); });
    return key;
}

bool TCvServerModule::SetDebugFlag(const std::string &flagName, bool value)
{
    bool known = false;
    FConnection->Call(
        "RPC_SETLOGGINGFLAG",
        [&](TCvParamWIndyCompression &w) {
            w.AddParam(flagName);
            w.AddBoolean(value);
        },
        [&](TCvParamRIndyCompression &r) { known = r.GetBoolean(); });
    return known;
}

std::string TCvServerModule::TestLocalMessage(const std::string &text)
{
    std::string answer;
    FConnection->Call(
        "RPC_TEST_LOCAL_MESSAGE", [&](TCvParamWIndyCompression &w) { w.AddParam(text); },
        [&](TCvParamRIndyCompression &r) { answer = r.GetParam(); });
    return answer;
}

void TCvServerModule::GetSiteStats(TSiteCommStatses &list, ICvRemoteProcClient &connection)
{
    TJobLock lock(connection);
    connection.Call(
        "RPC_SITECONNSTATS_ALL", [](TCvParamWIndyCompression &w) { w.AddBoolean(true); },
        [&](TCvParamRIndyCompression &r) { r.GetItems(list); });
}

void TCvServerModule::UpdateSiteVersionInfo(int r3300Id)
{
    FConnection->Call(
        "RPC_SITECONNSTATS_UPDATEVERSION", [&](TCvParamWIndyCompression &w) { w.AddInteger(r3300Id); },
        [](TCvParamRIndyCompression &r) { r.GetBoolean(); });
}

void TCvServerModule::ResetSiteStats(int r3300Id)
{
    FConnection->Call(
        "RPC_SITECONNSTATS_RESETSITE", [&](TCvParamWIndyCompression &w) { w.AddInteger(r3300Id); },
        [](TCvParamRIndyCompression &r) { r.GetBoolean(); });
}

void TCvServerModule::ResetAllSiteStats()
{
    FConnection->Call("RPC_SITECONNSTATS_RESETALL");
}

} // namespace protocol
