/*
 * Copies limits, ohmic baselines and module positions from a controller into the stored device
 * inputs, as the body of a memory download job. For an R3300 the software version picks one of two
 * register sets; an R3302 is handled as a whole, and a separate job renews the connection strings.
 * The paths share a pattern: announce the begin, load the stored inputs, ask the controller, save,
 * announce the end, then set the job's state. The R3300 paths must fill the limit table members
 * before their monoblock loops, because limits are looked up there by index. A failed limits job
 * is set to retry, whereas a failed mapping job is set to complete and its exception passed on.
 */
#include "server/jobs/uLimitsDownload.h"

#include "KroShare/uCVLocalMessage.h"
#include "KroShare/uCvVeltoLog.h"
#include "KroShare/uIntegerList.h"
#include "KroShare/uKroExceptions.h"
#include "KroShare/uKroUtils.h"
#include "KroShare/uKroVersion.h"
#include "model/inputs/uDeviceInput.h"
#include "model/inputs/uDeviceInputAmbientTemperature.h"
#include "model/inputs/uDeviceInputCurrent.h"
#include "model/inputs/uDeviceInputImpedance.h"
#include "model/inputs/uDeviceInputMBPostTemp.h"
#include "model/inputs/uDeviceInputMonoblockVoltage.h"
#include "model/inputs/uDeviceInputOhmicBaseline.h"
#include "model/inputs/uDeviceInputStringVoltage.h"
#include "model/jobs/uCvMemoryDownloadQueueItem.h"
#include "model/limits/uStringLimit.h"
#include "model/measurements/uDeviceInputSummary.h"
#include "model/measurements/uR3302DownloadSummaryInfo.h"
#include "model/sites/uCvR3300.h"
#include "model/sites/uModuleMappingInfo.h"
#include "model/sites/uSiteInfo.h"
#include "model/topology/uR3300MBString.h"
#include "model/rules/uDeviceInputUtils.h"
#include "model/rules/uRawMeasurementDataReader.h"
#include "model/rules/uRawMeasurementDataToSummaries.h"
#include "server/controllers/r3302/uR3302ConnectionMgr.h"
#include "server/controllers/r3302/uR3302Procedures.h"
#include "server/controllers/r3302/uR3302RequestDownloadSummary.h"
#include "server/engine/uCompareDeviceInputs.h"
#include "server/engine/uDeviceInputTypes.h"
#include "server/engine/uVeltoServerEngine.h"
#include "server/jobs/uDownloadExportFiles.h"
#include "server/jobs/uMemoryDownloadWorkerThread.h"
#include "server/settings/uServerServices.h"
#include "server/state/uStatusCache.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <vector>

namespace server {

namespace {

// The modes of GetMonoblockLimits.
constexpr int ChargeDischargeMode = 1;
constexpr int FloatMode = 2;

constexpr int StringStatusType = 2;
// Marks a limit that does not exist. The number is exact both as a float and as an int, so the
// cast for the percent field in UpdateMonoblockInputLimits does not change it.
constexpr float NoValue = -1000000;

constexpr const char *LimitsBegin = "MLEVENT_MONOBLOCK_LIMITS_UPDATED_BEGIN";
constexpr const char *LimitsFinished = "MLEVENT_MONOBLOCK_LIMITS_UPDATED_FINISHED";
constexpr const char *MappingBegin = "MLEVENT_CONNECTION_STRING_UPDATE_BEGIN";
constexpr const char *MappingFinished = "MLEVENT_CONNECTION_STRING_UPDATE_FINISHED";

// A value in the logs' fixed form with two decimals.
std::string Fixed2(double value)
{
    // Both decimals are always shown, so 13.5 is logged as "13.50" and 0.5 as "0.50".
    return FixedText(RoundDecimal(value, 15, 2), {.MinIntegerDigits = 1, .MinDecimals = 2, .MaxDecimals = 2});
}

// Halves to the even number.
int RoundHalfEven(double value)
{
    // nearbyint follows the current rounding mode, which is half to even by default: 12.5 gives 12
    // and 37.5 gives 38.
    return static_cast<int>(std::nearbyint(value));
}

// The distinct monoblock numbers of the inputs, in order of first appearance.
std::vector<int> MonoblockNumbers(const TDeviceInputs &inputs)
{
    // A monoblock has several inputs, for voltage, temperature and so on, but must be asked for
    // once. The order kept here is the order in which the download loops visit the monoblocks.
    std::vector<int> numbers;
    for (const TDeviceInput *input : inputs.Records())
        if (std::find(numbers.begin(), numbers.end(), input->GetMBNum()) == numbers.end())
            numbers.push_back(input->GetMBNum());
    return numbers;
}

// The string of the monoblock's first input.
int StringOfMonoblock(const TDeviceInputs &inputs, int mbNumber)
{
    // The loops take their monoblock numbers from the same list, so a match exists for them; the 0
    // is for a number that no input has.
    for (const TDeviceInput *input : inputs.Records())
        if (input->GetMBNum() == mbNumber)
            return input->GetMBStringNum();
    return 0;
}

// MBMinIdleV of the string's limits; none when the string has no record.
float MBMinIdleV(const TStringLimits &limits, int stringNumber)
{
    // The first record of the string decides. NoValue is then stored like a limit, so readers of
    // the idle low limit have to expect it.
    for (const TStringLimit *limit : limits.Records())
        if (limit->GetStringNumber() == stringNumber)
            return static_cast<float>(limit->GetMBMinIdleV());
    return NoValue;
}

// Float, idle, charge and discharge alike.
void SetAllBands(TDeviceInput &input, float low, float high)
{
    input.SetFloatLimitHigh(high);
    input.SetIdleLimitHigh(high);
    input.SetChgLimitHigh(high);
    input.SetDchgLimitHigh(high);
    input.SetFloatLimitLow(low);
    input.SetIdleLimitLow(low);
    input.SetChgLimitLow(low);
    input.SetDchgLimitLow(low);
}

bool IsA(const TDeviceInput &input, TItemClass itemClass)
{
    // Compares the exact class, so an input of a derived class does not match. The if chains below
    // depend on this: an input takes at most one branch, and the static_casts in them are valid.
    return input.ItemClass() == itemClass;
}

const TDeviceInput *FindByKey(const TDeviceInputs &inputs, int key)
{
    for (const TDeviceInput *input : inputs.Records())
        if (input->GetDeviceInputID() == key)
            return input;
    return nullptr;
}

// The mapping's entry of the monoblock.
const TModuleMappingInfo *MappingOf(const TModuleMappingInfoes &mapping, int mbNumber)
{
    // An entry's ID is the number of the monoblock it describes. Null means the controller
    // reported nothing for it.
    for (const TModuleMappingInfo *info : mapping.Records())
        if (info->GetModuleMappingInfoID() == mbNumber)
            return info;
    return nullptr;
}

} // namespace

TLimitsDownload::TLimitsDownload(const TServerServices &services, TMemoryDownloadWorkerThread &worker)
    : FServices(services), FWorker(worker)
{
}

int TLimitsDownload::R3300ID() const
{
    return FWorker.R3300ID();
}

int TLimitsDownload::JobString() const
{
    return FWorker.Item().GetMonoblockStringIndex();
}

void TLimitsDownload::FetchInputs(std::initializer_list<int> deviceTypes, TDeviceInputs &inputs)
{
    // Relies on each fetch adding to the list instead of replacing it, so the inputs end up
    // grouped in the order of the types given.
    for (const int deviceType : deviceTypes)
        FWorker.Engine().DeviceInputs().GetDeviceInputsForMBString(R3300ID(), JobString(), inputs, deviceType);
}

void TLimitsDownload::ReadSiteLimits(const TDeviceInputs &inputs, TStringLimits &limits)
{
    // A job of every string asks for the strings its inputs lie on; the
    // controller knows no string -2.
    TIntegerList strings;
    // Inputs on the strings 1, 1 and 2 lead to a request for 1 and 2; a string is added just once.
    if (AllStrings()) {
        for (const TDeviceInput *input : inputs.Records())
            if (strings.IndexOf(input->GetMBStringNum()) < 0)
                strings.Add(input->GetMBStringNum());
    } else {
        strings.Add(JobString());
    }
    TR3300Procedures::GetSiteLimits(FWorker.Engine().Services(), R3300ID(), strings, limits);
}

void TLimitsDownload::LogMBLimitsTable() const
{
    // Entry() counts from 1 but the log counts from 0, so Entry(1) appears as MBLimitsTable[0].
    for (int e = 1; e <= TMBLimitsTable::Count; ++e) {
        const TR3300InputLimit &entry = FMBLimitsTable.Entry(e);
        Log(R3300ID(),
            "MBLimitsTable[" + std::to_string(e - 1) + "]=" + Fixed2(entry.Low) + "," + Fixed2(entry.High), ltDebug);
    }
}

void TLimitsDownload::SetProgress(int done, int total)
{
    // A total of 0 leaves the progress as it was and avoids the division. One of 8 monoblocks is
    // 12.5 percent and is reported as 12.
    if (total > 0)
        FWorker.SetProgress(RoundHalfEven(100.0 * done / total));
}

void TLimitsDownload::StopWhenAsked() const
{
    // Thrown instead of returned so that the loop ends in its caller's catch block: the job is
    // then set to retry, not to complete. Monoblocks already saved stay saved.
    if (FWorker.Terminated())
        throw Exception("The download was stopped before its last monoblock.");
}

// ---- R3300 ----

void TLimitsDownload::ProcessR3300LimitsUpdate()
{
    // When the check fails, no begin message has been sent yet, so none has to be closed by a
    // finished one.
    if (!FWorker.CheckSiteComms())
        return;
    TVeltoServerEngine &engine = FWorker.Engine();
    // Must come before either download, since both start by fetching the stored inputs by type.
    if (!engine.DeviceInputs().IsDeviceInputsUpgraded(R3300ID()))
        engine.DeviceInputs().UpgradeDeviceInputs(R3300ID());
    if (IsLegacyRegister(engine, R3300ID()))
        DownloadMonitorLimitsForR3300();
    else
        DownloadMonitorLimits();
}

bool TLimitsDownload::IsLegacyRegister(TVeltoServerEngine &engine, int r3300Id)
{
    TCvR3300s controllers;
    engine.Sites().GetR3300s(controllers);
    // Version v2.3.59 itself still counts as legacy, v2.3.60 no longer does. A controller missing
    // from the list is treated as legacy too.
    for (const TCvR3300 *controller : controllers.Records())
        if (controller->GetR3300ID() == r3300Id)
            return CompareVersions(controller->GetSoftwareVersion(), "v2.3.59", true) <= 0;
    return true;
}

void TLimitsDownload::DownloadMonitorLimitsForR3300()
{
    const int r3300Id = R3300ID();
    const TMemoryDownloadWorkerOptions &options = FWorker.Options();
    // Sent before the try block, with its counterpart after the catch, so an exception in between
    // cannot leave clients waiting for the end.
    TCVLocalMessage::SendMessage(LimitsBegin, std::to_string(r3300Id));
    bool failed = false;
    try {
        TDeviceInputs inputs;
        FetchInputs({BlockVoltageType}, inputs);
        const std::vector<int> monoblocks = MonoblockNumbers(inputs);
        // The table is handed to each GetMonoblockLimits call below, so it has to be read before
        // the loop.
        TR3300Procedures::GetMBLimitsTable(FWorker.Engine().Services(), r3300Id, FMBLimitsTable);
        TStringLimits limits;
        ReadSiteLimits(inputs, limits);
        if (options.LimitsLogging)
            LogMBLimitsTable();
        const int count = static_cast<int>(monoblocks.size());
        for (int position = 0; position < count; ++position) {
            StopWhenAsked();
            const int mb = monoblocks[static_cast<std::size_t>(position)];
            const int stringNumber = StringOfMonoblock(inputs, mb);
            Log(r3300Id, "Updating limits for String:" + std::to_string(stringNumber) + " MBNum:" + std::to_string(mb),
                ltDebug);
            // This register set needs two requests per monoblock, one for the float pair and one
            // for the pair that charge and discharge share. Both are made once and then applied to
            // each input of the monoblock.
            TR3300InputLimit floatLimit;
            TR3300InputLimit chargeDischarge;
            TR3300Procedures::GetMonoblockLimits(FWorker.Engine().Services(), r3300Id, mb, FloatMode, FMBLimitsTable,
                                                 floatLimit);
            TR3300Procedures::GetMonoblockLimits(FWorker.Engine().Services(), r3300Id, mb, ChargeDischargeMode,
                                                 FMBLimitsTable, chargeDischarge);
            for (int offset = 0; offset < inputs.Count(); ++offset) {
                TDeviceInput &input = *inputs.GetItem(offset);
                if (input.GetMBNum() != mb)
                    continue;
                {
                    // The inner block exists for this bracket: the update is closed before
                    // SaveDeviceInput stores the input.
                    TItemUpdate bracket(input);
                    // Defaults go in first and the controller's values over them. In the other
                    // order the defaults would wipe out what was just read.
                    SetDefaultDeviceInputLimits(input);
                    if (options.LimitsLogging) {
                        Log(r3300Id,
                            "Determining limits for string:" + std::to_string(input.GetMBStringNum()) +
                                " MB:" + std::to_string(mb),
                            ltDebug);
                        Log(r3300Id, "-Offset:" + std::to_string(offset), ltDebug);
                        Log(r3300Id, "-ChgDchgLimitHigh:" + KroSingleToStr(chargeDischarge.High), ltDebug);
                        Log(r3300Id, "-ChgDchgLimitLow:" + KroSingleToStr(chargeDischarge.Low), ltDebug);
                        Log(r3300Id, "-FloatLimitHigh:" + KroSingleToStr(floatLimit.High), ltDebug);
                        Log(r3300Id, "-FloatLimitLow:" + KroSingleToStr(floatLimit.Low), ltDebug);
                    }
                    if (IsA(input, &TDeviceInputMonoblockVoltage::StaticClass())) {
                        input.SetFloatLimitHigh(floatLimit.High);
                        input.SetFloatLimitLow(floatLimit.Low);
                        input.SetChgLimitHigh(chargeDischarge.High);
                        input.SetDchgLimitHigh(chargeDischarge.High);
                        input.SetChgLimitLow(chargeDischarge.Low);
                        input.SetDchgLimitLow(chargeDischarge.Low);
                        // The idle low limit comes from the string's record, not from the
                        // monoblock's two pairs. It is NoValue when the string has no record.
                        input.SetIdleLimitLow(MBMinIdleV(limits, input.GetMBStringNum()));
                    }
                }
                // Saved input by input, so a stop or an error later in the loop loses nothing of
                // the monoblocks already done.
                FWorker.Engine().DeviceInputs().SaveDeviceInput(input, false);
            }
            SetProgress(position + 1, count);
            // Spaces out the requests to the controller. The older register set has a pause
            // setting of its own.
            FWorker.Sleep(options.LegacyMonoblockPause);
        }
        // Reached only after the last monoblock, so an aborted download leaves the status entries
        // alone. A job of every string resets them through the statistics, a job of one string
        // through the cache item.
        if (AllStrings())
            FWorker.Engine().Statistics().SetStatusCacheStrings(r3300Id, "Unknown");
        else
            FServices.StatusCache().UpdateStatusItem(r3300Id, JobString(), StringStatusType, "Unknown");
    } catch (const std::exception &e) {
        // The exception ends here and becomes a flag, because the finished message must go out
        // before the job's state is set.
        FWorker.LogMemoryDownloadEvent(std::string("Memory download exception: ") + e.what(), ltDebug);
        failed = true;
    }
    TCVLocalMessage::SendMessage(LimitsFinished, std::to_string(r3300Id));
    if (failed)
        FWorker.SetItemStateToRetry("Limited Failed");
    else
        FWorker.SetItemStateToComplete();
}

void TLimitsDownload::DownloadMonitorLimits()
{
    const int r3300Id = R3300ID();
    const TMemoryDownloadWorkerOptions &options = FWorker.Options();
    TVeltoServerEngine &engine = FWorker.Engine();
    TCVLocalMessage::SendMessage(LimitsBegin, std::to_string(r3300Id));
    bool failed = false;
    // Set once the finished message has gone out inside the try block, so the code after the catch
    // does not send it a second time.
    bool announced = false;
    try {
        TDeviceInputs mbInputs;
        // Monoblock and string inputs are kept in separate lists because their limits come from
        // different requests: one configuration per monoblock against one request per string
        // input.
        FetchInputs({BlockVoltageType, BlockTemperatureType, OhmicValueType, OhmicBaselineType}, mbInputs);
        TDeviceInputs stringInputs;
        FetchInputs({StringVoltageType, StringCurrentType, AmbientTemperatureType}, stringInputs);
        const std::vector<int> monoblocks = MonoblockNumbers(mbInputs);
        TR3300Procedures::GetMBLimitsTable(FWorker.Engine().Services(), r3300Id, FMBLimitsTable);
        // The table is a member and can still hold an earlier call's entries. config.ZLimit
        // selects from it, so leftovers must not remain among the new ones.
        FImpLimitsTable.Clear();
        TR3300Procedures::GetImpedanceTableLimits(FWorker.Engine().Services(), r3300Id, FImpLimitsTable);
        TStringLimits limits;
        ReadSiteLimits(mbInputs, limits);
        if (options.LimitsLogging) {
            LogMBLimitsTable();
            for (int k = 0; k < FImpLimitsTable.Count(); ++k)
                Log(r3300Id,
                    "ImpedanceLimitsTable[" + std::to_string(k) +
                        "]=" + std::to_string(FImpLimitsTable.GetItem(k)->GetValue()),
                    ltDebug);
        }

        // Failures in here are logged per input and do not stop the monoblock loop that follows.
        UpdateStringLimits(stringInputs);

        const int count = static_cast<int>(monoblocks.size());
        for (int position = 0; position < count; ++position) {
            StopWhenAsked();
            const int mb = monoblocks[static_cast<std::size_t>(position)];
            Log(r3300Id,
                "[LimitsDownload]Updating limits for String:" + std::to_string(StringOfMonoblock(mbInputs, mb)) +
                    " MBNum:" + std::to_string(mb),
                ltDebug);
            TMBConfig config;
            // One request delivers everything for the monoblock: indexes into the two limit
            // tables, the ohmic base value and the post temperature range.
            TR3300Procedures::GetMBConfigurationEx(FWorker.Engine().Services(), r3300Id, mb, config);
            // The inputs are read again after the slow request and before the change. The save
            // then builds on the current records, not on those loaded when the job started, which
            // other parts of the server may have changed since.
            engine.DeviceInputs().RefetchDeviceInputs(mbInputs);
            for (int offset = 0; offset < mbInputs.Count(); ++offset) {
                TDeviceInput &input = *mbInputs.GetItem(offset);
                if (input.GetMBNum() != mb)
                    continue;
                if (options.LimitsLogging) {
                    const std::pair<const char *, std::string> lines[] = {
                        {"-Offset:", std::to_string(offset)},
                        {"-ChgDchgIndex:", std::to_string(config.VoltageChgDchgIndex)},
                        {"-FloatIndex:", std::to_string(config.VoltageFloatIndex)},
                        {"-Num:", std::to_string(config.Num)},
                        {"-ZBase:", KroSingleToStr(config.Zbase)},
                        {"-ZLimit:", std::to_string(config.ZLimit)},
                        {"-ZAvg:", KroSingleToStr(config.Zavg)},
                        {"-PostTempMax:", KroSingleToStr(config.PostTempMax)},
                        {"-PostTempMin:", KroSingleToStr(config.PostTempMin)},
                    };
                    Log(r3300Id,
                        "[LimitsDownload]Determining limits for string:" + std::to_string(input.GetMBStringNum()) +
                            " MB:" + std::to_string(mb),
                        ltDebug);
                    for (const auto &[name, value] : lines)
                        Log(r3300Id, std::string("[LimitsDownload]") + name + value, ltDebug);
                }
                UpdateMonoblockInputLimits(input, config, limits);
                // An exception from the update or from this save ends the whole job with a retry,
                // in contrast to the string inputs, where only the one input is skipped.
                engine.DeviceInputs().SaveDeviceInput(input, false);
            }
            SetProgress(position + 1, count);
            FWorker.Sleep(options.MonoblockPause);
        }
        // The finished message goes out before the structure export, so clients do not wait for a
        // file. If the worker is told to stop after the last monoblock, neither this place nor the
        // one after the catch sends it.
        if (!FWorker.Terminated()) {
            TCVLocalMessage::SendMessage(LimitsFinished, std::to_string(r3300Id));
            announced = true;
        }
        // Errors of the export are caught inside ExportStructure, so they cannot turn a finished
        // download into a retry.
        if (options.FileExportEnabled)
            ExportStructure(r3300Id);
    } catch (const std::exception &e) {
        FWorker.LogMemoryDownloadEvent(std::string("Memory download exception: ") + e.what(), ltDebug);
        failed = true;
    }
    // Clients that saw the begin learn that a failed download ended too.
    if (!announced && !FWorker.Terminated())
        TCVLocalMessage::SendMessage(LimitsFinished, std::to_string(r3300Id));
    if (failed)
        FWorker.SetItemStateToRetry("Failed to download Monitor Limits");
    else
        FWorker.SetItemStateToComplete();
}

void TLimitsDownload::UpdateStringLimits(TDeviceInputs &stringInputs)
{
    FWorker.Engine().DeviceInputs().RefetchDeviceInputs(stringInputs);
    for (TDeviceInput *input : stringInputs.Records()) {
        // Caught per input, so a string that does not answer costs just its own limits. The save
        // is skipped for it, and the stored record keeps its former values.
        try {
            UpdateStringInputLimits(*input);
            FWorker.Engine().DeviceInputs().SaveDeviceInput(*input, false);
        } catch (const std::exception &e) {
            Log(R3300ID(),
                "Failed to update string limits for device: " + std::to_string(input->GetDeviceInputID()) +
                    " string:" + std::to_string(input->GetMBStringNum()) + " type:" + input->ClassName() + ":" +
                    e.what(),
                ltException);
        }
    }
}

void TLimitsDownload::UpdateStringInputLimits(TDeviceInput &input)
{
    const int r3300Id = R3300ID();
    // The string number for the requests is decoded from the connection string, not taken from
    // GetMBStringNum().
    const int stringNumber = DecodeConnString(input.GetConnectionString());
    TItemUpdate bracket(input);
    SetDefaultDeviceInputLimits(input);
    // Each class has its own request. An input of any other class makes none and keeps the
    // defaults set above.
    if (IsA(input, &TDeviceInputStringVoltage::StaticClass())) {
        auto &voltage = static_cast<TDeviceInputStringVoltage &>(input);
        TR3300StrVLimit limits;
        TR3300Procedures::GetStringVoltageLimits(FWorker.Engine().Services(), r3300Id, stringNumber, limits);
        // The controller's low value becomes the discharge limit, while the float band runs from
        // FloatMin to High. The charge limits are left at what the defaults gave.
        voltage.SetDchgLimitLow(limits.Low);
        voltage.SetFloatLimitHigh(limits.High);
        voltage.SetFloatLimitLow(limits.FloatMin);
        voltage.SetMBVariationLimit(limits.MBVariation);
    } else if (IsA(input, &TDeviceInputCurrent::StaticClass())) {
        auto &current = static_cast<TDeviceInputCurrent &>(input);
        TR3300StrILimit limits;
        TR3300Procedures::GetStringCurrentLimits(FWorker.Engine().Services(), r3300Id, stringNumber, limits);
        current.SetFloatLimitHigh(limits.Float);
        // The discharge threshold is used twice, as the lower end of the float band and as a field
        // of its own. With Float 5 and a threshold of -3 the float band is -3 to 5.
        current.SetFloatLimitLow(limits.DischargeThreshold);
        current.SetDischargeThreshold(limits.DischargeThreshold);
        current.SetDchgLimitLow(limits.Discharge);
        current.SetChgLimitHigh(limits.Charge);
    } else if (IsA(input, &TDeviceInputAmbientTemperature::StaticClass())) {
        TR3300InputLimit limits;
        TR3300Procedures::GetStringTempLimits(FWorker.Engine().Services(), r3300Id, stringNumber, limits);
        // There is one temperature range per string, so it applies whatever the string is doing.
        SetAllBands(input, limits.Low, limits.High);
    }
}

void TLimitsDownload::UpdateMonoblockInputLimits(TDeviceInput &input, const TMBConfig &config,
                                                 const TStringLimits &limits)
{
    // The newer register set also takes the table's last entry (16), as the
    // older one does.
    const auto entry = [&](int index) -> const TR3300InputLimit * {
        // Index 16 is the last valid one; 0 and 17 give null. The caller then leaves that band at
        // its default instead of reading outside the table.
        return index >= 1 && index <= TMBLimitsTable::Count ? &FMBLimitsTable.Entry(index) : nullptr;
    };
    // Null when ZLimit selects no entry. The impedance and the baseline branch react to that in
    // different ways.
    const TIntegerItem *ohmicLimit = GetLimit(FImpLimitsTable, config.ZLimit);
    TItemUpdate bracket(input);
    SetDefaultDeviceInputLimits(input);
    if (IsA(input, &TDeviceInputMonoblockVoltage::StaticClass())) {
        // The two indexes are tested separately, so a monoblock with just one valid index still
        // gets that pair.
        if (const TR3300InputLimit *chargeDischarge = entry(config.VoltageChgDchgIndex)) {
            input.SetChgLimitHigh(chargeDischarge->High);
            input.SetDchgLimitHigh(chargeDischarge->High);
            input.SetChgLimitLow(chargeDischarge->Low);
            input.SetDchgLimitLow(chargeDischarge->Low);
        }
        if (const TR3300InputLimit *floatLimit = entry(config.VoltageFloatIndex)) {
            input.SetFloatLimitHigh(floatLimit->High);
            input.SetFloatLimitLow(floatLimit->Low);
        }
        input.SetIdleLimitLow(MBMinIdleV(limits, input.GetMBStringNum()));
    } else if (IsA(input, &TDeviceInputImpedance::StaticClass())) {
        auto &ohmic = static_cast<TDeviceInputImpedance &>(input);
        // The baseline is stored here even without a limit entry; the missing entry shows in the
        // percent field, which then becomes -1000000.
        ohmic.SetBaseline(config.Zbase);
        ohmic.SetLimitPercent(ohmicLimit ? ohmicLimit->GetValue() : static_cast<int>(NoValue));
        TR3300InputLimit band;
        CalcImpLimitValues(FImpLimitsTable, config, band);
        SetAllBands(input, band.Low, band.High);
    } else if (IsA(input, &TDeviceInputOhmicBaseline::StaticClass())) {
        // Here the limit entry decides: without one, NoValue is stored in place of the base value
        // the controller sent.
        static_cast<TDeviceInputOhmicBaseline &>(input).SetBaseline(ohmicLimit ? config.Zbase : NoValue);
    } else if (IsA(input, &TDeviceInputMBPostTemp::StaticClass())) {
        // The low limit is the first argument, hence minimum before maximum.
        SetAllBands(input, config.PostTempMin, config.PostTempMax);
    }
}

void TLimitsDownload::ExportStructure(int r3300Id)
{
    // The structure file is a by-product, so its failure is logged and goes no further. This form
    // lets the export load controller, site and inputs by id; the other form passes on what the
    // R3302 download already holds.
    try {
        FWorker.ExportFiles().ExportStructure(r3300Id);
    } catch (const std::exception &e) {
        Log(r3300Id,
            std::string("[DirectExport][Event]Failed to export site structure:") + ExceptionClassName(e) + ":" +
                e.what(),
            ltNormal);
    }
}

void TLimitsDownload::ExportStructure(const TCvR3300 &controller, const TDeviceInputs &inputs)
{
    try {
        // This list must live until the export is done, because `site` points to a record obtained
        // through it. A null `site` is passed on and means no site record.
        TItems sites;
        const TSiteInfo *site = FWorker.Engine().Sites().GetSiteInfoForR3300(controller.GetR3300ID(), sites);
        FWorker.ExportFiles().ExportStructure(controller, site, inputs);
    } catch (const std::exception &e) {
        Log(controller.GetR3300ID(),
            std::string("[DirectExport][Event]Failed to export site structure:") + ExceptionClassName(e) + ":" +
                e.what(),
            ltNormal);
    }
}

// ---- R3302 ----

void TLimitsDownload::DownloadMonitorLimitsForR3302()
{
    const int r3300Id = R3300ID();
    const std::string id = std::to_string(r3300Id);
    TVeltoServerEngine &engine = FWorker.Engine();
    bool failed = false;
    try {
        const std::unique_ptr<TCvR3300> controller = engine.Sites().GetR3300(r3300Id);
        // Sent before the controller is tested, so that a missing one still produces a begin
        // followed by a finished message.
        TCVLocalMessage::SendMessage(LimitsBegin, id);
        if (!controller)
            throw Exception("The controller " + id + " is not stored.");
        // The work consists of a few large requests without a countable loop, so progress moves in
        // fixed steps: 30, 40, 50, 70 and 100.
        FWorker.SetProgress(0);

        TIntegerList keys;
        engine.DeviceInputs().GetDeviceInputIDsForR3300(r3300Id, keys, true);
        TDeviceInputs stored;
        engine.DeviceInputs().GetDeviceInputsByID(keys, &stored, true);
        FWorker.SetProgress(30);

        TIntegerList updated;
        TR3302Procedures::GetLimits(FWorker.Engine().Services(), r3300Id, stored, updated, -2);
        FWorker.SetProgress(40);

        TDeviceInputs configured;
        TR3302Identity identity;
        TR3302Procedures::GetConfiguration(FWorker.Engine().Services(), r3300Id, &configured, nullptr, nullptr,
                                           identity);
        // FindByKey below compares keys, so the inputs reported by the controller must first be
        // given the keys of the stored inputs they match.
        TCompareDeviceInputs::MatchPrimaryKeys(configured, stored);
        for (TDeviceInput *input : stored.Records()) {
            // A stored input without a counterpart keeps its name and description, and equal texts
            // are not assigned again.
            const TDeviceInput *match = FindByKey(configured, input->GetDeviceInputID());
            if (!match)
                continue;
            TItemUpdate bracket(*input);
            if (input->GetDeviceName() != match->GetDeviceName())
                input->SetDeviceName(match->GetDeviceName());
            if (input->GetDeviceDescription() != match->GetDeviceDescription())
                input->SetDeviceDescription(match->GetDeviceDescription());
        }
        FWorker.SetProgress(50);

        // A single save after both requests: if either of them throws, this line is not reached.
        engine.DeviceInputs().SaveDeviceInputs(stored);
        FWorker.SetProgress(70);

        // Has to follow the save, because the baseline update reads the ohmic inputs and their
        // limits back from the store. Its own try block keeps a baseline failure from sending the
        // limits, already stored, into a retry.
        if (controller->GetMonitorSubType() == 0 && FWorker.Options().Baseline) {
            try {
                DownloadMonitorBaselinesForR3302();
            } catch (const std::exception &e) {
                Log("Failed to update baselines for monitor:" + id + " Error:" + e.what(), ltDebug);
            }
        }
        try {
            // The versions come from the configuration request above. Failing to store them is
            // logged and does not fail the job.
            engine.Connections().UpdateSiteVersionInfo(r3300Id, {identity.SoftwareVersion, identity.HardwareVersion});
        } catch (const std::exception &e) {
            Log("Failed to update version information for monitor:" + id + " Error:" + e.what(), ltDebug);
        }
        if (FWorker.Options().FileExportEnabled)
            ExportStructure(*controller, stored);
        FWorker.SetProgress(100);
    } catch (const std::exception &e) {
        FWorker.LogMemoryDownloadEvent(std::string("Memory download exception: ") + e.what(), ltDebug);
        failed = true;
    }
    TCVLocalMessage::SendMessage(LimitsFinished, id);
    if (failed)
        FWorker.SetItemStateToRetry("Failed");
    else
        FWorker.SetItemStateToComplete();
}

void TLimitsDownload::DownloadMonitorBaselinesForR3302()
{
    TIntegerList strings;
    TIntegerList blockRanges;
    FWorker.Engine().DeviceInputs().GetStringsAndMonoblockForSite(R3300ID(), strings, blockRanges);
    for (int i = 0; i < strings.Count(); ++i) {
        const int stringNumber = strings.Get(i);
        // Caught per string, so a string without any summary does not keep the others from getting
        // their baselines.
        try {
            UpdateStringBaselines(stringNumber);
        } catch (const std::exception &e) {
            Log("[Limits][Baseline]Failed to update baseline for string:" + std::to_string(stringNumber) + ":" +
                    e.what(),
                ltDebug);
        }
    }
}

void TLimitsDownload::UpdateStringBaselines(int stringNumber)
{
    const int r3300Id = R3300ID();
    TVeltoServerEngine &engine = FWorker.Engine();
    TR3302DownloadSummaryInfoes timestamps;
    TR3302Procedures::GetSummaryTimestamps(FWorker.Engine().Services(), r3300Id, timestamps);
    TDeviceInputs baselines;
    engine.DeviceInputs().GetDeviceInputsForMBString(r3300Id, stringNumber, baselines, OhmicBaselineType);

    // The controller lists summaries for its strings together, so they are filtered here. With 100
    // and 300 for string 2 and 900 for string 1, string 2 gets 300. Timestamps of 0 or below are
    // never chosen.
    int newest = 0;
    for (const TR3302DownloadSummaryInfo *info : timestamps.Records())
        if (info->GetStringNumber() == stringNumber && info->GetTimestamp() > newest)
            newest = info->GetTimestamp();
    // Ends just this string: DownloadMonitorBaselinesForR3302 logs the message and goes on with
    // the next one.
    if (newest <= 0)
        throw Exception("No summary downloads available");
    Log("[Limits][Baseline]Using summary:" + std::to_string(newest) + " for string:" + std::to_string(stringNumber) +
            " baseline",
        ltDebug);

    std::stringstream stream;
    {
        // The inner block limits how long the pool's connection is held: it is given back before
        // the data is parsed and the database used. `request` refers to the connection and, being
        // declared later, is destroyed first.
        const std::shared_ptr<TR3302Connection> connection = FServices.R3302Pool().GetConnection(r3300Id);
        TR3302RequestDownloadSummary request(*connection, stream);
        TIntegerList selected;
        selected.Add(newest);
        request.SelectSummaries(stringNumber, selected);
        request.Execute();
    }
    TDeviceInputSummarys summaries;
    // A position of 0 means that nothing was received. The summaries then stay empty and the
    // method returns without touching an input.
    if (stream.tellp() > 0) {
        stream.seekg(0);
        const std::unique_ptr<TRawMeasurementData> data = TRawMeasurementDataReader().ReadDataFromStream(stream);
        TRawMeasurementDataToSummaries::GenerateSummariesFromRawData(baselines, summaries, *data);
    }
    if (summaries.IsEmpty())
        return;

    TDeviceInputs ohmicValues;
    engine.DeviceInputs().GetDeviceInputsForMBString(r3300Id, stringNumber, ohmicValues, OhmicValueType);
    TDeviceInputs ohmicRises;
    engine.DeviceInputs().GetDeviceInputsForMBString(r3300Id, stringNumber, ohmicRises, OhmicRiseType);
    for (const TDeviceInputSummary *summary : summaries.Records()) {
        // A summary knows only the key of its baseline input. That input gives the monoblock
        // number, and the number leads to the ohmic value input to change: a summary for a
        // baseline on monoblock 12 ends up in the ohmic input of monoblock 12.
        const TDeviceInput *baseline = FindByKey(baselines, summary->GetDeviceInputID());
        if (!baseline)
            continue;
        // The cast gives null for a missing input as well as for one of another class; both are
        // skipped.
        auto *ohmic = dynamic_cast<TDeviceInputImpedance *>(FindDeviceInputByType(
            ohmicValues, r3300Id, stringNumber, baseline->GetMBNum(), OhmicValueType));
        if (!ohmic)
            continue;
        const TDeviceInput *rise =
            FindDeviceInputByType(ohmicRises, r3300Id, stringNumber, baseline->GetMBNum(), OhmicRiseType);
        TItemUpdate bracket(*ohmic);
        ohmic->SetBaseline(summary->GetAverage());
        // Without a rise input only the baseline changes. Otherwise the percent comes from the
        // rise input's upper float limit, rounded to a whole number, while the absolute limit is
        // the ohmic input's own upper float limit.
        if (rise) {
            ohmic->SetLimitPercent(RoundHalfEven(rise->GetFloatLimitHigh()));
            ohmic->SetLimit(ohmic->GetFloatLimitHigh());
        }
    }
    // Saves the whole list at once, including inputs for which no summary was found.
    engine.DeviceInputs().SaveDeviceInputs(ohmicValues);
}

// ---- R3300 mapping ----

void TLimitsDownload::ProcessConnectionStrings()
{
    const int r3300Id = R3300ID();
    const std::string id = std::to_string(r3300Id);
    const bool logMapping = FWorker.LogMapping();
    TVeltoServerEngine &engine = FWorker.Engine();
    if (logMapping)
        Log(r3300Id, "[Update connection strings for site]" + id + "===================", ltDebug);
    if (!FWorker.CheckSiteComms())
        return;
    TCVLocalMessage::SendMessage(MappingBegin, id);
    // Holds the first failure until the finished message is out, the updating flag is cleared and
    // the state is set. Letting it escape earlier would skip these steps.
    std::exception_ptr failure;
    try {
        const std::unique_ptr<TCvR3300> controller = engine.Sites().GetR3300(r3300Id);
        if (!controller)
            throw Exception("The controller " + id + " is not stored.");
        if (logMapping) {
            Log(r3300Id, "[ConnectionStrings]Sitename:" + controller->GetSiteName(), ltDebug);
            Log(r3300Id, "[ConnectionStrings]Software:" + controller->GetSoftwareVersion(), ltDebug);
            Log(r3300Id, "[ConnectionStrings]Hardware:" + controller->GetHardwareVersion(), ltDebug);
        }
        TR3300MBStringList strings;
        TR3300Procedures::GetConfiguredStrings(FWorker.Engine().Services(), r3300Id, strings);
        if (logMapping)
            Log(r3300Id, "[ConnectionString]Strings:" + std::to_string(strings.Count()), ltDebug);
        for (const TR3300MBString *string : strings.Records()) {
            if (logMapping)
                Log(r3300Id, "[ConnectionString]Processing string:" + std::to_string(string->GetNumber()), ltDebug);
            // The controller's configured strings are the starting point, so a job for a string
            // that is not configured there changes nothing.
            if (AllStrings() || string->GetNumber() == JobString())
                UpdateConnectionStrings(*controller, string->GetNumber(), string->GetMBFirst(), string->GetMBLast());
        }
    } catch (...) {
        failure = std::current_exception();
    }
    TCVLocalMessage::SendMessage(MappingFinished, id);
    try {
        // Cleared after a failure too, or the controller would stay marked as being updated. An
        // error from this call is kept only if nothing failed before it.
        engine.Connections().SetR3300ConfigUpdatingFlag(r3300Id, false);
    } catch (...) {
        if (!failure)
            failure = std::current_exception();
    }
    // Set to complete even after a failure; the caller learns of that from the exception rethrown
    // below.
    FWorker.SetItemStateToComplete();
    if (failure)
        std::rethrow_exception(failure);
}

void TLimitsDownload::UpdateConnectionStrings(const TCvR3300 &controller, int stringNumber, int firstMB, int lastMB)
{
    const int r3300Id = R3300ID();
    const bool logMapping = FWorker.LogMapping();
    TVeltoServerEngine &engine = FWorker.Engine();
    TDeviceInputs inputs;
    // Only these three types get new connection strings here. Their inputs are loaded once and
    // then picked out per monoblock.
    for (const int deviceType : {BlockVoltageType, OhmicValueType, BlockTemperatureType})
        engine.DeviceInputs().GetDeviceInputsForMBString(r3300Id, stringNumber, inputs, deviceType);
    if (logMapping) {
        std::string ids;
        for (const TDeviceInput *input : inputs.Records())
            ids += std::to_string(input->GetDeviceInputID()) + "=" + input->GetDeviceType() + ",";
        Log(r3300Id, "[ConnectionString]Fetched:" + std::to_string(inputs.Count()) + " device inputs", ltDebug);
        Log(r3300Id, "[ConnectionStrings]Ids:" + ids, ltDebug);
        Log(r3300Id, "[ConnectionStrings]Fetch Detected Modules", ltDebug);
        Log(r3300Id, "[ConnectionStrings]--R3300ID:" + std::to_string(controller.GetR3300ID()), ltDebug);
        Log(r3300Id, "[ConnectionStrings]--ModbusAddress:" + std::to_string(controller.GetModBusAddress()), ltDebug);
        Log(r3300Id, "[ConnectionStrings]--Number:" + std::to_string(stringNumber), ltDebug);
        Log(r3300Id, "[ConnectionStrings]--MBFirst:" + std::to_string(firstMB), ltDebug);
        Log(r3300Id, "[ConnectionStrings]--MBLast:" + std::to_string(lastMB), ltDebug);
    }
    // For monoblocks 5 to 9 the span is 4, so progress reads 0 after monoblock 5, 50 after 7 and
    // 100 after 9. If firstMB is above lastMB, the loop does not run at all.
    const int span = lastMB - firstMB;
    for (int mb = firstMB; mb <= lastMB; ++mb) {
        TModuleMappingInfoes mapping;
        // First and last are both `mb`, so each answer covers a single monoblock and progress can
        // be reported after each one.
        TR3300Procedures::GetModuleMappingInfoes(FWorker.Engine().Services(), r3300Id,
                                                 static_cast<std::uint8_t>(controller.GetModBusAddress()), stringNumber,
                                                 mb, mb, mapping);
        // Only this monoblock's inputs can have an entry; the others would
        // be saved unchanged.
        for (TDeviceInput *input : inputs.Records()) {
            if (input->GetMBNum() != mb)
                continue;
            // Without an entry the input keeps its present connection string, so a module that was
            // not detected does not lose its last known position.
            if (const TModuleMappingInfo *entry = MappingOf(mapping, mb)) {
                TItemUpdate bracket(*input);
                input->SetConnectionString(EncodeMBConnStringWithLocation(
                    stringNumber, mb, entry->GetMonitor(), entry->GetPort(), entry->GetPosition(),
                    entry->GetChannel()));
            }
            engine.DeviceInputs().SaveDeviceInput(*input, false);
        }
        // A string of one monoblock is whole once that monoblock is done.
        SetProgress(span == 0 ? 1 : mb - firstMB, span == 0 ? 1 : span);
    }
    if (logMapping)
        Log(r3300Id, "[ConnectionString]Write back DI count:" + std::to_string(inputs.Count()), ltDebug);
}

} // namespace server
