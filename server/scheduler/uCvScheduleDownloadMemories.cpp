#include "server/scheduler/uCvScheduleDownloadMemories.h"

#include "KroShare/uCVLocalMessage.h"
#include "KroShare/uCvVeltoLog.h"
#include "KroShare/uIniFile.h"
#include "KroShare/uIntegerList.h"
#include "KroShare/uKroClock.h"
#include "KroShare/uKroCodePage.h"
#include "KroShare/uKroExceptions.h"
#include "KroShare/uKroStrings.h"
#include "KroShare/uKroUtils.h"
#include "model/sites/uCvR3300.h"
#include "platform/uAtomicFile.h"
#include "server/controllers/uCvR3300Mgr.h"
#include "server/engine/uVeltoServerEngine.h"
#include "server/actions/uCvActionParams.h"
#include "server/settings/uServerServices.h"

#include <cmath>
#include <system_error>

namespace server {

namespace fs = std::filesystem;

namespace {

constexpr int R3300Model = 1;
constexpr int R3302Model = 2;
constexpr int AllStrings = -2;
constexpr const char *Prefix = "[TCvScheduleDownloadMemories][Memories]";

long long WholeMilliseconds(TDateTime a, TDateTime b)
{
    return std::llround(std::fabs(a - b) * MSecsPerDay);
}

bool AnyCommsEnabled(const TServerServices &services)
{
    TCvR3300Mgr &registry = services.Controllers();
    TIntegerList ids;
    {
        const TCvR3300List r3300s(registry);
        for (const TCvR3300 *r3300 : r3300s->Records())
            ids.Add(r3300->GetR3300ID());
    }
    for (int i = 0; i < ids.Count(); ++i)
        if (registry.IsCommsEnabled(ids.Get(i)))
            return true;
    return false;
}

// The step's failure, logged; the other steps go on.
template <typename TStep>
void Guarded(const char *step, TStep run)
{
    try {
        run();
    } catch (const std::exception &e) {
        Log(std::string(Prefix) + step + " Exception:" + ExceptionClassName(e) + "-" + e.what(), ltDebug);
    }
}

// A download log's time, 0 (long ago) when it has none that reads as a
// number. Raises when the file cannot be read.
TDateTime LogTime(const fs::path &file)
{
    const std::string text = TIniFile(file.string()).ReadString("Download", "LogTime", "");
    try {
        return TDateTime(KroStrToFloat(text));
    } catch (const EConvertError &) {
        return TDateTime();
    }
}

// The site file of a controller: its id, its site name and the first and
// last monoblock of each string, Windows-1252 with CR LF ends for the e-mail
// dispatcher.
std::string SiteFile(int r3300Id, const std::string &siteName, const TIntegerList &strings,
                     const TIntegerList &blockRanges)
{
    std::string text = "[Site]\r\nR3300ID=" + std::to_string(r3300Id) + "\r\nSiteName=" +
                       WithoutControlCharacters(siteName) + "\r\n";
    // The ranges count only when they pair up with the strings.
    const bool paired = blockRanges.Count() == 2 * strings.Count();
    for (int i = 0; i < strings.Count(); ++i) {
        const std::string key = "String" + std::to_string(strings.Get(i)) + ".";
        text += key + "Exists=true\r\n";
        text += key + "FirstMonoblock=" + std::to_string(paired ? blockRanges.Get(2 * i) : 0) + "\r\n";
        text += key + "LastMonoblock=" + std::to_string(paired ? blockRanges.Get(2 * i + 1) : 0) + "\r\n";
    }
    return Utf8ToAnsi(text);
}

} // namespace

TCvScheduleDownloadMemories::TCvScheduleDownloadMemories(const TServerServices &services,
                                                         TDownloadMemoriesOptions options,
                                                         const std::atomic<bool> &notifyClient,
                                                         TScheduleActionQueue queue)
    : TCvScheduleItem("TCvScheduleDownloadMemories"), FServices(services), FOptions(std::move(options)),
      FNotifySetting(notifyClient), FQueue(std::move(queue)),
      FNotifyClient(notifyClient.load() && AnyCommsEnabled(services)),
      FEngine(std::make_unique<TVeltoServerEngine>(services))
{
    const TDateTime now = Now();
    FLastRun = now - 1;
    FScheduleStart = now + FOptions.StartDelay / 1440.0;
}

TCvScheduleDownloadMemories::~TCvScheduleDownloadMemories()
{
    StopRuns();
}

void TCvScheduleDownloadMemories::DoExecute()
{
    const TDateTime now = Now();
    // To the millisecond: the end of the delay, made by adding minutes to a
    // day number, must not miss its own tick by a rounding.
    const long long delayLeft = std::llround((FScheduleStart - now) * MSecsPerDay);
    if (delayLeft > 0) {
        CountDown(now, delayLeft / 1000);
        return;
    }
    SetSeconds(FOptions.PollInterval * 60);
    const TDateTime dayStart = StartOfTheDay(now);
    const TDateTime dayEnd = EndOfTheDay(now);
    const TDateTime windowStart = dayStart + (FOptions.TimeOfDay.Value - std::floor(FOptions.TimeOfDay.Value));
    const bool hasRunToday = dayStart < FLastRun && FLastRun < dayEnd;
    const bool insideWindow = windowStart < now && now < dayEnd;
    if (hasRunToday || !insideWindow)
        return;

    const char *format = "dd/mm/yyyy hh:nn:ss";
    Log(std::string(Prefix) + "Put memory download jobs on queue:" + FormatDateTime(format, windowStart) + " - " +
            FormatDateTime(format, dayEnd) + " not HasRunToday IsInsideWindow",
        ltDebug);
    Guarded("DeletePreviousDownloadLogs", [&] { DeletePreviousDownloadLogs(now); });
    Guarded("UpdateSiteLogs", [&] { UpdateSiteLogs(); });
    Guarded("AddMemoryDownloadJobs", [&] { AddMemoryDownloadJobs(); });
    FLastRun = Now();
}

void TCvScheduleDownloadMemories::CountDown(TDateTime now, long long secondsLeft)
{
    SetSeconds(15);
    if (!FNotifyClient)
        return;
    if (!FNotifySetting.load()) {
        // A client postponed the downloads: the delay ends, and today's run
        // counts as done.
        FLastRun = now;
        FScheduleStart = now;
        secondsLeft = 0;
    }
    TCVLocalMessage::SendMessage("MLEVENT_DOWNLOAD_COUNTDOWN", std::to_string(secondsLeft));
}

void TCvScheduleDownloadMemories::DeletePreviousDownloadLogs(TDateTime now) const
{
    std::error_code error;
    for (const fs::directory_entry &entry : fs::directory_iterator(FOptions.LogFolder / "Downloads", error)) {
        std::error_code ignored;
        if (!entry.is_regular_file(ignored) || !SameText(entry.path().extension().string(), ".log"))
            continue;
        try {
            // More than 24 whole hours away, either side.
            if (WholeMilliseconds(now, LogTime(entry.path())) / 3600000 > 24)
                fs::remove(entry.path(), ignored);
        } catch (const std::exception &) {
            // A log that cannot be read waits for the next day.
        }
    }
}

void TCvScheduleDownloadMemories::UpdateSiteLogs()
{
    const fs::path folder = FOptions.LogFolder / "Downloads";
    fs::create_directories(folder);
    TCvR3300s r3300s;
    FEngine->Sites().GetR3300s(r3300s);
    for (const TCvR3300 *r3300 : r3300s.Records()) {
        const int id = r3300->GetR3300ID();
        TIntegerList strings;
        TIntegerList blockRanges;
        FEngine->DeviceInputs().GetStringsAndMonoblockForSite(id, strings, blockRanges);
        // Replaced whole: the e-mail dispatcher may read it at any moment.
        platform::WriteFileAtomic((folder / ("R3300_" + std::to_string(id) + ".site")).string(),
                                  SiteFile(id, FServices.Controllers().GetSiteName(id), strings, blockRanges));
    }
}

void TCvScheduleDownloadMemories::AddMemoryDownloadJobs()
{
    TCvR3300Mgr &registry = FServices.Controllers();
    TCvR3300s r3300s;
    FEngine->Sites().GetR3300s(r3300s);
    for (const TCvR3300 *r3300 : r3300s.Records()) {
        const int id = r3300->GetR3300ID();
        try {
            if (!registry.IsCommsEnabled(id))
                continue;
            Log(std::string(Prefix) + "Action downloads for:" + std::to_string(id), ltDebug);
            const int model = registry.GetMonitorType(id);
            TIntegerList types;
            types.Add(0); // charge
            types.Add(1); // discharge
            types.Add(2); // long-term
            if (model == R3300Model || (model == R3302Model && r3300->GetMonitorSubType() == 0))
                types.Add(4); // limits
            if (model == R3300Model)
                types.Add(3); // ohmic values
            FQueue("ACTION_START_DOWNLOADS", false,
                   EncodeActnStartMemoryDownloads(id, AllStrings, types, FOptions.DeleteMemories));
        } catch (const std::exception &e) {
            Log(std::string(Prefix) + "Failed to add download for site:" + r3300->GetSiteName() + ". Reason:" +
                    e.what(),
                ltDebug);
        }
    }
}

} // namespace server
