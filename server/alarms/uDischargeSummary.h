#pragma once

// The results of a discharge, computed from its string data into the
// string-voltage header (TDischargeSummaryHeader), and the removal of
// repeated discharge headers. Free functions without state: any thread may
// call them on records that no other thread uses meanwhile.

#include "KroShare/uKroDateTime.h"
#include "server/settings/uServerNamespace.h"

namespace model {
class TDeviceInput;
class TDeviceInputDataHeaders;
class TDischargeSummaryHeader;
} // namespace model

namespace kroshare {
class TItems;
} // namespace kroshare

namespace server {

class TDischargeStringData;
class TVeltoServerEngine;

// Resets the results to "not computed": no span, -1000000 for every value,
// -1 for the monoblock numbers, no counts, Version 3.
void SetDischargeSummaryDataHeaderToDefaults(TDischargeSummaryHeader &header);

// Cuts the data to the span of the discharge (TrimDischargeData) and fills
// the header's results from it: span, end string voltage, the lowest
// monoblock end voltage and highest post end temperature with their
// monoblocks (the first of equal ones), the monoblocks beyond their header's
// limit, and from voltage and current the energy (average power in kW),
// the ampere-hours and the average current. What the data do not give
// stays at its default.
void CalculateDischargeSummary(TDischargeSummaryHeader &header, TDischargeStringData &data);

// Computes the stored discharge of the input's string that starts at the
// header's StartDate again, from the database, into the header (in memory
// only: the caller saves it). Logs the result; a failure is logged, never
// raised.
void UpdateDischargeSummaryData(TVeltoServerEngine &engine, TDischargeSummaryHeader &header,
                                const TDeviceInput &input);

// Sorts the list of data headers by device input and start and frees each
// header that starts at most 60 whole seconds from an earlier one of the
// same input (of any input with anyDevice), keeping the earlier.
// EAssertionFailed for a list of other records.
void RemoveDuplicates(TItems &headers, bool anyDevice);

// Brings the stored discharge header at the index of the list up to date as
// a discharge summary header of the string of `input` (its string-voltage
// input). A summary header evaluated by an older evaluation, or never, is
// evaluated again and saved in place, with ": UPDATE Start " and its start
// ("dd-mm-yyyy hh:mm:ss") on standard error. Any other header is replaced,
// in the list and in the database, by a new summary header under a new key
// that takes over its fields and its samples. Answers the summary header
// the list then holds. A failing save or replacement raises once the list
// entry holds the evaluated summary, so that a caller that catches it can
// still use it; nothing is changed in the database then. With
// announceReplacement a replacement, too, writes ": REPLACE Start " and the
// start to standard error.
TDischargeSummaryHeader &UpgradeDischargeHeader(TVeltoServerEngine &engine, TDeviceInputDataHeaders &headers,
                                                int index, const TDeviceInput &input,
                                                bool announceReplacement = false);

// The discharges of a string that start in the period, as the reports list
// them: the discharge headers of its one string-voltage input, duplicates
// within a minute left out, each brought up to date (UpgradeDischargeHeader;
// a failure to store one is logged at error level and its evaluated summary
// still given). Fills `summaries` with discharge summary headers only. None
// for a string without exactly one string-voltage input, or whose input the
// store does not hold (both logged): the other strings keep theirs.
// announceReplacement as for UpgradeDischargeHeader.
void GetStringDischargeSummaries(TVeltoServerEngine &engine, int r3300Id, int stringNumber, TDateTime from,
                                 TDateTime to, TDeviceInputDataHeaders &summaries,
                                 bool announceReplacement = false);

} // namespace server
