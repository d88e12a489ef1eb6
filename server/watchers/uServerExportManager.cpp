/*
 * Turns cancel and delete requests into marker files on the calling thread, and on a thread of its
 * own watches the stored export requests and posts their keys. Run first takes a silent reading
 * into FMarks; then each Poll checks whether a change report or a new list is due. PublishKeys
 * adds newly listed requests to FMarks, and PublishChanges compares a later reading with it and
 * replaces it. The refresh flag is the one input other threads give the publisher.
 */
#include "server/watchers/uServerExportManager.h"

#include "KroShare/uCVLocalMessage.h"
#include "KroShare/uIntegerList.h"
#include "KroShare/uKroClock.h"
#include "KroShare/uKroExceptions.h"
#include "KroShare/uKroLog.h"
#include "model/jobs/uExportRequest.h"
#include "server/engine/uVeltoServerEngine.h"
#include "server/settings/uServerParameters.h"
#include "server/settings/uServerServices.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace server {

namespace fs = std::filesystem;

namespace {

// The map's order sorts the keys: marks for 3, 7 and 12 give "3,7,12", and an empty map gives an
// empty text.
template <class TMap>
std::string CommaKeys(const TMap &marks)
{
    std::string text;
    for (const auto &[key, mark] : marks)
        text += (text.empty() ? "" : ",") + std::to_string(key);
    return text;
}

} // namespace

TServerExportManagerOptions ServerExportManagerOptionsFromServerParameters(const TServerParameters &parameters)
{
    // Only the folder is configured; the timings keep the defaults of the options.
    TServerExportManagerOptions options;
    options.ExportControlFolder = parameters.Directories.ExportControl;
    return options;
}

TServerExportManager::TServerExportManager(const TServerServices &services, TServerExportManagerOptions options)
    : FServices(services), FOptions(std::move(options)),
      FThread("ExportPublisher", [this](TKroThread &thread) { Run(thread); })
{
}

TServerExportManager::~TServerExportManager() = default;

void TServerExportManager::Start()
{
    FThread.Start();
}

void TServerExportManager::CancelExport(int exportNumber) const
{
    LeaveMarker(exportNumber, ".cancel");
}

void TServerExportManager::DeleteExport(int exportNumber) const
{
    LeaveMarker(exportNumber, ".delete");
}

std::string TServerExportManager::MarkerFile(int exportNumber, const char *kind) const
{
    return (fs::path(FOptions.ExportControlFolder) / (std::to_string(exportNumber) + kind)).string();
}

void TServerExportManager::LeaveMarker(int exportNumber, const char *kind) const
{
    const std::string file = MarkerFile(exportNumber, kind);
    std::error_code error;
    fs::create_directories(FOptions.ExportControlFolder, error);
    if (error)
        throw EInOutError("Cannot create file \"" + file + "\". " + error.message());
    const int handle = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (handle >= 0) {
        ::close(handle);
        return;
    }
    // EEXIST means an earlier request already left this marker, which is as good as making it.
    if (errno != EEXIST)
        throw EInOutError("Cannot create file \"" + file + "\". " + std::strerror(errno));
}

void TServerExportManager::Run(TKroThread &thread)
{
    TVeltoServerEngine engine(FServices);
    const TClockTime start = KroClockNow();
    FNextTick = start + FOptions.Tick;
    // Counting from the start puts the first unrequested list a full KeysPeriod later.
    FLastKeys = start;
    try {
        // The clients fetch what they lack when they connect; from here on
        // only what changes is news.
        FMarks = ReadMarks(engine);
    } catch (const std::exception &e) {
        // FMarks stays empty then, and the first list that succeeds takes in every request as it
        // finds it.
        KroLog("TServerExportManager cannot read the export requests: " + std::string(e.what()), kltError);
    }
    while (thread.Sleep(FOptions.PollInterval)) {
        Poll(engine, KroClockNow());
        // Counted after Poll returns, so a counted pass has done its posting.
        ++FPasses;
    }
}

void TServerExportManager::Poll(TVeltoServerEngine &engine, TClockTime now)
{
    try {
        if (FChangesDue && now >= *FChangesDue) {
            // Cleared before the read, so a failing read is not repeated at every poll. The
            // changes are not lost: FMarks is still the old one, and the report after the next
            // list finds them.
            FChangesDue.reset();
            PublishChanges(engine);
        }
        // With a Tick of 1000 ms due at 3000 and the clock at 5200, the next tick becomes 3000 +
        // 1000 * (2 + 1) = 6000.
        if (now < FNextTick)
            return;
        // Ticks missed (a slow pass, a clock moved on) are not made up; the
        // next one keeps the ticks' rhythm.
        FNextTick += FOptions.Tick * ((now - FNextTick) / FOptions.Tick + 1);
        // The exchange stands first so that it runs at every tick: a list that is due anyway also
        // answers a waiting request, and a request made after it is kept for the next tick.
        if (!FRefreshRequested.exchange(false) && now - FLastKeys < FOptions.KeysPeriod)
            return;
        FLastKeys = now;
        PublishKeys(engine);
        // Reached only when the list went out; a failed one schedules no change report.
        FChangesDue = now + FOptions.ChangesDelay;
    } catch (const std::exception &e) {
        // The next period tries again.
        KroLog("TServerExportManager cannot read the export requests: " + std::string(e.what()), kltError);
    }
}

void TServerExportManager::PublishKeys(TVeltoServerEngine &engine)
{
    // try_emplace leaves known marks alone. Overwriting them here would hide a change from the
    // report that follows.
    const TRequestMarks marks = ReadMarks(engine);
    // Newly listed requests are fetched by the clients as they are now.
    for (const auto &[key, mark] : marks)
        FMarks.try_emplace(key, mark);
    TCVLocalMessage::SendMessage(AvailableMessage, CommaKeys(marks));
}

// With marks for 4 and 5 and a reading of 5 (changed) and 6, it posts "5" and keeps a mark for 5
// alone: 4 is gone, and 6 waits for PublishKeys.
void TServerExportManager::PublishChanges(TVeltoServerEngine &engine)
{
    const TRequestMarks marks = ReadMarks(engine);
    TRequestMarks changed;
    TRequestMarks known;
    for (const auto &[key, mark] : marks) {
        const auto old = FMarks.find(key);
        // Not listed yet: the next list brings it.
        if (old == FMarks.end())
            continue;
        if (old->second != mark)
            changed.emplace(key, mark);
        known.emplace(key, mark);
    }
    FMarks = std::move(known);
    if (!changed.empty())
        TCVLocalMessage::SendMessage(ChangedMessage, CommaKeys(changed));
}

// Both publishing steps call this before they touch FMarks, so a failing read leaves the marks as
// they were.
TServerExportManager::TRequestMarks TServerExportManager::ReadMarks(TVeltoServerEngine &engine)
{
    TIntegerList keys;
    engine.Jobs().GetExportRequestIds(keys);
    TExportRequests requests;
    engine.Jobs().GetExportRequestsById(keys, requests, false);
    TRequestMarks marks;
    for (int i = 0; i < requests.Count(); ++i) {
        const TExportRequest &request = *requests.GetItem(i);
        marks.emplace(request.GetPrimaryKey(),
                      TRequestMark{request.GetExportState(), request.GetDetailsPopulated(),
                                   request.GetProgressCurrentSteps(), request.GetProgressTotalSteps()});
    }
    return marks;
}

} // namespace server
