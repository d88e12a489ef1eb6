#pragma once

#include "KroShare/uKroDateTime.h"
#include "testing/uRecordRoundTrip.h"
#include "testing/uScratchDatabase.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

using namespace kroshare;

// One string of a site: its string-voltage input (named, or unnamed with an
// empty name) and a monoblock-voltage input for each of its blocks.
struct TReportStringSeed {
    int Number = 1;
    std::string Name;
    int Monoblocks = 0;
};

// The keys of a string's inputs.
struct TReportStringInputs {
    int StringInput = 0;
    std::vector<int> BlockInputs;  // by block number from 1
};

// One sample of a recording.
struct TReportSample {
    TDateTime RecordedTime;
    float Value = 0.0F;
};

// An event at a controller (string 0), a string (block 0) or a block; its
// local, controller and event times are all EventTime.
struct TReportEventSeed {
    TDateTime EventTime;
    int EventTypeID = 0;
    int Severity = 0;
    int StringNumber = 0;
    int MonoblockNumber = 0;
    int VeltoAlarmTypeId = 0;
    int EventSource = 0;
    int EventGroup = 0;
    std::string Value;
};

// An entry of a controller's log book; LogType 1 a comment, 2 a monoblock
// replacement, 3 a string replacement.
struct TReportSiteLogSeed {
    TDateTime Timestamp;
    int LogType = 1;
    std::string Comment;
    int StringNumber = 0;
    int MonoblockNumber = 0;
    int FailureTypeId = 0;
    int BatteryTypeId = 0;
    std::string BatchCode;
    bool Warranty = false;
};

// The texts, ratings and dates of a site record; its battery type is set
// apart (SetSiteBatteryType).
struct TReportSiteInfoSeed {
    std::string Description;
    std::string UserDefined1;  // reference
    std::string UserDefined2;  // address
    std::string UserDefined3;  // UPS manufacturer
    std::string UserDefined4;  // UPS model
    std::string UserDefined5;
    std::string UserDefined6;
    std::string Longitude;  // battery system rating
    TDateTime LastBatteryReplacement;
    TDateTime SecondLastBatteryReplacement;
    float BatteryAge = 0.0F;
    float BatteryWarrantyPeriod = 0.0F;
    float BatteryAvgTemp = 0.0F;
};

// The ratings of a battery type beside its capacity and tables.
struct TReportBatteryRatings {
    double Istd = 0.0;
    double Vm = 0.0;
    double Tcompn = 0.0;
    double TempStd = 0.0;
    double K1 = 0.0;
    double K2 = 0.0;
};

// The measurement inputs a discharge memory records.
enum class TReportInputKind {
    StringVoltage,
    Current,
    AmbientTemperature,
    MonoblockVoltage,
    PostTemperature,
    LithiumModuleVoltage,
    Impedance,
};

// One measurement input of a string; Monoblock is the block (or module)
// number of the block-level kinds, the channel of the others.
struct TReportInputSeed {
    TReportInputKind Kind = TReportInputKind::StringVoltage;
    int StringNumber = 1;
    int Monoblock = 0;
    std::string Name;
    std::string Description;
    double DischargeThreshold = -1000000.0;  // currents only; -1000000 not set
};

// One string of a discharge memory: its string voltage, current, ambient
// temperature, and per block a voltage, a post temperature and, for lithium
// controllers, a module voltage.
struct TReportDischargeStringSeed {
    int Number = 1;
    std::string Name;
    int Monoblocks = 0;
    double DischargeThreshold = -1000000.0;
    bool AmbientTemperature = true;
    bool PostTemperatures = true;
    bool LithiumModules = false;
};

// The keys of a discharge string's inputs; 0 for an input it does not have.
struct TReportDischargeStringInputs {
    int StringInput = 0;
    int CurrentInput = 0;
    int AmbientInput = 0;
    std::vector<int> BlockInputs;        // by block number from 1
    std::vector<int> PostTemperatureInputs;
    std::vector<int> ModuleInputs;
};

// The limits and warnings a recording's header carries; -1000000 is none.
struct TReportHeaderLimits {
    float LowLimit = -1000000.0F;
    float HighLimit = -1000000.0F;
    float LowWarning = -1000000.0F;
    float HighWarning = -1000000.0F;
};

// One recording of an input among many added at once.
struct TReportRecordingSeed {
    int Input = 0;
    TDateTime Start;
    std::string Mode = "D";
    std::vector<TReportSample> Samples;
    TReportHeaderLimits Limits;
};

// ---- string history summaries ----

// One daily summary of an input among many added at once.
struct TReportSummarySeed {
    int Input = 0;
    TDateTime Time;
    float Min = 0.0F;
    float Max = 0.0F;
    float Average = 0.0F;
};

// ---- string history benchmark: whole strings in one transaction ----
// One string of a string history site: a string voltage, current and
// ambient input, and per block a voltage, an ohmic value and a post
// temperature input, with float limits on the block kinds and the ohmic
// baseline set.
struct TReportHistoryStringSeed {
    int Number = 1;
    int Monoblocks = 0;
    float VoltageLow = 12.0F;
    float VoltageHigh = 14.0F;
    float OhmicBaseline = 4000.0F;  // micro-ohms; the ohmic high limit is 1.5 times it
    float PostTemperatureHigh = 40.0F;
};

// The keys of such a string's inputs.
struct TReportHistoryStringInputs {
    int StringInput = 0;
    int CurrentInput = 0;
    int AmbientInput = 0;
    std::vector<int> BlockInputs;  // by block number from 1
    std::vector<int> OhmicInputs;
    std::vector<int> PostTemperatureInputs;
};

// ---- string history discharges and logs ----

// What is stored of one data header of an input.
struct TReportStoredHeader {
    int Key = 0;
    std::string ClassName;
    std::string Mode;
    int Version = -1;  // -1 for a header that is no discharge summary header
    TDateTime StartDate;
    TDateTime StartTime;  // of the discharge, for a summary header
    TDateTime EndTime;
    int Samples = 0;
    int SamplesAbove32Bits = 0;  // samples whose key's upper half is in use
};

// ---- dashboard log report ----
// One reading-status permanent log line of a controller: a string-level
// reading for block 0.
struct TReportPermanentLogSeed {
    int StringNumber = 1;
    int MBNumber = 0;
    int ReadingType = 2;
    double ReadingValue = 0;
    float LowLimit = 0;
    float HighLimit = 0;
    TDateTime LogDate;
    std::string StringState;
};

// What a report program leaves in its report item.
struct TReportItemOutcome {
    int State = 0;
    std::string Filename;
    std::string Reason;
    int ProcessingTime = 0;
};

// The whole schema on the local Firebird server, with the process's item
// access pointed at it for the life of the object, and a builder of the
// records the report programs read. The database is on the server so that a
// report program can attach while the test keeps its own attachment; one
// object per test program, since the schema is built once per process. Each
// Add… commits on its own and answers the new record's key.
//
// The test's thread only: the item access belongs to the thread that made it.
class TReportDatabase {
public:
    TReportDatabase();
    // Seeds a database whose item access this process already holds, e.g.
    // the monitoring server's in a test world's store hook; the database
    // must outlive the object.
    explicit TReportDatabase(const TScratchDatabase &borrowed);

    const TScratchDatabase &Database() const { return *FDatabase; }

    // A controller (R3300 for monitor type 1, R3302 for 2) with enabled TCP
    // connection settings and its site information; answers the controller's key.
    int AddR3300Site(const std::string &name, int monitorType = 1, const std::string &description = {});
    std::vector<TReportStringInputs> AddStrings(int site, const std::vector<TReportStringSeed> &strings);
    // A recording of the input (Mode "C" charge, "D" discharge) with its
    // samples; answers the header's key.
    int AddDataHeader(int input, TDateTime start, const std::string &mode, const std::vector<TReportSample> &samples);
    // The same with the header's limits and warnings.
    int AddDataHeader(int input, TDateTime start, const std::string &mode, const std::vector<TReportSample> &samples,
                      const TReportHeaderLimits &limits);
    // Samples of a stored header in one transaction; nothing is stored when
    // one fails.
    void AddSamples(int header, const std::vector<TReportSample> &samples);
    // Many recordings with their samples in one transaction, for memories of
    // many inputs; nothing is stored when one fails. Answers the headers'
    // keys in the recordings' order.
    std::vector<int> AddDataHeaders(const std::vector<TReportRecordingSeed> &recordings);
    // A lithium controller: an R3302 (monitor type 2) of subtype 1.
    int AddLithiumSite(const std::string &name);
    int AddInput(int site, const TReportInputSeed &input);
    std::vector<TReportDischargeStringInputs> AddDischargeStrings(int site,
                                                                  const std::vector<TReportDischargeStringSeed> &strings);
    // The next sample key the direct-SQL bulk write of samples hands out; a
    // key above 2^32 gives samples whose upper key half is in use.
    void SetNextSampleKey(std::int64_t key);
    int AddSummary(int input, TDateTime time, float min, float max, float average);
    int AddEvent(int site, const TReportEventSeed &event);
    // The same with a local and a controller time of its own; EventTime is
    // the seed's.
    int AddEventAt(int site, const TReportEventSeed &event, TDateTime localTime, TDateTime monitorTime);
    // An R3302 alarm of the controller's alarm definition.
    int AddR3302Event(int site, const TReportEventSeed &event, int alarmDefinitionId);
    // Many events in one transaction, for long periods; nothing is stored
    // when one fails.
    void AddEvents(int site, const std::vector<TReportEventSeed> &events);
    int AddSiteLog(int site, const TReportSiteLogSeed &entry);
    // Many entries in one transaction (a large log book).
    void AddSiteLogs(int site, const std::vector<TReportSiteLogSeed> &entries);
    int AddFailureType(const std::string &name, const std::string &description, int logType);
    // The tables are the stored "key=value;…" texts.
    int AddBatteryType(const std::string &manufacturer, const std::string &model, double capacity,
                       const std::string &capacityTable, const std::string &cyclesTable);
    // The site's battery type in its site information.
    void SetSiteBatteryType(int site, int batteryType);
    // The site record's texts, ratings and dates, its battery type kept.
    void SetSiteInformation(int site, const TReportSiteInfoSeed &info);
    // The controller keeps no site record.
    void RemoveSiteInformation(int site);
    // Marks the controller deleted, or not.
    void SetR3300Deleted(int site, bool deleted);
    void SetSiteLogUps(int siteLog, const std::string &manufacturer, const std::string &model);
    void SetBatteryTypeRatings(int batteryType, const TReportBatteryRatings &ratings);
    // A report item of the type in the state, for the controller (0 none).
    int AddReportItem(int type, int state, const std::string &parameters, int site = 0);

    // ---- string history summaries ----
    // Many summaries in one transaction; nothing is stored when one fails.
    void AddSummaries(const std::vector<TReportSummarySeed> &summaries);
    // An ohmic-value input for each block of the string, each with the
    // baseline (-1000000 none); answers their keys by block number from 1.
    std::vector<int> AddOhmicInputs(int site, int stringNumber, int monoblocks, float baseline);
    void SetOhmicBaseline(int input, float baseline);
    // The float limits (-1000000 none) of an input of the kind.
    void SetFloatLimits(TReportInputKind kind, int input, float low, float high);
    // The controller's charging-regime code (1: limits unknown).
    void SetChargingRegime(int site, int regime);

    // ---- string history discharges and logs ----
    // A discharge summary header of the evaluation version (an older one
    // than the current, or 0) with its samples, not evaluated: its span and
    // results are 0. Answers its key.
    int AddDischargeSummaryHeader(int input, TDateTime start, int version, const std::vector<TReportSample> &samples);
    // A sample of the header under the 64-bit key given (its upper half in
    // the sample's second key field).
    void AddSampleWithKey(int header, std::int64_t key, const TReportSample &sample);
    // Every input of the site gets the connection text of its string and
    // block number, from which the block ranges of its strings are read.
    void SetConnectionStrings(int site);
    // The site record's date of installation (0 unknown).
    void SetSiteInstallationDate(int site, TDateTime date);
    // The input's stored data headers, by key.
    std::vector<TReportStoredHeader> StoredHeaders(int input) const;

    // The committed report item as a program left it.
    TReportItemOutcome ReadReportItem(int key) const;

    // ---- string history benchmark ----
    // The strings with all their inputs, each string one transaction.
    std::vector<TReportHistoryStringInputs> AddHistoryStrings(int site,
                                                              const std::vector<TReportHistoryStringSeed> &strings);

    // ---- dashboard log report ----
    // The controller's reading-status permanent log lines in one
    // transaction, in the order given; nothing is stored when one fails.
    void AddReadingStatusPermanentLogs(int site, const std::vector<TReportPermanentLogSeed> &logs);

    // ---- single monoblock report ----
    // The input's device type stored as the text given, bypassing the
    // record's rules: "3 " still matches type 3 in the database's queries,
    // while the device-input store, which reads types as numbers, leaves
    // the input out.
    void SetStoredDeviceType(int input, const std::string &deviceType);

    // ---- discharge summary report ----
    // A discharge summary header of the current evaluation that needs no
    // recalculation: its discharge starts at `start` and lasts `seconds`,
    // with `totalAh` ampere-hours. No samples. Answers its key.
    int AddEvaluatedDischargeHeader(int input, TDateTime start, int seconds, float totalAh);

    // ---- discharge summary benchmark ----
    // Plain headers (no limits) of many inputs in one transaction, without
    // samples: the benchmark writes those in bulk. Answers the keys in the
    // recordings' order; nothing is stored when one fails.
    std::vector<int> AddBareDataHeaders(const std::vector<TReportRecordingSeed> &recordings);
    // Removes every data header of the inputs, plain or summary, with all
    // their samples, in one transaction.
    void RemoveDataHeaders(const std::vector<int> &inputs);

private:
    std::optional<TStoredClassesDatabase> FOwned;
    const TScratchDatabase *FDatabase = nullptr;
};
