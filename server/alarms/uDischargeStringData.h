#pragma once

#include "KroShare/uKroDateTime.h"
#include "KroShare/uKroExceptions.h"
#include "model/rules/uSensorData.h"
#include "model/rules/uSensorMBData.h"
#include "server/settings/uServerNamespace.h"

#include <memory>

namespace model {
class TDeviceInput;
class TDeviceInputDataHeaders;
class TDeviceInputs;
} // namespace model

namespace server {

class TVeltoServerEngine;

// Collecting a discharge from the database failed.
KRO_DECLARE_EXCEPTION(EDischargeStringData, Exception);

// The samples of one discharge of one string, one sensor per measured
// input: string voltage, current and ambient temperature, and each
// monoblock's voltage and post temperature with its monoblock number as
// Index. Built from data in memory (a download, an import) or loaded from
// the database (Execute), then cut to the span of the discharge.
//
// Not thread-safe: one thread at a time. The engine is borrowed: it must
// outlive the object and is used on the calling thread.
class TDischargeStringData {
public:
    // From memory: for each input in list order that has a header in the
    // list (the first with its DeviceInputID), its sensor gets a copy of the
    // header and copies of the header's samples, in list order. The
    // controller is that of the first input. The lists are only read.
    TDischargeStringData(int stringId, TVeltoServerEngine *engine, const TDeviceInputDataDetails &details,
                         const TDeviceInputDataHeaders &headers, const TDeviceInputs &inputs);
    // Empty, to be loaded: SetR3300ID, SetStartTime, then Execute.
    TDischargeStringData(int stringId, TVeltoServerEngine *engine);
    ~TDischargeStringData();
    TDischargeStringData(const TDischargeStringData &) = delete;
    TDischargeStringData &operator=(const TDischargeStringData &) = delete;

    void SetR3300ID(int r3300Id) { FR3300ID = r3300Id; }
    void SetStartTime(TDateTime startTime) { FStartTime = startTime; }

    // Loads the discharge of the string that starts within 30 s of the start
    // time: for each input of the string, its discharge header ("D") and the
    // header's samples, sorted by time. Nothing without an engine.
    // EAssertionFailed without a controller or a start time; any failure of
    // the loading raises EDischargeStringData "Unable to collect the memory
    // data points for R3300ID <id>. <message>".
    void Execute();

    // The DischargeThreshold of the string's one current input; 0 without
    // exactly one, or without an engine.
    double GetDischargeThreshold(int stringNumber) const;

    // Finds the span of the discharge in the current samples and cuts every
    // sensor to it, both ends included. start and end come back as the
    // span's start and end where they were 0 or later. Without current
    // samples nothing is cut, and a start or end of 0 becomes the first or
    // last string-voltage sample's time.
    void TrimDischargeData(TDateTime &start, TDateTime &end);
    // Frees every sample before the start or after the end.
    static void TrimData(TDeviceInputDataDetails &samples, TDateTime start, TDateTime end);

    TSensorData &StrVoltage() { return *FStrVoltage; }
    const TSensorData &StrVoltage() const { return *FStrVoltage; }
    TSensorData &StrCurrent() { return *FStrCurrent; }
    const TSensorData &StrCurrent() const { return *FStrCurrent; }
    TSensorData &StrTemp() { return *FStrTemp; }
    const TSensorData &StrTemp() const { return *FStrTemp; }
    TSensorMBDatas &MBVoltages() { return FMBVoltages; }
    const TSensorMBDatas &MBVoltages() const { return FMBVoltages; }
    TSensorMBDatas &PostTemperatures() { return FPostTemperatures; }
    const TSensorMBDatas &PostTemperatures() const { return FPostTemperatures; }
    int StringID() const { return FStringID; }
    TVeltoServerEngine *VeltoEngine() const { return FVeltoEngine; }

private:
    // The sensor that takes the input's data, a new monoblock entry for a
    // monoblock input; nullptr for an input of another class.
    TSensorData *SensorFor(const TDeviceInput &input);
    void Clear();

    TVeltoServerEngine *const FVeltoEngine;
    const int FStringID;
    TDateTime FStartTime;
    std::unique_ptr<TSensorData> FStrVoltage;
    std::unique_ptr<TSensorData> FStrTemp;
    std::unique_ptr<TSensorData> FStrCurrent;
    TSensorMBDatas FMBVoltages;
    TSensorMBDatas FPostTemperatures;
    int FR3300ID = 0;
};

} // namespace server
