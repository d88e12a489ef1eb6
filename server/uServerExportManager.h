#pragma once

#include <string>

struct TServerParameters;

struct TServerExportManagerOptions {
    // Where the markers go; made when missing.
    std::string ExportControlFolder;
};

TServerExportManagerOptions ServerExportManagerOptionsFromServerParameters(const TServerParameters &parameters);

// The export watcher: leaves empty marker files "<export>.cancel" and
// "<export>.delete" in the export control folder when a client asks for an
// export to be cancelled or deleted. The exporter itself learns of these
// requests through the export control rows; nothing in the system reads
// the markers.
//
// Thread-safe: it keeps no state beyond its options, and a marker is made
// in one exclusive create, so two requests for one export leave one file.
class TServerExportManager {
public:
    // The options the first Singleton call creates the watcher with; none
    // set: those of the server's settings.
    static void Configure(TServerExportManagerOptions options);
    // The process-wide watcher, made on first use and kept to the end.
    static TServerExportManager &Singleton();

    explicit TServerExportManager(TServerExportManagerOptions options);

    // Each makes its marker when it is not there yet (and the folder when
    // missing); an existing marker is left as it is. A marker that cannot
    // be made raises EInOutError naming it.
    void CancelExport(int exportNumber) const;
    void DeleteExport(int exportNumber) const;

    // The marker's path.
    std::string MarkerFile(int exportNumber, const char *kind) const;

private:
    void LeaveMarker(int exportNumber, const char *kind) const;

    // Constant after construction.
    const TServerExportManagerOptions FOptions;
};
