/*
 * Checks a proposed site on a worker thread, as a small state machine whose outcome callers poll
 * for. A start copies the connection bundle and raises a request; the thread takes the request up,
 * tests the connection and, only when that reports a new site, goes on to the stored recordings. A
 * check finishes in EndCheck, which publishes the result and goes back to idle, so that another
 * start can be accepted. One lock covers the hand-over of the job and the texts that callers read.
 */
#include "server/engine/uCvSiteCheckThread.h"

#include "KroShare/uKroExceptions.h"
#include "model/measurements/uR3302TriggeredMemoryInfo.h"
#include "model/sites/uConnectionInfoSocket.h"
#include "model/sites/uR3300AndConnection.h"
#include "server/engine/uVeltoServerEngine.h"

#include <cmath>
#include <exception>
#include <set>

namespace server {

namespace {

constexpr int R3302Model = 2;

// Raises "Too Many Downloads" when the controller holds more discharge and
// charge recordings per day and string than a new site's first download may
// take: 10 ÷ days + the allowance per day, rounded to the nearest (halves to
// even). Recordings of other modes count only for the strings.
void CheckDownloadCount(const TR3302TriggeredMemoryInfoes &recordings, int maxDownloadsPerDay)
{
    int counted = 0;
    std::set<double> days;
    std::set<int> strings;
    for (const TR3302TriggeredMemoryInfo *recording : recordings.Records()) {
        if (recording->GetMode() == "D" || recording->GetMode() == "C") {
            ++counted;
            // The floor drops the time of day, so recordings that start on the same local day make
            // one entry.
            days.insert(std::floor(recording->GetLocalStartTimestamp().Value));
        }
        strings.insert(recording->GetStringIndex());
    }
    // Without a counted recording the set of days is empty and would be a zero divisor below. Once
    // one is counted, both sets have at least one entry.
    if (counted == 0)
        return;
    const double dayCount = static_cast<double>(days.size());
    const double average = counted / dayCount / static_cast<double>(strings.size());
    // nearbyint rounds as the default rounding mode does: halves to even.
    const double allowed = std::nearbyint(10.0 / dayCount + maxDownloadsPerDay);
    // An average equal to the allowance passes. For example, 30 counted recordings over 5 days and
    // 2 strings average 30 / 5 / 2 = 3; with maxDownloadsPerDay 1 the allowance is 10 / 5 + 1 = 3,
    // so nothing is raised, while 40 recordings average 4 and fail.
    if (allowed < average)
        throw Exception("Too Many Downloads");
}

} // namespace

TCvSiteCheckThread::TCvSiteCheckThread(const TServerServices &services, TSiteCheckOptions options)
    : FServices(services), FOptions(options),
      FThread("TCvSiteCheckThread", [this](TKroThread &thread) { Execute(thread); })
{
    // Started in the body, once the members that Execute uses are constructed.
    FThread.Start();
}

TCvSiteCheckThread::~TCvSiteCheckThread()
{
    FThread.Stop();
}

bool TCvSiteCheckThread::SiteCheckStart(const TR3300AndConnection &bundle)
{
    // Copied before the lock is taken, so that the copying holds up neither the thread nor readers
    // of the result. A refused start drops its copy.
    auto copy = TR3300AndConnection::Create();
    copy->Assign(bundle);
    copy->EndUpdate();
    const std::lock_guard guard(FLock);
    // Both tests are needed: after an accepted start the state stays Idle until the thread's next
    // look, and until then only the request flag shows that a check is pending.
    if (FState.load() != Idle || FStartRequested.load())
        return false;
    FJob = std::move(copy);
    FResult.store(SITE_CHECK_RESULT_PROCESSING);
    FResponse = "Processing";
    FSiteName.clear();
    FStartRequested.store(true);
    return true;
}

TSiteCheckResult TCvSiteCheckThread::GetResult(int &responseCode, std::string &response, std::string &siteName,
                                               int &downloadCount) const
{
    // EndCheck changes the response and the result under the same lock, so a reader never gets a
    // final result together with the text from before it.
    const std::lock_guard guard(FLock);
    responseCode = FResponseCode.load();
    response = FResponse;
    siteName = FSiteName;
    downloadCount = FDownloadCount.load();
    return FResult.load();
}

void TCvSiteCheckThread::Execute(TKroThread &thread)
{
    TVeltoServerEngine engine(FServices);
    // The stop request is looked at between steps, so a connection test or download check under
    // way returns before the loop ends.
    while (!thread.StopRequested()) {
        switch (FState.load()) {
        case Idle: {
            bool begun = false;
            {
                const std::lock_guard guard(FLock);
                if (FStartRequested.load()) {
                    // The request is cleared and the state left in one locked step. In between, a
                    // start would find the thread idle with nothing requested and replace the job
                    // about to be used.
                    FStartRequested.store(false);
                    FDownloadCount.store(0);
                    FState.store(TestingConnection);
                    begun = true;
                }
            }
            // Sleeps without the lock, so a start can come in meanwhile; it is noticed at the next
            // look, up to IdlePoll later.
            if (!begun)
                thread.Sleep(FOptions.IdlePoll);
            break;
        }
        case TestingConnection:
            TestConnection(engine);
            break;
        case CheckingDownloads:
            CheckDownloads(engine);
            break;
        }
    }
}

void TCvSiteCheckThread::TestConnection(TVeltoServerEngine &engine)
{
    {
        const std::lock_guard guard(FLock);
        FSiteName.clear();
    }
    try {
        const TConnectionInfo *connectionInfo = FJob->GetConnectionInfo();
        if (!connectionInfo)
            throw EAssertionFailed("ConnectionInfo not assigned");
        std::string siteName;
        const int responseCode = engine.Connections().CheckConnection(*connectionInfo, siteName);
        {
            // Stored before the code is judged, so the name read is available even when the check
            // ends here with an error.
            const std::lock_guard guard(FLock);
            FSiteName = siteName;
        }
        FResponseCode.store(responseCode);
        if (responseCode == TEngineConnections::CheckNewSite) {
            // Needs no lock: a start is refused in any state but Idle, so going from one busy
            // state to another lets none in.
            FState.store(CheckingDownloads);
            return;
        }
        // The client reads the response code; the response stays "Processing".
        EndCheck(SITE_CHECK_RESULT_COMMS_ERROR);
    } catch (const std::exception &e) {
        const std::string message = e.what();
        EndCheck(SITE_CHECK_RESULT_COMMS_ERROR, &message);
    }
}

void TCvSiteCheckThread::CheckDownloads(TVeltoServerEngine &engine)
{
    try {
        const TConnectionInfo &connectionInfo = *FJob->GetConnectionInfo();
        // Other monitor types have no recordings examined: they succeed with the download count
        // still 0.
        if (connectionInfo.GetMonitorType() == R3302Model) {
            const auto *settings = dynamic_cast<const TConnectionInfoSocket *>(&connectionInfo);
            if (!settings)
                throw EAssertionFailed("TCvSiteCheckThread TConnectionInfo subclass unknown.");
            TR3302TriggeredMemoryInfoes recordings;
            engine.Commands().GetR3302MemoriesList(*settings, recordings);
            // Stored before the limit is tested, so the client can read the number even when it is
            // too high. It counts recordings of all modes, unlike the test.
            FDownloadCount.store(recordings.Count());
            CheckDownloadCount(recordings, FOptions.MaxDownloadsPerDay);
        }
        EndCheck(SITE_CHECK_RESULT_SUCCESS);
    } catch (const std::exception &e) {
        const std::string message = e.what();
        EndCheck(SITE_CHECK_RESULT_DOWNLOADS_ERROR, &message);
    }
}

void TCvSiteCheckThread::EndCheck(TSiteCheckResult result, const std::string *response)
{
    // Text, result and state change under one lock, so no new start can slip in and have its
    // "Processing" overwritten by the ending check.
    const std::lock_guard guard(FLock);
    if (response)
        FResponse = *response;
    FResult.store(result);
    FState.store(Idle);
}

} // namespace server
