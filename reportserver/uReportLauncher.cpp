/*
 * Drives report items through their states, using the database as the queue and child processes as
 * the workers. Create sets up log, settings, database access and engine in that order, and Release
 * undoes it. Each TimerCallback then turns due schedules into items, moves finished scheduled
 * reports, settles ended, overdue and cancelled programs, starts at most one new program and now
 * and then cleans up. The in-memory process list is keyed by report item ID, which ties a pid to
 * its database record. An error is mostly caught close to the item or schedule it concerns, so
 * that the rest of the tick goes on.
 */
#include "reportserver/uReportLauncher.h"

#include "KroShare/uIniFile.h"
#include "KroShare/uKrLoggingThread.h"
#include "KroShare/uKroClock.h"
#include "KroShare/uKroItemAccessPool.h"
#include "KroShare/uKroLog.h"
#include "KroShare/uKroUtils.h"
#include "KroShare/uKroVersion.h"
#include "KroShare/uVeltoSecurity.h"
#include "model/jobs/uReportItem.h"
#include "model/jobs/uReportUsage.h"
#include "model/sites/uCvR3300.h"
#include "model/uPersistedClasses.h"
#include "platform/uChildProcess.h"
#include "reportserver/uReportDataGenerator.h"
#include "reportserver/uReportFiles.h"
#include "reportserver/uReportLauncherSettings.h"
#include "reportserver/uReportLauncherThreadInfo.h"
#include "reportserver/uReportSchedule.h"
#include "model/rules/uItemUtils.h"
#include "server/engine/uAltOODB.h"
#include "server/engine/uDeviceInputControl.h"
#include "server/engine/uVeltoServerEngine.h"
#include "server/settings/uServerParameters.h"
#include "server/settings/uServerServices.h"

#include <sys/resource.h>

#include <array>
#include <cerrno>
#include <cmath>
#include <fstream>
#include <optional>
#include <sstream>

namespace reportserver {

namespace fs = std::filesystem;

namespace {

constexpr const char *ApplicationName = "CvReportServer";
// About an hour of ticks between clean-ups.
constexpr int TicksBetweenTidyUps = 720;
// Upper bound for type numbers. ProgramNames is shorter, so ProgramOf checks against both.
constexpr int ReportTypeCount = 24;
constexpr double DatesBefore1990 = 32874.0; // 1 January 1990

// The programs by report type; type 8 has none, types 11 to 23 are free.
constexpr std::array<const char *, 11> ProgramNames{
    "Olvanby", "Falwick", "Tembrook", "Orrindale", "Gradwyn", "Yarrowin",
    "Varnholt", "Quessary", "", "Pellinor", "Sellomar",
};

void OSLog(const std::string &text, bool isError)
{
    LogToOSLog(ApplicationName, text, isError);
}

// Tells a missing record from any other database error by the start of the message. SaveUsage and
// CheckScheduleComplete depend on this wording: if it changed, a missing record would be rethrown
// as a real error.
bool IsKeyNotLocated(const std::exception &e)
{
    return std::string_view(e.what()).starts_with("Key data not located");
}

// Whether a child may be given this nice value: raising it always works;
// lowering it needs CAP_SYS_NICE or a high enough RLIMIT_NICE.
bool MayUseNice(int nice)
{
    // getpriority may return -1 as a valid nice value, so errno is cleared first and tested
    // afterwards to tell that from a failure.
    errno = 0;
    const int current = ::getpriority(PRIO_PROCESS, 0);
    if (errno == 0 && nice >= current)
        return true;
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("CapEff:")) {
            // The text after the seven characters of "CapEff:" is a hexadecimal mask; stoull skips
            // the white space before it.
            const unsigned long long capabilities = std::stoull(line.substr(7), nullptr, 16);
            if (capabilities & (1ULL << 23)) // CAP_SYS_NICE
                return true;
        }
    rlimit limit{};
    if (::getrlimit(RLIMIT_NICE, &limit) != 0)
        return false;
    // RLIMIT_NICE is stored as 20 minus the lowest nice value allowed. A limit of 30 gives 20 - 30
    // = -10, so -10 passes and -11 does not; a limit of 0 gives 20, which allows no lowering.
    return limit.rlim_cur == RLIM_INFINITY || nice >= 20 - static_cast<int>(limit.rlim_cur);
}

std::string FixedDate(TDateTime value)
{
    return FormatDateTime("dd/mm/yyyy", value);
}

std::string FixedDateTime(TDateTime value)
{
    return FormatDateTime("dd/mm/yyyy hh:nn:ss", value);
}

// Ends every line, the last included, with CR LF. LaunchReport writes the text in binary mode, so
// these endings reach the parameter file unchanged.
std::string JoinLines(const std::vector<std::string> &lines)
{
    std::string text;
    for (const std::string &line : lines)
        text += line + "\r\n";
    return text;
}

} // namespace

// Members are built in the order declared and destroyed in reverse, so FServerSettings must stay
// above FServices, which is constructed from it.
class TReportLauncher::TImpl {
public:
    explicit TImpl(TReportLauncherOptions options);
    ~TImpl();

    void Run();
    void Stop();
    void TimerCallback();
    void AddTestReportItem(int reportType);

    // Read by the owner through Enabled(). TimerCallback does not test it, but clears it for the
    // length of a tick.
    bool FEnabled = false;

private:
    void Create();
    // Gives back what Create made, in reverse order; the log writer last.
    void Release() noexcept;
    void StartLogWriter();
    void CheckSchedules();
    void CheckSchedule(const TReportSchedule &schedule);
    void ScheduleReport(const TReportSchedule &schedule, TDateTime periodStart);
    void CheckScheduleComplete();
    void ReapEndedPrograms();
    void EndOverdueAndCancelled(TReportItems &items);
    void LaunchReport(TReportItem &item);
    bool StartReport(TReportItem &item, const fs::path &program, const fs::path &parameterFile);
    void ReportFailed(TReportItem &item, const std::string &message);
    void CountUse(int reportType);
    void CountDuration(int reportType, int seconds);
    void SaveUsage(int reportType, const std::function<void(TReportUsage &)> &change);
    void TidyUp();
    void DeleteReportFile(const std::string &fileName);
    std::optional<fs::path> ProgramOf(int reportType) const;
    int ChildNice() const;

    // Constant after construction.
    const TReportLauncherOptions FOptions;
    // The report server reads no server settings file: its engines work
    // with the built-in values.
    const TServerParameters FServerSettings{};
    // Its stores are closed by the release, before the settings go.
    TServerServices FServices{FServerSettings};
    TReportLauncherSettings FSettings;
    std::vector<TReportSchedule> FSchedules;
    std::unique_ptr<TKrLoggingThread> FLogWriter;
    std::unique_ptr<TVeltoServerEngine> FEngine;
    std::unique_ptr<TReportDataGenerator> FReportDataGenerator;
    // These two flags record how far Create got, so that Release gives back just what was taken
    // when Create fails halfway.
    bool FAccessHeld = false;
    bool FStoresMade = false;

    // The owner's thread only.
    bool FFirstRun = true;
    // Ticks since the last clean-up was due.
    int FCounter = 0;
    // The programs started by this launcher and not yet seen to end, found by report item ID. A
    // processing item without an entry here is marked failed at the next tick.
    TReportLauncherThreadInfoes FReportLauncherThreadInfoes;
    // Keys of the items made by ScheduleReport, watched by CheckScheduleComplete. They are kept in
    // memory only.
    std::vector<int> FScheduleProcessing;
    // Programs killed before they were seen to end: reaped at a later tick.
    std::vector<pid_t> FKilled;
};

TReportLauncher::TImpl::TImpl(TReportLauncherOptions options) : FOptions(std::move(options))
{
    // A constructor that throws gets no destructor call, so the handler must call Release itself.
    // It logs before that, because Release ends the log writer, and also tells the system log,
    // since the failure may have come before the writer started.
    try {
        Create();
    } catch (const std::exception &e) {
        KroLog(std::string("[TReportLauncher.Create]") + e.what(), kltError);
        OSLog("Exception creating report launcher. Version:" + ProgramVersion() + " exception:" + e.what(), true);
        Release();
        throw EReportLauncher(e.what());
    }
    KroLog("Velto Report Launcher running", kltDebug);
}

void TReportLauncher::TImpl::Create()
{
    const fs::path settingsFile = FOptions.BaseFolder / "reports.ini";
    {
        // The log folder is read first, so that the settings' own
        // complaints reach the log.
        const TMemIniFile settings(settingsFile.string());
        // Only LogFolder is set at this point. The full read two lines down replaces the whole of
        // FSettings, once the writer is running.
        FSettings.LogFolder = ReportLauncherLogFolder(settings, FOptions.BaseFolder);
        StartLogWriter();
        FSettings = ReadReportLauncherSettings(settings, FOptions.BaseFolder);
        FSchedules = LoadReportSchedules(settings);
    }
    if (FSettings.Database.empty())
        throw Exception("No database given: set \"Database\" in section [Main] of " + settingsFile.string());

    // Opening a missing store would make one with built-in credentials.
    const fs::path credentialsFile = FOptions.BaseFolder / "security.dat";
    if (!fs::exists(credentialsFile))
        throw Exception("The credentials store " + credentialsFile.string() + " does not exist");
    std::string user, password;
    {
        // The store is opened in its own block, so it is closed again before the database is
        // touched.
        const TVeltoSecurity store(credentialsFile.string());
        user = store.ReadData(VeltoSecuritySlot::DatabaseUser);
        password = store.ReadData(VeltoSecuritySlot::DatabasePassword);
    }

    // The pool serves this thread and the discharge-summary thread. The
    // monitoring server builds the tables of a new database.
    InitializeDBAccess(FSettings.Database, user, password, 2, 1, PersistedClasses(),
                       TSchemaPolicy::Await(FSettings.SchemaWait));
    // Taken for the calling thread and given back by Release, which is why the same thread must
    // create and destroy the launcher. The flag is set after the call, so a lock that throws is
    // not unlocked later.
    ItemAccessPool().Lock(true);
    FAccessHeld = true;
    FServices.Database().Init(FSettings.Database, user, password);
    FStoresMade = true;
    FEngine = std::make_unique<TVeltoServerEngine>(FServices);
    FServices.DeviceInputs();

    if (FSettings.EnableStats) {
        FReportDataGenerator = std::make_unique<TReportDataGenerator>(FServices, FOptions.StatsFullSpeed);
        KroLog("Stats calculation is enabled", kltVerbose);
    } else {
        KroLog("Stats calculation is not enabled", kltVerbose);
    }
}

void TReportLauncher::TImpl::StartLogWriter()
{
    std::error_code error;
    fs::create_directories(FSettings.LogFolder, error);
    // The folder is tested instead of the result of create_directories, which also answers false
    // when the folder already exists. The message goes to the system log because no log writer
    // runs yet; the writer is started either way.
    if (!fs::is_directory(FSettings.LogFolder, error))
        OSLog("Unable to create directory:" + FSettings.LogFolder.string(), true);
    FLogWriter = StartDailyLogWriter(FSettings.LogFolder.string(), ApplicationName);
}

TReportLauncher::TImpl::~TImpl()
{
    Release();
}

// Runs from the destructor or from a failed construction, so each step must cope with something
// Create never reached. The generator and the engine go first, as both were built on FServices,
// whose stores are closed further down.
void TReportLauncher::TImpl::Release() noexcept
{
    // The running programs go on; their items fail at a later start.
    FReportLauncherThreadInfoes.Clear();
    FReportDataGenerator.reset();
    FEngine.reset();
    try {
        if (FAccessHeld)
            ItemAccessPool().UnLock();
        FAccessHeld = false;
        // Asked separately from FAccessHeld: database access may have been set up although taking
        // the lock then failed.
        if (DBAccessInitialized())
            FinalizeDBAccess();
        if (FStoresMade) {
            FServices.CloseDeviceInputs();
            FServices.CloseDatabase();
        }
        FStoresMade = false;
    } catch (const std::exception &e) {
        KroLog(std::string("[TReportLauncher.Destroy]") + e.what(), kltError);
    }
    // Must come before the reset, or this last line would have no writer to take it.
    if (FLogWriter)
        KroLog("Velto Report Launcher finished", kltDebug);
    FLogWriter.reset();
}

// Sets the flag and logs. No timer is started here: the owner is expected to look at Enabled() and
// call TimerCallback.
void TReportLauncher::TImpl::Run()
{
    KroLog("Starting Report Launcher Version " + ProgramVersion(), kltVerbose);
    OSLog("Start report launcher. Version:" + ProgramVersion(), false);
    FEnabled = true;
}

void TReportLauncher::TImpl::Stop()
{
    FEnabled = false;
    KroLog("Stopped Report Launcher", kltVerbose);
    OSLog("Stop report launcher. Version:" + ProgramVersion(), false);
}

void TReportLauncher::TImpl::TimerCallback()
{
    ++FCounter;
    // The flag is off while the tick works, so an owner that asks Enabled() in between sees a
    // disabled launcher. The old value is put back at the end, also after an error caught below,
    // so a tick does not enable a stopped launcher.
    const bool wasEnabled = FEnabled;
    FEnabled = false;
    try {
        // Schedules come before the item query, so an item they save now is already in the list
        // below and can be launched in this same tick.
        CheckSchedules();
        CheckScheduleComplete();

        // Ended programs first, then the items: an outcome recorded before
        // the end is then always seen.
        ReapEndedPrograms();
        TReportItems items;
        FEngine->Jobs().GetReportItemsInStates(items, {risRequested, risProcessing, risCancelled});
        for (TReportItem *item : items.Records())
            try {
                // No entry for a processing item means that its program ended without recording an
                // outcome, or was started by an earlier launcher. ReportFailed changes the state
                // in the list as well, so the count further down no longer includes it.
                if (item->GetState() == risProcessing &&
                    !FReportLauncherThreadInfoes.GetItemByPrimaryKey(item->GetReportItemID()))
                    ReportFailed(*item, "EXE missing in processing");
            } catch (const std::exception &e) {
                KroLog("Velto Report Launcher error " + std::string(e.what()), kltError);
            }
        EndOverdueAndCancelled(items);

        // Counted after the overdue and cancelled programs were ended, so a slot freed in this
        // tick can be used at once.
        int processing = 0;
        TReportItem *next = nullptr;
        for (TReportItem *item : items.Records()) {
            processing += item->GetState() == risProcessing ? 1 : 0;
            // The oldest request first: the list comes in no order.
            if (item->GetState() == risRequested && (!next || item->GetReportItemID() < next->GetReportItemID()))
                next = item;
        }
        // One launch per tick. With MaxReports 2 and one report processing, 1 < 2 starts the next;
        // at the following tick 2 < 2 fails and the requests wait.
        if (next && processing < FSettings.MaxReports)
            LaunchReport(*next);

        // Due at the first tick, then at the 721st tick after each reset, since the counter must
        // exceed 720. FFirstRun is cleared after TidyUp returns, so a first clean-up that throws
        // is tried again at the next tick.
        if (FCounter > TicksBetweenTidyUps || FFirstRun) {
            FCounter = 0;
            if (FSettings.EnableTidyup) {
                TidyUp();
                FFirstRun = false;
            }
        }
    } catch (const std::exception &e) {
        KroLog("Velto Report Launcher error " + std::string(e.what()), kltError);
    }
    FEnabled = wasEnabled;
}

void TReportLauncher::TImpl::ReapEndedPrograms()
{
    // Programs that were killed are only reaped here; their running time is not added to the usage
    // record.
    std::erase_if(FKilled, [](pid_t pid) { return platform::CheckChildEnd(pid).has_value(); });
    // Runs backwards because Delete(i) shifts the later entries down.
    for (int i = FReportLauncherThreadInfoes.Count() - 1; i >= 0; --i)
        try {
            TReportLauncherThreadInfo &info = *FReportLauncherThreadInfoes.GetItem(i);
            if (!platform::CheckChildEnd(info.GetProcessId()))
                continue;
            // Times are counted in days: a difference of 0.01 days times 86400 gives 864 seconds.
            // Rounding instead of cutting off keeps a tiny fraction error from losing a second.
            const int seconds = static_cast<int>(std::lround((Now() - info.GetStartTime()) * 86400.0));
            const int type = info.GetReportType();
            // The type and the seconds were copied first because info must not be used after this.
            // The entry goes before the usage is saved, so a database error there cannot leave an
            // ended process in the list.
            FReportLauncherThreadInfoes.Delete(i);
            CountDuration(type, seconds);
        } catch (const std::exception &e) {
            KroLog("Velto Report Launcher error " + std::string(e.what()), kltError);
        }
}

void TReportLauncher::TImpl::EndOverdueAndCancelled(TReportItems &items)
{
    // Finds an item among those loaded for this tick: requested, processing or cancelled. It
    // answers null when the item has reached another state, for instance generated while its
    // program still runs. Such a program is still ended when overdue, but its item is left as it
    // is.
    const auto itemOf = [&](int key) -> TReportItem * {
        for (TReportItem *item : items.Records())
            if (item->GetReportItemID() == key)
                return item;
        return nullptr;
    };
    // A program that cannot be ended stays recorded and is tried again at
    // the next tick.
    const auto end = [&](int i, TReportItem *item, const std::string &reason) {
        const pid_t pid = FReportLauncherThreadInfoes.GetItem(i)->GetProcessId();
        if (!platform::KillChildGroup(pid))
            return;
        // A killed child may not have ended yet at this moment. Its pid is then kept for
        // ReapEndedPrograms, since an ended child that nobody collects stays in the process table.
        if (!platform::CheckChildEnd(pid))
            FKilled.push_back(pid);
        FReportLauncherThreadInfoes.Delete(i);
        if (item)
            ReportFailed(*item, reason);
    };
    // Overdue programs are handled before cancelled ones. An item that is both gets "Report Timed
    // Out.", and its entry is gone by the second loop.
    for (int i = FReportLauncherThreadInfoes.Count() - 1; i >= 0; --i)
        try {
            TReportLauncherThreadInfo &info = *FReportLauncherThreadInfoes.GetItem(i);
            if (Now() > info.GetTimeout())
                end(i, itemOf(info.GetReportLauncherThreadInfoID()), "Report Timed Out.");
        } catch (const std::exception &e) {
            KroLog("Velto Report Launcher error " + std::string(e.what()), kltError);
        }
    for (int i = FReportLauncherThreadInfoes.Count() - 1; i >= 0; --i)
        try {
            TReportItem *item = itemOf(FReportLauncherThreadInfoes.GetItem(i)->GetReportLauncherThreadInfoID());
            // Ending the program turns the item from cancelled to failed, with the reason stored.
            // A cancelled item that has no running program stays cancelled until the clean-up
            // removes it.
            if (item && item->GetState() == risCancelled)
                end(i, item, "Report Cancelled.");
        } catch (const std::exception &e) {
            KroLog("Velto Report Launcher error " + std::string(e.what()), kltError);
        }
}

std::optional<fs::path> TReportLauncher::TImpl::ProgramOf(int reportType) const
{
    // Only 0 to 23: a type a client saved must not reach outside the table.
    if (reportType < 0 || reportType >= ReportTypeCount ||
        reportType >= static_cast<int>(ProgramNames.size()) || !*ProgramNames[reportType])
        return std::nullopt;
    // The type picks a fixed name in the base folder, so nothing a client saves becomes part of
    // the program's path. A program that is missing or not executable gets the same empty answer
    // as an unknown type.
    const fs::path program = FOptions.BaseFolder / ProgramNames[reportType];
    std::error_code error;
    if (!fs::is_regular_file(program, error) || ::access(program.c_str(), X_OK) != 0)
        return std::nullopt;
    return program;
}

void TReportLauncher::TImpl::LaunchReport(TReportItem &item)
{
    KroLog("Velto Report Launcher launch report...", kltDebug);
    try {
        const int type = item.GetReportType();
        const std::optional<fs::path> program = ProgramOf(type);
        if (!program) {
            ReportFailed(item, "Invalid report type " + std::to_string(type));
            return;
        }
        fs::create_directories(FSettings.FilePath);
        // Type 3 and item 57 give "Report3_57.tmp". This pattern is the one IsReportRunFileName
        // accepts, which is how the sweep later finds the file, so the two must change together.
        const fs::path parameterFile =
            FSettings.FilePath / ("Report" + std::to_string(type) + "_" + std::to_string(item.GetReportItemID()) + ".tmp");
        {
            std::ofstream file(parameterFile, std::ios::binary | std::ios::trunc);
            file << item.GetParameters();
            // Flushing brings a write error, such as a full disk, to light here. The block then
            // closes the file before any program is started on it.
            if (!file.flush())
                throw Exception("Cannot write the parameter file " + parameterFile.string());
        }
        // Saved before the program starts. A save made afterwards could overwrite an outcome that
        // a quick program had already recorded in the same item.
        item.SetState(risProcessing);
        item.SetGeneratedTime(Now());
        FEngine->Jobs().SaveReportItem(item);
        if (!StartReport(item, *program, parameterFile))
            ReportFailed(item, "Failed to run report generator: " + program->string());
        CountUse(type);
    } catch (const std::exception &e) {
        KroLog("Velto Report Launcher error " + std::string(e.what()), kltError);
    }
}

int TReportLauncher::TImpl::ChildNice() const
{
    const int nice = ReportProcessNice(FSettings.ReportProcessLevel);
    // Only the real-time level has this fallback. Any other level is passed on as it is, and
    // StartReport logs it if the system refuses the value.
    if (nice == ReportProcessNice("REALTIME_PRIORITY_CLASS") && !MayUseNice(nice)) {
        KroLog("REALTIME_PRIORITY_CLASS is not allowed here: report programs run as HIGH_PRIORITY_CLASS", kltNormal);
        return ReportProcessNice("HIGH_PRIORITY_CLASS");
    }
    return nice;
}

bool TReportLauncher::TImpl::StartReport(TReportItem &item, const fs::path &program, const fs::path &parameterFile)
{
    // The program gets its own path, the parameter file and the item ID as separate arguments, so
    // spaces in a folder name need no quoting. The quotes in the log line are for the reader.
    const std::vector<std::string> arguments{program.string(), parameterFile.string(),
                                             std::to_string(item.GetReportItemID())};
    KroLog("Velto Report Launcher launch report \"" + arguments[0] + "\" \"" + arguments[1] + "\" " + arguments[2],
           kltDebug);
    try {
        platform::TChildOptions options;
        options.Nice = ChildNice();
        platform::TChildProcess child(arguments, options);
        if (child.NiceRefused())
            KroLog("The nice value " + std::to_string(*options.Nice) + " of " + FSettings.ReportProcessLevel +
                       " was refused: the report program runs at nice value 0",
                   kltError);
        auto info = TReportLauncherThreadInfo::Create();
        // The entry takes the report item's ID as its key. TimerCallback and
        // EndOverdueAndCancelled rely on this to match programs with items.
        info->SetReportLauncherThreadInfoID(item.GetReportItemID());
        info->SetProcessId(child.Pid());
        info->SetReportType(item.GetReportType());
        // ExecutionTimeout counts seconds: 1800 allows the program half an hour from now before
        // EndOverdueAndCancelled ends it.
        info->SetTimeout(Now() + FSettings.ExecutionTimeout * OneSecond);
        info->SetStartTime(Now());
        info->EndUpdate();
        FReportLauncherThreadInfoes.InsertItem(std::move(info));
        return true;
    } catch (const std::exception &e) {
        KroLog("Velto Report Launcher error " + std::string(e.what()), kltError);
        return false;
    }
}

// Changes the item in memory first and then saves it, so later steps of the same tick see it as
// failed. An error from the save goes up to the caller.
void TReportLauncher::TImpl::ReportFailed(TReportItem &item, const std::string &message)
{
    KroLog("Velto Report Launcher report failed " + message, kltDebug);
    KroLog(message, kltError);
    item.SetState(risFailed);
    item.SetGeneratedTime(Now());
    item.SetReason(message);
    FEngine->Jobs().SaveReportItem(item);
}

// Loads the usage record of the type, or makes one, applies the change and saves it. The report
// type also serves as the record's ID, so there is one record per type.
void TReportLauncher::TImpl::SaveUsage(int reportType, const std::function<void(TReportUsage &)> &change)
{
    std::unique_ptr<TReportUsage> usage;
    try {
        usage = FEngine->Jobs().GetReportUsage(reportType);
    } catch (const std::exception &e) {
        // Any other error must go up: taken for a missing record, it would lead to a new record
        // being saved in place of the existing counts.
        if (!IsKeyNotLocated(e))
            throw;
    }
    if (!usage) {
        usage = TReportUsage::Create();
        usage->SetReportUsageID(reportType);
        usage->SetReportType(reportType);
        if (const std::optional<fs::path> program = ProgramOf(reportType))
            usage->SetExeName(program->filename().string());
        usage->EndUpdate();
    }
    change(*usage);
    FEngine->Jobs().SaveReportUsage(*usage);
}

void TReportLauncher::TImpl::CountUse(int reportType)
{
    SaveUsage(reportType, [](TReportUsage &usage) {
        usage.SetCount(usage.GetCount() + 1);
        usage.SetLastRun(Now());
        // A first run dated before 1990 counts as not set, as in a record that was just made.
        // Later runs leave the date alone.
        if (usage.GetFirstRun() < TDateTime(DatesBefore1990))
            usage.SetFirstRun(Now());
    });
}

// Adds to a running total for the type: 120 seconds stored and a run of 45 give 165.
void TReportLauncher::TImpl::CountDuration(int reportType, int seconds)
{
    SaveUsage(reportType, [seconds](TReportUsage &usage) { usage.SetDuration(usage.GetDuration() + seconds); });
}

// ---- schedules ----

void TReportLauncher::TImpl::CheckSchedules()
{
    for (const TReportSchedule &schedule : FSchedules)
        try {
            if (schedule.Enabled)
                CheckSchedule(schedule);
        } catch (const std::exception &e) {
            KroLog("Velto Report Launcher error " + std::string(e.what()), kltError);
        }
}

void TReportLauncher::TImpl::CheckSchedule(const TReportSchedule &schedule)
{
    // The index is part of the name, so two schedules of one report type keep separate times: type
    // Kittrel with index 2 uses "Kittrel2.trigger".
    const fs::path lastTriggerFile =
        FOptions.BaseFolder / (schedule.ReportType + std::to_string(schedule.Index) + ".trigger");
    TDateTime lastTrigger;
    {
        std::ifstream file(lastTriggerFile);
        std::string line;
        // Unreadable: as if it had never run.
        if (std::getline(file, line))
            lastTrigger = TriggerTimeFromText(line).value_or(TDateTime());
    }
    // No next trigger means that the schedule is not due. The comparison is strict, so it fires at
    // the first tick after the trigger time.
    if (const std::optional<TDateTime> next = NextTrigger(schedule, lastTrigger); next && Now() > *next) {
        KroLog("Scheduled report:[" + std::to_string(schedule.Index) + "]" + schedule.ReportType +
                   " Last trigger=" + FixedDateTime(lastTrigger) + ", Next trigger=" + FixedDateTime(*next),
               kltVerbose);
        {
            // The time is written before the items are made. An error in ScheduleReport therefore
            // does not fire the schedule again at every tick; it waits for its next trigger time.
            std::ofstream file(lastTriggerFile, std::ios::trunc);
            file << KroFloatToStr(Now().Value) << '\n';
        }
        // The previous trigger starts the period, so each scheduled report takes up where the one
        // before it left off.
        ScheduleReport(schedule, lastTrigger);
    }

    // This name has no index, so the first enabled schedule of the type that gets here uses the
    // file up. It works alongside the timed trigger and does not change the stored trigger time.
    const fs::path manualTrigger = FOptions.BaseFolder / ("schedule." + schedule.ReportType + ".trigger");
    std::error_code error;
    if (fs::exists(manualTrigger, error)) {
        TDateTime periodStart = Now();
        {
            std::ifstream file(manualTrigger);
            std::string line;
            // No number: the period starts now.
            if (std::getline(file, line))
                periodStart = TriggerTimeFromText(line).value_or(periodStart);
        }
        // Removed before the items are made, so that one file asks for one run even if
        // ScheduleReport throws.
        fs::remove(manualTrigger, error);
        ScheduleReport(schedule, periodStart);
    }
}

void TReportLauncher::TImpl::ScheduleReport(const TReportSchedule &schedule, TDateTime periodStart)
{
    TReportDetail detail;
    // A name without known details makes no items and raises no error.
    if (!ReportNameToDetails(schedule.ReportType, detail))
        return;
    TCvR3300s controllers;
    FEngine->Sites().GetR3300sFromDB(controllers, false);
    // Saves one item per controller, each with its own parameter text: a [Report] section holding
    // the period and the controller, then a section named after the report type with the
    // schedule's own lines.
    for (const TCvR3300 *controller : controllers.Records()) {
        const TDateTime now = Now();
        std::vector<std::string> lines{"[Report]",
                                       "Start=" + FixedDate(periodStart),
                                       "End=" + FixedDate(now),
                                       "R3300=" + std::to_string(controller->GetR3300ID()),
                                       "",
                                       "[" + schedule.ReportType + "]"};
        lines.insert(lines.end(), schedule.Parameters.begin(), schedule.Parameters.end());
        auto item = TReportItem::Create();
        item->SetR3300ID(controller->GetR3300ID());
        item->SetReportType(detail.Kind);
        item->SetRequestTime(now);
        // A title for now, not a path. Since it is not absolute, IsReportFolderReport turns it
        // down, so nothing is moved or deleted on its account.
        item->SetFilename(schedule.ReportType + " - " + controller->GetSiteName() + " - " +
                          FormatDateTime("yyyy-mm-dd hh.nn.ss", now));
        item->SetState(risRequested);
        item->SetParameters(JoinLines(lines));
        item->EndUpdate();
        FEngine->Jobs().SaveReportItem(*item);
        // Reached after the save succeeded, so a controller whose item could not be saved leaves
        // no key behind.
        FScheduleProcessing.push_back(item->GetReportItemID());
    }
}

void TReportLauncher::TImpl::CheckScheduleComplete()
{
    // Goes backwards so that erasing an entry does not make the loop skip one. An error other than
    // a missing record leaves the loop and ends the whole tick, since only TimerCallback catches
    // it.
    for (int i = static_cast<int>(FScheduleProcessing.size()) - 1; i >= 0; --i) {
        const int key = FScheduleProcessing[static_cast<std::size_t>(i)];
        std::unique_ptr<TReportItem> item;
        try {
            item = FEngine->Jobs().GetReportItemById(key);
        } catch (const std::exception &e) {
            if (!IsKeyNotLocated(e))
                throw;
        }
        if (!item) {
            // Deleted by the clean-up (or by hand): nothing left to hand on.
            FScheduleProcessing.erase(FScheduleProcessing.begin() + i);
            continue;
        }
        if (item->GetState() != risGenerated)
            continue;
        const std::string fileName = item->GetFilename();
        std::error_code error;
        // Also passes over reports moved at an earlier tick: their item keeps the old path, where
        // no file is left.
        if (!fs::exists(fileName, error))
            continue;
        // Clients can set the file name, so it is checked before anything is moved. Otherwise an
        // item could send any file the server can reach to the e-mail folder.
        if (!IsReportFolderReport(fileName, FSettings.FilePath)) {
            KroLog("Scheduled report " + std::to_string(key) + " not handed on: " + fileName +
                       " is no report of the report folder",
                   kltError);
            continue;
        }
        fs::create_directories(FSettings.EmailDropFolder);
        // Only the last part of the name is kept, so the target lies directly in the drop folder.
        // A file already there under that name is replaced.
        const fs::path target = FSettings.EmailDropFolder / fs::path(fileName).filename();
        // Uses the error code because a rename across file systems fails as a matter of course;
        // any failure leads to the copy below. The copy and the remove do throw, so the source
        // goes only after a complete copy.
        fs::rename(fileName, target, error);
        if (error) {
            // Across file systems: copy, then remove.
            fs::copy_file(fileName, target, fs::copy_options::overwrite_existing);
            fs::remove(fileName);
        }
    }
}

// ---- clean-up ----

void TReportLauncher::TImpl::DeleteReportFile(const std::string &fileName)
{
    if (fileName.empty())
        return;
    // Items that still carry a title and not a path end here without a message, as no such file
    // exists. The log line is for real files elsewhere, which are left alone.
    if (!IsReportFolderReport(fileName, FSettings.FilePath)) {
        std::error_code error;
        if (fs::exists(fileName, error))
            KroLog("Report file left in place, not a report of the report folder: " + fileName, kltError);
        return;
    }
    std::error_code error;
    // A failure is ignored and the item is still deleted; the sweep can take the file once it is
    // old enough.
    fs::remove(fileName, error);
}

void TReportLauncher::TImpl::TidyUp()
{
    KroLog("Tidying up old reports...", kltVerbose);
    TReportItems items;
    FEngine->Jobs().GetReportItemsInStates(items, {risViewed, risFailed, risCancelled});
    const TDateTime now = Now();
    // KeepReports counts days, as it is taken straight from a date value: 30 puts the cut-off
    // thirty days back.
    const TDateTime cutOff = now - FSettings.KeepReports;
    for (int i = items.Count() - 1; i >= 0; --i) {
        TReportItem &item = *items.GetItem(i);
        // Counted in milliseconds: day fractions of nearby times differ by
        // rounding.
        const long long wholeMinutes = std::llround((now - item.GetRequestTime()) * MSecsPerDay) / 60000;
        const char *text = nullptr;
        if (item.GetState() == risFailed && wholeMinutes > FSettings.KeepFailedReports)
            text = "Deleted failed report:";
        else if (item.GetRequestTime() < cutOff)
            text = "Deleted old report:";
        if (!text)
            continue;
        // The file goes before the item. If deleting the item then fails, it still exists and a
        // later clean-up repeats both steps.
        DeleteReportFile(item.GetFilename());
        FEngine->Jobs().DeleteReportItem(item.GetReportItemID());
        KroLog(text + item.GetFilename(), kltNormal);
    }
    // Catches what no deleted item named, such as the parameter files LaunchReport writes.
    for (const fs::path &file : SweepReportFolder(FSettings.FilePath, cutOff))
        KroLog("Deleted old report file:" + file.string(), kltNormal);
}

// Saves a requested item and starts nothing itself. The period runs from two days ago to one day
// ahead, as whole numbers in a date value are days.
void TReportLauncher::TImpl::AddTestReportItem(int reportType)
{
    const TDateTime now = Now();
    const TDateTime start = now - 2.0;
    const TDateTime end = now + 1.0;
    auto item = TReportItem::Create();
    item->SetState(risRequested);
    item->SetUsername("Me");
    item->SetRequestTime(now);
    item->SetReportType(reportType);
    item->SetStartTime(start);
    item->SetEndTime(end);
    item->SetR3300ID(0);
    item->SetFilename("Test Summary");
    item->SetParameters(JoinLines({"[Report]", "Start=" + FixedDateTime(start), "End=" + FixedDateTime(end), "R3300=1",
                                   "[Kittrel]", "FailuresOnly=Yes"}));
    item->EndUpdate();
    FEngine->Jobs().SaveReportItem(*item);
}

// ---- the public surface ----

TReportLauncher::TReportLauncher(TReportLauncherOptions options) : FImpl(std::make_unique<TImpl>(std::move(options)))
{
}

// Defined here, where TImpl is complete; in the header the unique_ptr could not destroy it.
TReportLauncher::~TReportLauncher() = default;

void TReportLauncher::Run()
{
    FImpl->Run();
}

void TReportLauncher::Stop()
{
    FImpl->Stop();
}

bool TReportLauncher::Enabled() const
{
    return FImpl->FEnabled;
}

void TReportLauncher::TimerCallback()
{
    FImpl->TimerCallback();
}

void TReportLauncher::AddTestReportItem(int reportType)
{
    FImpl->AddTestReportItem(reportType);
}

} // namespace reportserver
