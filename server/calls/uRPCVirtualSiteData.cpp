#include "server/calls/uRPCVirtualSiteOperations.h"

#include "model/inputs/uDeviceInput.h"
#include "model/measurements/uDataPointWithLimit.h"
#include "model/measurements/uDeviceInputDataDetail.h"
#include "model/measurements/uDeviceInputDataHeader.h"
#include "model/measurements/uDeviceInputSummary.h"
#include "server/calls/uCvHandlerRecords.h"
#include "server/engine/uVeltoServerEngine.h"
#include "server/settings/uServerParameters.h"
#include "server/settings/uServerServices.h"

#include <array>
#include <string>

namespace server {

namespace {

using namespace VirtualSiteReplies;

TIntegerList ReadKeys(TRPCVirtualSiteHandler &h)
{
    TIntegerList keys;
    h.NewReader()->GetIntegers(keys);
    return keys;
}

int ReadInteger(TRPCVirtualSiteHandler &h)
{
    return h.NewReader()->GetInteger();
}

// An input, or a list of them, with a time range.
template <class TInputs>
struct TInputRange {
    TInputs Inputs{};
    TDateTime From;
    TDateTime To;
};

TInputRange<int> ReadInputRange(TRPCVirtualSiteHandler &h)
{
    const auto reader = h.NewReader();
    TInputRange<int> read;
    read.Inputs = reader->GetInteger();
    read.From = reader->GetDateTime();
    read.To = reader->GetDateTime();
    return read;
}

// ---- stored data headers and details ----

void GetDeviceInputHeaderIds(TRPCVirtualSiteHandler &h)
{
    const int deviceInputId = ReadInteger(h);
    TIntegerList keys;
    h.GetEngine().Measurements().GetDeviceInputHeaderIDs(deviceInputId, keys);
    Integers(h, keys);
}

void GetDeviceInputHeaderIdsByDateRange(TRPCVirtualSiteHandler &h)
{
    const TInputRange<int> range = ReadInputRange(h);
    TIntegerList keys;
    h.GetEngine().Measurements().GetDeviceInputHeaderIDsByDateRange(range.Inputs, keys, range.From, range.To);
    Integers(h, keys);
}

// A key that does not load fails the whole call.
void GetDeviceInputHeadersById(TRPCVirtualSiteHandler &h)
{
    const TIntegerList keys = ReadKeys(h);
    TDeviceInputDataHeaders headers;
    h.GetEngine().Measurements().GetDeviceInputHeadersByID(keys, headers);
    Items(h, headers);
}

void GetDeviceInputHeadersByFilter(TRPCVirtualSiteHandler &h)
{
    int deviceInputId = 0, minimumMinutes = 0, maximumMinutes = 0;
    TDateTime from, to;
    std::string mode;
    {
        const auto reader = h.NewReader();
        deviceInputId = reader->GetInteger();
        from = reader->GetDateTime();
        to = reader->GetDateTime();
        mode = reader->GetParam();
        minimumMinutes = reader->GetInteger();
        maximumMinutes = reader->GetInteger();
    }
    TDeviceInputDataHeaders headers;
    h.GetEngine().Measurements().GetDeviceInputHeadersByFilter(deviceInputId, mode, from, to, minimumMinutes,
                                                               maximumMinutes, headers);
    Items(h, headers);
}

// Empty without the direct-SQL path.
void GetDeviceInputsHeaders(TRPCVirtualSiteHandler &h)
{
    TInputRange<TIntegerList> range;
    std::string mode;
    {
        const auto reader = h.NewReader();
        reader->GetIntegers(range.Inputs);
        range.From = reader->GetDateTime();
        range.To = reader->GetDateTime();
        mode = reader->GetParam();
    }
    TDeviceInputDataHeaders headers;
    h.GetEngine().Measurements().GetDeviceInputsDataHeaders(range.Inputs, mode, range.From, range.To, headers);
    Items(h, headers);
}

void GetDeviceInputDetailIds(TRPCVirtualSiteHandler &h)
{
    const int headerId = ReadInteger(h);
    TIntegerList keys;
    h.GetEngine().Measurements().GetDeviceInputDetailIDs(headerId, keys);
    Integers(h, keys);
}

// A key that does not load fails the whole call.
void GetDeviceInputDetailsById(TRPCVirtualSiteHandler &h)
{
    const TIntegerList keys = ReadKeys(h);
    TDeviceInputDataDetails details;
    h.GetEngine().Measurements().GetDeviceInputDetailsByID(keys, details);
    Items(h, details);
}

// One query for the samples of every header; clients fetch whole
// discharges this way, so it is the heaviest reply the server writes.
void GetDeviceInputDetailsForHeaders(TRPCVirtualSiteHandler &h)
{
    const TIntegerList headerIds = ReadKeys(h);
    TDeviceInputDataDetails details;
    h.GetEngine().Measurements().GetDeviceInputDataDetailsForHeaders(headerIds, details);
    Items(h, details);
}

// The header of the mode that starts within the report window either side
// of the time, with its samples; an empty header (key 0) without samples
// when there is none. The second date-time is read and has no effect.
void GetDeviceInputDataHeaderAndDetails(TRPCVirtualSiteHandler &h)
{
    int deviceInputId = 0;
    TDateTime time;
    std::string mode;
    {
        const auto reader = h.NewReader();
        deviceInputId = reader->GetInteger();
        time = reader->GetDateTime();
        reader->GetDateTime();
        mode = reader->GetParam();
    }
    const auto header = EmptyRecord<TDeviceInputDataHeader>();
    TVeltoServerEngine &engine = h.GetEngine();
    engine.Measurements().GetDeviceInputHeaderbyDate(deviceInputId, mode, time, *header,
                                                     h.Services().Settings().Reports.ReportEventGroupTimeWindow);
    TDeviceInputDataDetails details;
    engine.Measurements().GetDeviceInputDetailsByHeader(header->GetPrimaryKey(), details);
    const auto writer = h.NewWriter(true);
    writer->AddItem(header.get());
    writer->AddItems(details);
    writer->Commit();
}

// The integer between the string numbers and the mode is read and has no
// effect.
void GetPossibleDischargeDurations(TRPCVirtualSiteHandler &h)
{
    int r3300Id = 0;
    TDateTime time;
    TIntegerList stringNumbers;
    std::string mode;
    {
        const auto reader = h.NewReader();
        r3300Id = reader->GetInteger();
        time = reader->GetDateTime();
        reader->GetIntegers(stringNumbers);
        reader->GetInteger();
        mode = reader->GetParam();
    }
    TDeviceInputDataDetails details;
    h.GetEngine().Measurements().GetPossibleDischargeDurations(r3300Id, stringNumbers, time, mode, details);
    Items(h, details);
}

// ---- summaries and data points ----

void GetDeviceInputSummaryIds(TRPCVirtualSiteHandler &h)
{
    const TInputRange<int> range = ReadInputRange(h);
    TIntegerList keys;
    h.GetEngine().Measurements().GetDeviceInputSummaryIDs(range.Inputs, keys, range.From, range.To);
    Integers(h, keys);
}

// A key that does not load fails the whole call.
void GetDeviceInputSummariesById(TRPCVirtualSiteHandler &h)
{
    const TIntegerList keys = ReadKeys(h);
    TDeviceInputSummarys summaries;
    h.GetEngine().Measurements().GetDeviceInputSummariesByID(keys, summaries);
    Items(h, summaries);
}

void GetDeviceInputSummariesByDateRange(TRPCVirtualSiteHandler &h)
{
    TInputRange<TIntegerList> range;
    {
        const auto reader = h.NewReader();
        reader->GetIntegers(range.Inputs);
        range.From = reader->GetDateTime();
        range.To = reader->GetDateTime();
    }
    TDeviceInputSummarys summaries;
    h.GetEngine().Measurements().GetSummaryDatas(range.Inputs, summaries, range.From, range.To);
    Items(h, summaries);
}

void GetHistoricDataPoints(TRPCVirtualSiteHandler &h)
{
    int r3300Id = 0, stringNumber = 0, stringState = 0;
    TDateTime day;
    {
        const auto reader = h.NewReader();
        r3300Id = reader->GetInteger();
        stringNumber = reader->GetInteger();
        stringState = reader->GetInteger();
        day = reader->GetDateTime();
    }
    TDataPointWithLimits points;
    h.GetEngine().RealTime().GetHistoricDataPointWithLimits(r3300Id, stringNumber, stringState, day, points);
    Items(h, points);
}

// ---- live blocks read from the controller ----

void GetDeviceInputRTHeaders(TRPCVirtualSiteHandler &h)
{
    const auto input = RecordAs<TDeviceInput>(h.NewReader()->GetItem());
    TDeviceInputDataHeaders headers;
    h.GetEngine().Commands().GetDeviceInputRTHeaders(*input, headers);
    Items(h, headers);
}

void GetDeviceInputRTData(TRPCVirtualSiteHandler &h)
{
    std::unique_ptr<TDeviceInput> input;
    std::unique_ptr<TDeviceInputDataHeader> header;
    {
        const auto reader = h.NewReader();
        input = RecordAs<TDeviceInput>(reader->GetItem());
        header = RecordAs<TDeviceInputDataHeader>(reader->GetItem());
    }
    TDeviceInputDataDetails details;
    h.GetEngine().Commands().GetDeviceInputRTEventMemory(*input, *header, details);
    Items(h, details);
}

void GetDischargeStartTimeFromMonitor(TRPCVirtualSiteHandler &h)
{
    int r3300Id = 0, stringNumber = 0;
    {
        const auto reader = h.NewReader();
        r3300Id = reader->GetInteger();
        stringNumber = reader->GetInteger();
    }
    const TDateTime start = h.GetEngine().Commands().GetDischargeStartTimeFromMonitor(r3300Id, stringNumber);
    const auto writer = h.NewWriter(true);
    writer->AddDateTime(start);
    writer->Commit();
}

const std::array Operations{
    TVirtualSiteOperationEntry{"RPC_GETDEVICEINPUTHEADERIDS", GetDeviceInputHeaderIds},
    TVirtualSiteOperationEntry{"RPC_GETDEVICEINPUTHEADERIDSBYDATERANGE", GetDeviceInputHeaderIdsByDateRange},
    TVirtualSiteOperationEntry{"RPC_GETDEVICEINPUTHEADERBYID", GetDeviceInputHeadersById},
    TVirtualSiteOperationEntry{"RPC_GETDEVICEINPUTSBYFILTER", GetDeviceInputHeadersByFilter},
    TVirtualSiteOperationEntry{"RPC_GET_DEVICE_INPUTS_HEADERS", GetDeviceInputsHeaders},
    TVirtualSiteOperationEntry{"RPC_GETDEVICEINPUTDETAILIDS", GetDeviceInputDetailIds},
    TVirtualSiteOperationEntry{"RPC_GETDEVICEINPUTDETAILBYID", GetDeviceInputDetailsById},
    TVirtualSiteOperationEntry{"RPC_GET_DEVICE_INPUT_DETAILS_FOR_HEADERS", GetDeviceInputDetailsForHeaders},
    TVirtualSiteOperationEntry{"RPC_GETDEVICEINPUTDATAHEADERANDDETAILS", GetDeviceInputDataHeaderAndDetails},
    TVirtualSiteOperationEntry{"GETPOSSIBLEDISCHARGEDURATIONS", GetPossibleDischargeDurations},
    TVirtualSiteOperationEntry{"RPC_GETDEVICEINPUTSUMMARYIDS", GetDeviceInputSummaryIds},
    TVirtualSiteOperationEntry{"RPC_GETDEVICEINPUTSUMMARIESBYID", GetDeviceInputSummariesById},
    TVirtualSiteOperationEntry{"RPC_GETDEVICEINPUTSUMMARIESBYDATERANGE", GetDeviceInputSummariesByDateRange},
    TVirtualSiteOperationEntry{"RPC_GET_HISTORIC_DATA_POINTS", GetHistoricDataPoints},
    TVirtualSiteOperationEntry{"RPC_GETDEVICEINPUTRTHEADERS", GetDeviceInputRTHeaders},
    TVirtualSiteOperationEntry{"RPC_GETDEVICEINPUTRTDATA", GetDeviceInputRTData},
    TVirtualSiteOperationEntry{"RPC_GET_DISCHARGE_START_TIME_FROM_MONITOR", GetDischargeStartTimeFromMonitor},
};

} // namespace

std::span<const TVirtualSiteOperationEntry> VirtualSiteDataOperations()
{
    return Operations;
}

} // namespace server
