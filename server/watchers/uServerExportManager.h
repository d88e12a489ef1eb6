#pragma once

#include "KroShare/uKroThread.h"
#include "server/settings/uServerNamespace.h"

#include <atomic>
#include <chrono>
#include <map>
#include <optional>
#include <string>

namespace server {

class TServerServices;
class TVeltoServerEngine;
struct TServerParameters;

struct TServerExportManagerOptions {
    // Where the markers go; made when missing.
    std::string ExportControlFolder;
    // The publisher's rules, read on the process clock (KroClockNow) so
    // that tests move them on: it wakes every Tick, lists every KeysPeriod
    // or at the first Tick after a refresh request, and reports the changes
    // ChangesDelay after each list.
    std::chrono::milliseconds Tick{1000};
    std::chrono::milliseconds KeysPeriod{5000};
    std::chrono::milliseconds ChangesDelay{500};
    // How often the publisher's thread looks at the clock.
    std::chrono::milliseconds PollInterval{50};
};

TServerExportManagerOptions ServerExportManagerOptionsFromServerParameters(const TServerParameters &parameters);

// The export watcher. It leaves empty marker files "<export>.cancel" and
// "<export>.delete" in the export control folder when a client asks for an
// export to be cancelled or deleted (the exporter itself learns of these
// requests through the export control rows; nothing in the system reads the
// markers). Once started it publishes on the server's bus, for the clients:
// the keys of all export requests as "MLEVENT_EXPORT_AVAILABLE", and after
// each such list the keys of the requests whose state, details flag or
// progress changed since the last report as "MLEVENT_EXPORT_JOBS_CHANGED"
// (nothing when none did). Keys are ascending and comma-delimited. A change
// is measured from what a request was when it was first listed, or at the
// last change report, so a change made while the clients fetch a new
// request is reported too.
//
// Thread-safe: the markers need no state beyond the options, and each is
// made in one exclusive create, so two requests for one export leave one
// file; RequestRefresh may come from any thread. Start and the destructor
// belong to the owner. The publisher's state is its thread's alone; it
// reads through an engine of its own, so the services (the database access
// among them) must outlive the watcher.
class TServerExportManager {
public:
    static constexpr const char *AvailableMessage = "MLEVENT_EXPORT_AVAILABLE";
    static constexpr const char *ChangedMessage = "MLEVENT_EXPORT_JOBS_CHANGED";

    // Publishes nothing until Start.
    TServerExportManager(const TServerServices &services, TServerExportManagerOptions options);
    ~TServerExportManager();
    TServerExportManager(const TServerExportManager &) = delete;
    TServerExportManager &operator=(const TServerExportManager &) = delete;

    // Starts the publisher's thread, which first notes the requests as they
    // are without telling anyone. Once only.
    void Start();
    // The keys go out at the publisher's next tick.
    void RequestRefresh() { FRefreshRequested = true; }
    // The publisher's looks at the clock since Start.
    int Passes() const { return FPasses.load(); }

    // Each makes its marker when it is not there yet (and the folder when
    // missing); an existing marker is left as it is. A marker that cannot
    // be made raises EInOutError naming it.
    void CancelExport(int exportNumber) const;
    void DeleteExport(int exportNumber) const;

    // The marker's path.
    std::string MarkerFile(int exportNumber, const char *kind) const;

private:
    using TClockTime = std::chrono::system_clock::time_point;

    // What a change report compares of one request.
    struct TRequestMark {
        int State;
        bool DetailsPopulated;
        int ProgressCurrentSteps;
        int ProgressTotalSteps;
        bool operator==(const TRequestMark &) const = default;
    };
    using TRequestMarks = std::map<int, TRequestMark>;

    void LeaveMarker(int exportNumber, const char *kind) const;

    // The publisher's thread and its steps.
    void Run(TKroThread &thread);
    void Poll(TVeltoServerEngine &engine, TClockTime now);
    void PublishKeys(TVeltoServerEngine &engine);
    void PublishChanges(TVeltoServerEngine &engine);
    static TRequestMarks ReadMarks(TVeltoServerEngine &engine);

    // Constant after construction.
    const TServerServices &FServices;
    const TServerExportManagerOptions FOptions;

    std::atomic<bool> FRefreshRequested{false};
    std::atomic<int> FPasses{0};

    // The publisher thread's alone. FMarks: the listed requests as the
    // clients last learned of them.
    TRequestMarks FMarks;
    TClockTime FNextTick;
    TClockTime FLastKeys;
    std::optional<TClockTime> FChangesDue;

    // Last: joined before the fields above go.
    TKroThread FThread;
};

} // namespace server
