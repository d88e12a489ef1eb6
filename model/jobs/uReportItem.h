#pragma once

#include "KroShare/uItemClass.h"
#include "model/uModelNamespace.h"

namespace model {

// One report request and its outcome. The client and the report server
// create requests in risRequested; the report server starts the report
// program (which gets ReportItemID on its command line) and the program
// writes the outcome back into the same row. ProcessingTime is in seconds.

// The numbers stored in State; every program that handles reports shares them.
enum TReportItemState : int {
    risNew = 0,
    risRequested = 1,
    risProcessing = 2,
    risGenerated = 3,
    risViewed = 4,
    risFailed = 5,
    risCancelled = 6,
};

// The numbers stored in ReportType and TReportUsage.ReportType. Site test
// (0) and overview (8) reports are made by programs outside this system;
// their numbers stay reserved.
enum TReportType : int {
    rtKittrel = 0,     // site test report
    rtFalwick = 1,     // discharge report
    rtTembrook = 2,    // string history report
    rtOrrindale = 3,   // ohmic value report
    rtGradwyn = 4,     // single monoblock report
    rtYarrowin = 5,    // dashboard log report
    rtVarnholt = 6,    // discharge summary report
    rtQuessary = 7,    // discharge activity report
    rtBrenlow = 8,     // overview report
    rtPellinor = 9,    // site alarms report
    rtSiteLog = 10,    // site log report
};

#define TReportItem_FIELDS(F)       \
    F(Integer, ReportItemID)        \
    F(String<20>, Username)         \
    F(Integer, State)               \
    F(DateTime, RequestTime)        \
    F(Integer, ProcessingTime)      \
    F(DateTime, FirstViewed)        \
    F(String<256>, Filename)        \
    F(Integer, ReportType)          \
    F(DateTime, StartTime)          \
    F(DateTime, EndTime)            \
    F(Integer, R3300ID)             \
    F(String<1024>, Parameters)     \
    F(DateTime, GeneratedTime)      \
    F(String<255>, Reason)          \
    F(String<25000>, UserNote)

class TReportItem : public TItem {
    KRO_ITEM(TReportItem, TItem, TReportItem_FIELDS)
};
KRO_ITEM_RULES(TReportItem, TReportItem_FIELDS)

class TReportItems : public TItems {
    KRO_ITEMS(TReportItems, TReportItem)
};

} // namespace model
