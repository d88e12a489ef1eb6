#pragma once

#include "KroShare/uItemClass.h"
#include "KroShare/uKroDateTime.h"
#include "reportserver/uReportServerNamespace.h"

// What the report server keeps of each report program it started, keyed by
// the report item number. In memory only, never stored; one thread at a
// time (the server's timer thread).

// ProcessId holds the program's process id, which is also its process
// group; Timeout is the moment after which the program is killed.
#define TReportLauncherThreadInfo_FIELDS(F) \
    F(Integer, ReportLauncherThreadInfoID)  \
    F(Integer, ProcessId)                   \
    F(DateTime, Timeout)                    \
    F(DateTime, StartTime)                  \
    F(Integer, ReportType)

namespace reportserver {

class TReportLauncherThreadInfo : public TItem {
    KRO_ITEM(TReportLauncherThreadInfo, TItem, TReportLauncherThreadInfo_FIELDS)
};
KRO_ITEM_RULES(TReportLauncherThreadInfo, TReportLauncherThreadInfo_FIELDS)

// The record's rules: none beyond the framework's.
using TReportLauncherThreadInfo_Rules = TReportLauncherThreadInfo_RulesBase;

class TReportLauncherThreadInfoes : public TItems {
    KRO_ITEMS(TReportLauncherThreadInfoes, TReportLauncherThreadInfo)
};

// The report server's classes with those of the framework, the model and
// the server it uses; called once at start, before any thread uses records.
void RegisterReportServerClasses();
void UnRegisterReportServerClasses();

} // namespace reportserver
