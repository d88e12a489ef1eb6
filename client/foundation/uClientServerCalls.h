#pragma once

#include "KroShare/uKroDateTime.h"
#include "client/foundation/uItemCollector.h"

#include <string>
#include <vector>

namespace model {
class TCvEvents;
class TDeviceInputDataHeaders;
} // namespace model

namespace protocol {
class TCvServerModule;
} // namespace protocol

using namespace kroshare;

class QImage;
class QObject;
class TDischargeEvents;

// The server calls where the client does more than send and read: checks
// before the call, what the operator is shown, records assembled from what
// several calls return. One thread at a time per module, as the module.

// Renames the monitor's system on its controller. A name CheckSystemName
// refuses is raised before any call; a failure of the call itself is shown
// to the operator in an error box (through the dialog slot, else logged)
// and not raised. A call of the window thread, whose dialogs the slot holds.
void UpdateSiteNameOnHardware(protocol::TCvServerModule &module, int r3300Id, const std::string &name);

// The company logo of the name into picture: true when the server has one
// and it could be read as a picture; picture is left as it was otherwise.
bool GetCompanyLogo(protocol::TCvServerModule &module, QImage &picture, const std::string &logoName);

// Discharges that started within this many whole seconds of each other are
// one discharge.
inline constexpr int DischargeMergeSeconds = 8;

// One discharge event per discharge of the chosen strings of the monitor
// that started between the dates, newest first: a string's discharge
// headers come from its one string-voltage input (a string with none or
// several is skipped), only those of the mode (compared exactly), one of
// each group starting within DischargeMergeSeconds; events of several
// strings that started that close are merged into one naming all of them.
// Appends to events and sorts it.
void GetHeadersForMBStrings(protocol::TCvServerModule &module, int r3300Id, TDateTime from, TDateTime to,
                            TDischargeEvents &events, const std::string &mode, const std::vector<int> &strings);

// The steps of GetHeadersForMBStrings for one string's headers: drops from
// headers those of another mode and the later of two starting close
// together, then appends an event for each left, named stringsText.
void AddDischargeEvents(model::TDeviceInputDataHeaders &headers, const std::string &mode, const std::string &stringsText,
                        TDischargeEvents &events);
// Merges events that started close together into the earlier-listed one
// (its text names both, in text order; it keeps the longer duration), then
// sorts the list newest first.
void MergeDischargeEvents(TDischargeEvents &events);

// The events of the keys, loaded into events by a self-freeing item
// collector over "RPC_GETEVENTSBYID" while the window thread goes on;
// owner is the view that owns the list. Answers the collector (valid until
// its termination has run on the window thread).
TItemCollector *GetEventsByIdInThread(const TIntegerList &eventIds, model::TCvEvents &events, QObject *owner,
                                      TItemCollector::TTermination onTerminate);
// The same for the server's critical events: their keys come first from
// GetCriticalEventIDList on the module's connection, their number into
// count.
TItemCollector *GetCriticalEventsInThread(protocol::TCvServerModule &module, int &count, model::TCvEvents &events, QObject *owner,
                                          TItemCollector::TTermination onTerminate);
