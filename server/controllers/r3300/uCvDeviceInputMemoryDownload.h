#pragma once

#include "KroShare/uItem.h"
#include "KroShare/uKroDateTime.h"
#include "KroShare/uKroExceptions.h"
#include "model/rules/uR3300MeasCodeConv.h"
#include "server/controllers/r3300/uCvR3kGetMemory.h"
#include "server/controllers/r3300/uR3300Procedures.h"
#include "server/settings/uServerNamespace.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace model {
class TDeviceInput;
class TDeviceInputDataDetails;
class TDeviceInputDataHeader;
class TDeviceInputDataHeaders;
class TDeviceInputSummarys;
} // namespace model

namespace server {

// What ends a download; the download worker decides by class whether to
// retry, to complete or to fail it.
KRO_DECLARE_EXCEPTION(EDeviceInputMemoryDownload, Exception);
// "Memory download stopped."
KRO_DECLARE_EXCEPTION(EDeviceInputMemoryDownloadStop, EDeviceInputMemoryDownload);
// "Memory is empty"
KRO_DECLARE_EXCEPTION(EDeviceInputMemoryDownloadEmpty, EDeviceInputMemoryDownload);
// "Monoblock logging.": the memory is still recording.
KRO_DECLARE_EXCEPTION(EDeviceInputMemoryDownloadTriggerLogging, EDeviceInputMemoryDownload);
// "Memory is not ready for downloading (state=...)"
KRO_DECLARE_EXCEPTION(EDeviceInputMemoryStateError, EDeviceInputMemoryDownload);

// Which capture of a memory to read. Pos is the index of a sample to leave
// out, -1 for none; GetSingleEventMemory reads -1 as the memory's own
// position.
struct TMemoryParams {
    std::int32_t TrigID = 0;  // an archived memory's id, 0 for the current one
    std::int32_t Pos = -1;
    TDateTime Start;          // the time of the memory's first sample
};

class TCvDeviceInputMemoryDownload;

// A reader class: the device-input class it reads (exactly that class, not
// its descendants) and how to make a reader on a connection.
struct TCvMemoryDownloadClass {
    const char *ClassName;
    TItemClass DeviceInputClass;
    std::unique_ptr<TCvDeviceInputMemoryDownload> (*Create)(const TServerServices &services,
                                                            TCvModBConnection &connection, std::uint8_t modbusAddress);
};

// The Create of a reader class.
template <typename TReader>
std::unique_ptr<TCvDeviceInputMemoryDownload>
MakeMemoryDownloadReader(const TServerServices &services, TCvModBConnection &connection, std::uint8_t modbusAddress)
{
    return std::make_unique<TReader>(services, connection, modbusAddress);
}

// The time of sample number `sampleNumber` (from 1) of a memory of the type
// whose information block is `info`: a periodic memory counts back from
// `start` by its interval (sample wPosition + 1 lies at `start`); a
// triggered memory counts forward from `start`, its first wCap1stSize
// samples wCap1stInterval apart and the others wInterval apart.
TDateTime MemorySampleDateTime(const TRttiMemoryInfo &info, TMemoryTypes memoryType, int sampleNumber,
                               TDateTime start);

// Reads the memories of one device input of an R3300 into data headers,
// samples and daily summaries, which the caller stores. One subclass per
// kind of input knows the measurement and channel to read and the limits
// that apply; the registry finds it by the input's class.
//
// A reader belongs to one thread; only SetStop may be called from another.
// The registry's functions may be called from any thread.
class TCvDeviceInputMemoryDownload {
public:
    // Supplies the primary key of a new data header of the record class.
    using TGetKeyEvent = std::function<int(TItemClass recordClass)>;

    // Registration is by explicit calls (uMemoryDownloadReaders.h); a
    // class registered twice is kept once.
    static void Register(const TCvMemoryDownloadClass &readerClass);
    static void UnRegister(const TCvMemoryDownloadClass &readerClass);
    // The reader class of exactly that device-input class; nullptr when none.
    static const TCvMemoryDownloadClass *GetClass(TItemClass deviceInputClass);

    // Keeps references to the services (the controller's limits are read
    // through them) and to `connection`, which must outlive the reader.
    TCvDeviceInputMemoryDownload(const TServerServices &services, TCvModBConnection &connection,
                                 std::uint8_t modbusAddress);
    virtual ~TCvDeviceInputMemoryDownload();
    TCvDeviceInputMemoryDownload(const TCvDeviceInputMemoryDownload &) = delete;
    TCvDeviceInputMemoryDownload &operator=(const TCvDeviceInputMemoryDownload &) = delete;

    virtual const TCvMemoryDownloadClass &ReaderClass() const = 0;

    // The input to read, which must outlive the reader's reads; one of
    // another class than the reader's raises EDeviceInputMemoryDownload.
    void SetDeviceInput(TDeviceInput &input);
    void SetOnGetKeyEvent(TGetKeyEvent onGetKey) { FOnGetKeyEvent = std::move(onGetKey); }
    void SetStringVoltageLimits(const TR3300StrVLimit &limits) { FStringVoltageLimits = limits; }
    // The next read of a long-term memory raises EDeviceInputMemoryDownloadStop.
    void SetStop(bool stop) { FStop = stop; }

    // The controller's limits of the input into the input's float (and the
    // kind's own) limit fields.
    virtual void AddLimitsToDeviceInput() = 0;
    // The limits that apply to a recording of the header's mode.
    virtual void AddLimitsToDetailHeader(TDeviceInputDataHeader &header) = 0;

    // One header of mode "C" (charge memory) or "D" (capacity memory) for
    // the capture `params` names, and its valid samples but the one at
    // params.Pos. The header stays in `headers` when a later step raises.
    // A trigger id outside 0-65535 (the controller's archive ids) raises
    // EDeviceInputMemoryDownload before anything is read.
    void GetChargeData(TDeviceInputDataHeaders &headers, TDeviceInputDataDetails &details,
                       const TMemoryParams &params);
    void GetDischargeData(TDeviceInputDataHeaders &headers, TDeviceInputDataDetails &details,
                          const TMemoryParams &params, bool withLimits);
    // Daily summaries of the long-term memories; a summary needs the
    // average, so without it none is made. A memory whose information
    // block reports no stored sample gives none either.
    void GetSummaryData(TDeviceInputSummarys &summaries, bool withMin, bool withAverage, bool withMax);
    // Daily summaries of the long-term ohmic value memory (average only).
    void GetImpedanceData(TDeviceInputSummarys &summaries);
    // The valid samples of the capture `params` names, keyed to no header
    // (0), timed from params.Start; params.Pos -1 leaves out the sample at
    // the memory's position.
    void GetSingleEventMemory(TMemoryTypes memoryType, TDeviceInputDataDetails &details, const TMemoryParams &params);

    // A new header in `headers`, still in its first update bracket.
    virtual TDeviceInputDataHeader &CreateDeviceInputDataHeader(TMemoryTypes memoryType,
                                                                TDeviceInputDataHeaders &headers);

protected:
    // The measurement kind and channel the subclass reads, and the scale
    // the request takes (0 for two-register current samples).
    virtual TMeasurementTypes Measurement() const = 0;
    virtual std::uint16_t Channel() const = 0;
    virtual int Scale() const;

    // The input; EDeviceInputMemoryDownload when none was set.
    TDeviceInput &DeviceInput() const;
    // The input's string ("Index") and monoblock ("MBIndex") numbers.
    std::uint16_t StringIndex() const;
    std::uint16_t MBIndex() const;
    const TR3300StrVLimit &StringVoltageLimits() const { return FStringVoltageLimits; }
    const TServerServices &Services() const { return FServices; }

private:
    void InitialiseR3kGetMemory();
    // Loads the memory with information and samples.
    void ReadMemory(TMemoryTypes memoryType, std::uint16_t triggerId);
    void GetData(TRawMemoryData &target, TMemoryTypes memoryType);
    void AddEventData(TMemoryTypes memoryType, const char *modeLetter, TDeviceInputDataHeaders &headers,
                      TDeviceInputDataDetails &details, bool withLimits);
    void AddMonitorMemoryToDataDetails(int skipIndex, TMemoryTypes memoryType, int headerId,
                                       TDeviceInputDataDetails &details, TDateTime startTime);
    void AddSummaryData(TDeviceInputSummarys &summaries, bool withMin, bool withAverage, bool withMax);
    // Summaries of the valid averages but the last, none while the memory
    // holds no sample; a missing minimum or maximum reads -1000000.
    void AddSummaries(TDeviceInputSummarys &summaries, TMemoryTypes timing, const TRawMemoryData &average,
                      const TRawMemoryData *minimum, const TRawMemoryData *maximum);
    // Runs a long-term read; the load errors not worth a retry and the
    // channel errors are logged with `what` and swallowed.
    template <typename TRead>
    void ReadLongTerm(std::string_view what, TRead read);
    void StoreParams(const TMemoryParams &params);
    TDateTime GetSampleDateTime(int sampleNumber, TMemoryTypes memoryType, TDateTime startTime) const;

    // Constant after construction.
    const TServerServices &FServices;
    const std::unique_ptr<TCvR3kGetMemory> FR3kGetMemory;

    // The owning thread's.
    TDeviceInput *FDeviceInput = nullptr;
    TGetKeyEvent FOnGetKeyEvent;
    std::int32_t FMemoryPos = -1;
    std::int32_t FTrigID = 0;
    TDateTime FMemoryStart;
    TR3300StrVLimit FStringVoltageLimits;

    // Set by any thread.
    std::atomic<bool> FStop{false};
};

} // namespace server
