#pragma once

#include <string_view>

// The numbers the main window reads from the data of the server's notices.
// Each raises EConvertError naming the text when a field it needs is no
// integer (the client bus logs that and the window keeps its state). Any
// thread.

// MLEVENT_ALARM_STATE_COUNTS "a,b,...": the active alarms, a + b.
int AlarmStateCount(std::string_view data);
// A notice whose data is one count (CLEVENT_COUNT_REPORTS, ...).
int NoticeCount(std::string_view data);
// MLEVENT_TRANSACTION_COUNT "current,limit,flag": whether the warning shows
// (flag "1"). Firebird's transaction numbers pass 2^31, so both numbers
// read as 64-bit integers.
bool TransactionWarningShown(std::string_view data);
