#pragma once

#include "model/inputs/uDeviceInputMonoblockVoltage.h"
#include "server/controllers/r3302/uCSVDownloadData.h"

#include <gtest/gtest.h>

#include <ostream>
#include <tuple>
#include <vector>

using namespace model;
using namespace server;

// Device inputs and measurement-log records in the form the log tests
// compare them.

// What a record says, its date-time checked against its Unix time.
struct TLogRecord {
    int DeviceInputId = 0;
    int UTCTimestamp = 0;
    int SubMeasurementType = 0;
    float Value = 0;

    bool operator==(const TLogRecord &) const = default;
    friend std::ostream &operator<<(std::ostream &out, const TLogRecord &r)
    {
        return out << "{input " << r.DeviceInputId << ", t " << r.UTCTimestamp << ", sub " << r.SubMeasurementType
                   << ", " << r.Value << "}";
    }
};
using TLogRecords = std::vector<TLogRecord>;

inline TLogRecords LogRecords(const TCSVDownloadDatas &datas)
{
    TLogRecords records;
    for (const TCSVDownloadData *data : datas.Records()) {
        records.push_back({data->GetDeviceInputId(), data->GetUTCTimestamp(), data->GetSubMeasurementType(),
                           data->GetValue()});
        EXPECT_DOUBLE_EQ(data->GetTimestamp().Value, data->GetUTCTimestamp() / 86400.0 + 25569);
    }
    return records;
}

// An input of key `id` at scope `scopeHierarchyId` for R3302 type `type`.
inline void AddLogInput(TDeviceInputs &inputs, int id, int scopeHierarchyId, int type)
{
    TDeviceInput *input = inputs.Add(&TDeviceInputMonoblockVoltage::StaticClass());
    input->SetDeviceInputID(id);
    input->SetScopeHierarchyId(scopeHierarchyId);
    input->SetMeasurementTypeId(type);
    input->EndUpdate();
}
