#pragma once

#include <filesystem>

#include "server/settings/uServerNamespace.h"

namespace model {
class TCvEvent;
class TCvR3300;
} // namespace model

namespace server {

// Writes each event that the alarm threads raise, change, time out or
// remove into a small INI-style file "Event<key>.dat" in a folder per site
// below the downloads-export folder: one [Alarm] section written when the
// file is created, then one [State<n>] section per export, numbered 1, 2, ...
// in the file. Texts are Windows-1252 with CR LF line ends. Any thread may
// call it: exports of one event are serialised by a lock on its file, also
// across processes.
class TRealtimeEventExporter {
public:
    // exportRoot: the downloads-export folder of the settings
    // (Directories.ExportDownloads).
    explicit TRealtimeEventExporter(std::filesystem::path exportRoot);

    // The site's folder below the export root (GetSiteExportDirectory),
    // created when missing. EInOutError when it cannot be.
    std::filesystem::path GetExportDirectory(const TCvR3300 &controller) const;

    // Appends a state section to the event's file, writing the [Alarm]
    // section first when the file is new. EInOutError on a file error.
    void ExportEvent(const TCvEvent &event, const TCvR3300 &controller) const;

private:
    // Constant after construction.
    const std::filesystem::path FExportRoot;
};

} // namespace server
