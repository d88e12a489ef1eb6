#include "server/controllers/r3300/uCvDeviceInputMemoryDownload.h"

#include "KroShare/uCvVeltoLog.h"
#include "model/inputs/uDeviceInput.h"
#include "model/measurements/uDeviceInputDataDetail.h"
#include "model/measurements/uDeviceInputDataHeader.h"
#include "model/measurements/uDeviceInputSummary.h"
#include "model/rules/uDeviceInputUtils.h"
#include "server/controllers/r3300/uCvR3kCurrentConfig.h"
#include "server/controllers/r3300/uCvR3kTempConfig.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace server {

namespace {

constexpr double NoValue = -1000000;

struct TReaderRegistry {
    std::mutex Lock;
    std::vector<const TCvMemoryDownloadClass *> Classes; // guarded by Lock
};

TReaderRegistry &Registry()
{
    static TReaderRegistry registry;
    return registry;
}

double SecondsPerInterval(TIntervalUnit unit)
{
    switch (unit) {
    case INTERVAL_TICKS:
        return 1;
    case INTERVAL_MINS:
        return 60;
    case INTERVAL_HOURS:
        return 3600;
    case INTERVAL_DAYS:
        return 86400;
    }
    throw EDeviceInputMemoryDownload("R3300 memory type interval not supported.");
}

bool IsLongTerm(TMemoryTypes memoryType)
{
    return memoryType == MT_LongTermMin || memoryType == MT_LongTermMax || memoryType == MT_LongTermAvg;
}

// The sample's value, or -1000000 past the end of a list or without one.
double SampleAt(const TRawMemoryData *samples, int index)
{
    return samples != nullptr && index < samples->Count() ? samples->GetItems(index).Value() : NoValue;
}

std::string StateText(TMemoryStates state)
{
    const std::string_view text = MemoryStateText(state);
    return text.empty() ? std::to_string(state) : std::string(text);
}

} // namespace

TDateTime MemorySampleDateTime(const TRttiMemoryInfo &info, TMemoryTypes memoryType, int sampleNumber,
                               TDateTime start)
{
    const TMemoryParameter &parameter = GetMemoryParameter(memoryType);
    const double unit = SecondsPerInterval(parameter.eIntervalUnit);
    const double n = sampleNumber > 0 ? sampleNumber - 1 : 0;
    const double interval = info.wInterval(), firstInterval = info.wCap1stInterval(), firstSize = info.wCap1stSize();
    double seconds;
    if (parameter.bCircular)
        seconds = -unit * interval * (info.wPosition() - n);
    else if (n < firstSize)
        seconds = unit * firstInterval * n;
    else
        seconds = unit * interval * (n - firstSize) + unit * firstInterval * firstSize;
    return TDateTime(start.Value + seconds / 86400.0);
}

void TCvDeviceInputMemoryDownload::Register(const TCvMemoryDownloadClass &readerClass)
{
    TReaderRegistry &registry = Registry();
    std::lock_guard guard(registry.Lock);
    if (std::find(registry.Classes.begin(), registry.Classes.end(), &readerClass) == registry.Classes.end())
        registry.Classes.push_back(&readerClass);
}

void TCvDeviceInputMemoryDownload::UnRegister(const TCvMemoryDownloadClass &readerClass)
{
    TReaderRegistry &registry = Registry();
    std::lock_guard guard(registry.Lock);
    std::erase(registry.Classes, &readerClass);
}

const TCvMemoryDownloadClass *TCvDeviceInputMemoryDownload::GetClass(TItemClass deviceInputClass)
{
    TReaderRegistry &registry = Registry();
    std::lock_guard guard(registry.Lock);
    for (const TCvMemoryDownloadClass *readerClass : registry.Classes)
        if (readerClass->DeviceInputClass == deviceInputClass)
            return readerClass;
    return nullptr;
}

TCvDeviceInputMemoryDownload::TCvDeviceInputMemoryDownload(const TServerServices &services,
                                                           TCvModBConnection &connection, std::uint8_t modbusAddress)
    : FServices(services), FR3kGetMemory(std::make_unique<TCvR3kGetMemory>(connection, modbusAddress))
{
}

TCvDeviceInputMemoryDownload::~TCvDeviceInputMemoryDownload() = default;

void TCvDeviceInputMemoryDownload::SetDeviceInput(TDeviceInput &input)
{
    if (input.ItemClass() != ReaderClass().DeviceInputClass)
        throw EDeviceInputMemoryDownload(std::string(ReaderClass().ClassName) + " cannot read a " +
                                         input.ClassName());
    FDeviceInput = &input;
}

TDeviceInput &TCvDeviceInputMemoryDownload::DeviceInput() const
{
    if (FDeviceInput == nullptr)
        throw EDeviceInputMemoryDownload(std::string(ReaderClass().ClassName) + " has no device input to read");
    return *FDeviceInput;
}

int TCvDeviceInputMemoryDownload::Scale() const
{
    return GetMeasParameter(Measurement()).wScale;
}

std::uint16_t TCvDeviceInputMemoryDownload::StringIndex() const
{
    return GetStringIndexFromConnString(DeviceInput().GetConnectionString());
}

std::uint16_t TCvDeviceInputMemoryDownload::MBIndex() const
{
    return GetMBIndexFromConnString(DeviceInput().GetConnectionString());
}

void TCvDeviceInputMemoryDownload::InitialiseR3kGetMemory()
{
    FR3kGetMemory->SetStartPos(1);
    FR3kGetMemory->SetTriggerId(0);
    FR3kGetMemory->SetMeasAsEnum(Measurement());
    FR3kGetMemory->SetScale(Scale());
    FR3kGetMemory->SetChannel(Channel());
}

void TCvDeviceInputMemoryDownload::ReadMemory(TMemoryTypes memoryType, std::uint16_t triggerId)
{
    InitialiseR3kGetMemory();
    FR3kGetMemory->SetTriggerId(triggerId);
    FR3kGetMemory->SetSamples(GetMemoryParameter(memoryType).bySamples);
    FR3kGetMemory->SetMemoryTypeAsEnum(memoryType);
    FR3kGetMemory->SetGetInfo(true);
    FR3kGetMemory->SetGetData(true);
    FR3kGetMemory->Read();
}

TDateTime TCvDeviceInputMemoryDownload::GetSampleDateTime(int sampleNumber, TMemoryTypes memoryType,
                                                          TDateTime startTime) const
{
    return MemorySampleDateTime(FR3kGetMemory->MemoryInfo(), memoryType, sampleNumber, startTime);
}

void TCvDeviceInputMemoryDownload::StoreParams(const TMemoryParams &params)
{
    // The controller's archive ids are 16 bits: another id would load some
    // other memory.
    if (params.TrigID < 0 || params.TrigID > 0xFFFF)
        throw EDeviceInputMemoryDownload("Invalid memory trigger id " + std::to_string(params.TrigID));
    FTrigID = params.TrigID;
    FMemoryPos = params.Pos;
    FMemoryStart = params.Start;
}

void TCvDeviceInputMemoryDownload::GetData(TRawMemoryData &target, TMemoryTypes memoryType)
{
    if (FStop)
        throw EDeviceInputMemoryDownloadStop("Memory download stopped.");
    ReadMemory(memoryType, 0);
    const TRawMemoryData &samples = FR3kGetMemory->MemoryData();
    if (IsLongTerm(memoryType) && FR3kGetMemory->GetMeasAsEnum() == MT_StringCurrent) {
        bool anyValid = false;
        for (int i = 0; i + 1 < samples.Count(); ++i)
            anyValid = anyValid || samples.GetItems(i).Valid();
        if (!anyValid)
            throw EDeviceInputMemoryDownloadEmpty("Memory is empty");
    }
    target = samples;
}

TDeviceInputDataHeader &TCvDeviceInputMemoryDownload::CreateDeviceInputDataHeader(TMemoryTypes,
                                                                                   TDeviceInputDataHeaders &headers)
{
    return *headers.Add();
}

void TCvDeviceInputMemoryDownload::AddEventData(TMemoryTypes memoryType, const char *modeLetter,
                                                TDeviceInputDataHeaders &headers, TDeviceInputDataDetails &details,
                                                bool withLimits)
{
    TDeviceInputDataHeader &header = CreateDeviceInputDataHeader(memoryType, headers);
    const TItemUpdate created(header, false);
    header.SetMode(modeLetter);
    header.SetDeviceInputID(DeviceInput().GetDeviceInputID());
    if (FOnGetKeyEvent)
        header.SetDeviceInputDataHeaderID(FOnGetKeyEvent(header.ItemClass()));
    if (withLimits)
        AddLimitsToDetailHeader(header);

    ReadMemory(memoryType, static_cast<std::uint16_t>(FTrigID));
    header.SetStartDate(FMemoryStart);
    const TMemoryStates state = FR3kGetMemory->MemoryInfo().GetState();
    if (state != MS_Triggered_Full) {
        if (state == MS_Triggered_Logging || state == MS_Triggering)
            throw EDeviceInputMemoryDownloadTriggerLogging("Monoblock logging.");
        throw EDeviceInputMemoryStateError("Memory is not ready for downloading (state=" + StateText(state) + ")");
    }
    AddMonitorMemoryToDataDetails(FMemoryPos, memoryType, header.GetDeviceInputDataHeaderID(), details,
                                  header.GetStartDate());
}

void TCvDeviceInputMemoryDownload::AddMonitorMemoryToDataDetails(int skipIndex, TMemoryTypes memoryType, int headerId,
                                                                 TDeviceInputDataDetails &details,
                                                                 TDateTime startTime)
{
    const TListUpdate bracket(details);
    const TRawMemoryData &samples = FR3kGetMemory->MemoryData();
    for (int i = 0; i < samples.Count(); ++i) {
        const TRawMemoryDataItem &sample = samples.GetItems(i);
        if (!sample.Valid() || i == skipIndex)
            continue;
        TDeviceInputDataDetail &detail = *details.Add();
        const TItemUpdate created(detail, false);
        detail.SetDeviceInputDataHeaderID(headerId);
        detail.SetValue(static_cast<float>(sample.Value()));
        detail.SetRecordedTime(GetSampleDateTime(i + 1, memoryType, startTime));
    }
}

void TCvDeviceInputMemoryDownload::GetChargeData(TDeviceInputDataHeaders &headers, TDeviceInputDataDetails &details,
                                                 const TMemoryParams &params)
{
    StoreParams(params);
    AddEventData(MT_Recharge, HeaderModeCharge, headers, details, true);
}

void TCvDeviceInputMemoryDownload::GetDischargeData(TDeviceInputDataHeaders &headers,
                                                    TDeviceInputDataDetails &details, const TMemoryParams &params,
                                                    bool withLimits)
{
    StoreParams(params);
    AddEventData(MT_Capacity, HeaderModeDischarge, headers, details, withLimits);
}

void TCvDeviceInputMemoryDownload::GetSingleEventMemory(TMemoryTypes memoryType, TDeviceInputDataDetails &details,
                                                        const TMemoryParams &params)
{
    StoreParams(params);
    ReadMemory(memoryType, static_cast<std::uint16_t>(FTrigID));
    const int skipIndex = params.Pos == -1 ? FR3kGetMemory->MemoryInfo().wPosition() : params.Pos;
    AddMonitorMemoryToDataDetails(skipIndex, memoryType, 0, details, params.Start);
}

template <typename TRead>
void TCvDeviceInputMemoryDownload::ReadLongTerm(std::string_view what, TRead read)
{
    const auto logSkipped = [&](const Exception &e) {
        const TDeviceInput &input = DeviceInput();
        Log(input.GetR3300ID(),
            std::string(what) + input.ClassName() + " " + input.GetConnectionString() + ". " + e.Message(), ltError);
    };
    try {
        read();
    } catch (const ECvR3kGetMemory &e) {
        if (e.Retry())
            throw;
        logSkipped(e);
    } catch (const EInvalidCurrentTransducerChannel &e) {
        logSkipped(e);
    } catch (const EInvalidTempTransducerChannel &e) {
        logSkipped(e);
    }
}

void TCvDeviceInputMemoryDownload::GetSummaryData(TDeviceInputSummarys &summaries, bool withMin, bool withAverage,
                                                  bool withMax)
{
    AddSummaryData(summaries, withMin, withAverage, withMax);
}

void TCvDeviceInputMemoryDownload::AddSummaryData(TDeviceInputSummarys &summaries, bool withMin, bool withAverage,
                                                  bool withMax)
{
    ReadLongTerm("Cannot get long term memory for ", [&] {
        TRawMemoryData minimum, maximum, average;
        if (withMin)
            GetData(minimum, MT_LongTermMin);
        if (withMax)
            GetData(maximum, MT_LongTermMax);
        if (withAverage)
            GetData(average, MT_LongTermAvg);
        AddSummaries(summaries, MT_LongTermMin, average, withMin ? &minimum : nullptr, withMax ? &maximum : nullptr);
    });
}

void TCvDeviceInputMemoryDownload::GetImpedanceData(TDeviceInputSummarys &summaries)
{
    ReadLongTerm("Cannot get ohmic value memory for ", [&] {
        TRawMemoryData values;
        GetData(values, MT_LongtermImp);
        AddSummaries(summaries, MT_LongtermImp, values, nullptr, nullptr);
    });
}

void TCvDeviceInputMemoryDownload::AddSummaries(TDeviceInputSummarys &summaries, TMemoryTypes timing,
                                                const TRawMemoryData &average, const TRawMemoryData *minimum,
                                                const TRawMemoryData *maximum)
{
    // The last sample of a read is never summarised. A memory that holds no
    // sample yet still answers a full read, of no readings, and its unset
    // start time reads as 1 January 1900: none of it is a summary.
    if (average.Count() <= 2 || FR3kGetMemory->MemoryInfo().wPosition() == 0)
        return;
    const TDateTime timestamp = FR3kGetMemory->MemoryInfo().GetTimestamp();
    const int inputId = DeviceInput().GetDeviceInputID();
    const TListUpdate bracket(summaries);
    for (int i = 0; i + 1 < average.Count(); ++i) {
        const TRawMemoryDataItem &sample = average.GetItems(i);
        if (!sample.Valid())
            continue;
        TDeviceInputSummary &summary = *summaries.Add();
        const TItemUpdate created(summary, false);
        summary.SetDeviceInputID(inputId);
        summary.SetInputTime(GetSampleDateTime(i + 1, timing, timestamp));
        summary.SetMin(static_cast<float>(SampleAt(minimum, i)));
        summary.SetMax(static_cast<float>(SampleAt(maximum, i)));
        summary.SetAverage(static_cast<float>(sample.Value()));
    }
}

} // namespace server
