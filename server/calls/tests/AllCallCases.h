#pragma once

// The handler families' tables of well-typed calls, shared by each family's
// own suite and by the suite that runs every name of the server on one
// connection. A table's cases refer to values that live while its function
// runs (records sent, keys the calls make), so a function hands its table to
// the caller's run instead of returning it.

#include "protocol/uCvClientConnection.h"
#include "server/calls/tests/HandlerCallHelpers.h"
#include "server/calls/tests/R3300HandlerFixture.h"

#include <functional>
#include <string>
#include <vector>

using namespace protocol;
using namespace server;

// One call as the client sends it: a Request (none for a call without
// parameters), a Reply that reads it whole (none for a call without one)
// and, where the table has them, a check of what the call did and the
// refusal it gets.
struct TCallCase {
    std::string Call;
    TRequest Request;
    TReply Reply;
    std::function<void()> After;
    // A case without Reply for a call that has one expects the error reply
    // instead, its text holding Refusal.
    std::string Refusal;
};
using TCallCases = std::vector<TCallCase>;
using TRunCallCases = std::function<void(const TCallCases &)>;

// What the tables run against: the running program with its controllers
// and users, and an administrator's connection to it. Both outlive the run.
struct TCallCaseContext {
    TR3300HandlerWorld &World;
    TCvClientConnection &Client;
};

void ServerStatsCallCases(const TCallCaseContext &context, const TRunCallCases &run);
void ReportImportExportCallCases(const TCallCaseContext &context, const TRunCallCases &run);

// Stores what the family's table reads, with the program stopped (the
// measurement table's records belong to the controller of the key given).
void R3300MeasurementCallStore(TR3300HandlerWorld &world, int r3300Id);
void R3300MeasurementCallCases(const TCallCaseContext &context, const TRunCallCases &run);
// The join table's records belong to the controller of the key given.
void VirtualSiteJoinCallStore(int r3300Id);
void VirtualSiteJoinCallCases(const TCallCaseContext &context, const TRunCallCases &run);
// The configuration table's inputs belong to the controller of the key
// given, on strings 1 and 2, and the simulated R3300 answers for it as the
// slave given, string 1 configured as monoblocks 1 to 4.
void VirtualSiteConfigCallStore(TR3300HandlerWorld &world, int r3300Id, int slave);
void VirtualSiteConfigCallCases(const TCallCaseContext &context, const TRunCallCases &run);
// The data table's inputs, headers, samples and summaries belong to the
// controller of the key given, on string 1, and the simulated R3300 holds
// the memories of that string as the slave given. The table wants a report
// window of 60 s (REPORTS, REPORT_EVENT_GROUP_TIME_WINDOW).
void VirtualSiteDataCallStore(TR3300HandlerWorld &world, int r3300Id, int slave);
void VirtualSiteDataCallCases(const TCallCaseContext &context, const TRunCallCases &run);
// The controller table wants this process's database access open and the
// simulated R3300 named "North".
void R3300ControllerCallCases(const TCallCaseContext &context, const TRunCallCases &run);
// The alarm table's records are stored through this process's database
// access, with the program running.
void R3300AlarmCallStore(TR3300HandlerWorld &world);
void R3300AlarmCallCases(const TCallCaseContext &context, const TRunCallCases &run);
// The string table's records without the R3300's site record (the
// controller table reads the R3300 as one without).
void R3300StringCallStore(TR3300HandlerWorld &world);
void R3300StringCallCases(const TCallCaseContext &context, const TRunCallCases &run);
// The real-time table's logs and controller registers, without its
// monoblock inputs (the string table stores those of the same monoblocks).
void R3300RealTimeCallStore(TR3300HandlerWorld &world);
void R3300RealTimeCallCases(const TCallCaseContext &context, const TRunCallCases &run);
// The site table renames the R3300 on the controller and in the database:
// run it after the tables that read the name.
void R3300SiteCallCases(const TCallCaseContext &context, const TRunCallCases &run);
