/*
 * Fills a scratch database with the records that report tests need, and reads some of them back
 * for checking. Single records go through Stored and Change, bulk writes go through
 * InOneTransaction or a record list, and a few operations use SQL whose table and column names
 * come from the item access. Parents are stored before their children, because a child carries the
 * parent's key: connection, then controller, then site information, and input, then header, then
 * samples. The methods that return keys hand them to the caller, who passes them to later calls as
 * the site, input or header. These writes go through the process's shared database access, so that
 * has to be set up first.
 */
#include "testing/uReportDatabase.h"
#include "testing/uDeviceInputLimits.h"

#include "KroShare/uFbClient.h"
#include "KroShare/uIntegerList.h"
#include "KroShare/uKroItemFilter.h"
#include "KroShare/uFbTransaction.h"
#include "KroShare/uKroClock.h"
#include "KroShare/uKroFrameworkClasses.h"
#include "KroShare/uKroItemAccess.h"
#include "KroShare/uKroItemAccessPool.h"
#include "model/events/uCvEvR3302.h"
#include "model/events/uCvEvent.h"
#include "model/inputs/uDeviceInput.h"
#include "model/inputs/uDeviceInputAmbientTemperature.h"
#include "model/inputs/uDeviceInputCurrent.h"
#include "model/inputs/uDeviceInputImpedance.h"
#include "model/inputs/uDeviceInputLithiumModuleVoltage.h"
#include "model/inputs/uDeviceInputMBPostTemp.h"
#include "model/inputs/uDeviceInputMonoblockVoltage.h"
#include "model/inputs/uDeviceInputStringVoltage.h"
#include "model/inputs/uMeasurementBasics.h"
#include "model/jobs/uReportItem.h"
#include "model/measurements/uDeviceInputDataDetail.h"
#include "model/measurements/uDeviceInputDataHeader.h"
#include "model/measurements/uDeviceInputSummary.h"
#include "model/measurements/uDischargeSummaryHeader.h"
#include "model/measurements/uReadingStatusPermanentLog.h"
#include "model/sites/uConnectionInfoSocket.h"
#include "model/sites/uCvR3300.h"
#include "model/sites/uFailureType.h"
#include "model/sites/uSiteInfo.h"
#include "model/sites/uSiteLog.h"
#include "model/topology/uBatteryType.h"
#include "model/uModelClasses.h"
#include "model/uPersistedClasses.h"
#include "testing/uStoredRecord.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <type_traits>

using namespace kroshare;
using namespace model;

namespace {

// Device levels and the R3300 measurement types of the inputs a string has.
constexpr int StringLevel = 2;
constexpr int MonoblockLevel = 3;
constexpr const char *MonoblockVoltageType = "1";
constexpr const char *StringVoltageType = "3";
// The marker is narrowed to float once here, because the limit setters and PutInput take floats.
constexpr auto NoLimit = static_cast<float>(NoMeasurementValue);

// Every limit and warning of the header "not set"; a seed that has limits
// sets them afterwards.
void SetNoLimits(TDeviceInputDataHeader &header)
{
    // The braced list can be deduced only while all the setters share one signature, so a setter
    // with another parameter type can't simply join it. Because this overwrites the limits and
    // warnings listed here, it has to run before a caller sets limits of its own.
    for (auto set : {&TDeviceInputDataHeader::SetHighLimit, &TDeviceInputDataHeader::SetLowLimit,
                     &TDeviceInputDataHeader::SetTestLimit, &TDeviceInputDataHeader::SetLimit1,
                     &TDeviceInputDataHeader::SetLimit2, &TDeviceInputDataHeader::SetHighWarning,
                     &TDeviceInputDataHeader::SetLowWarning})
        (header.*set)(NoLimit);
}

// A stored input of the kind's class with the seed's string, number and
// texts. The device type is the measurement type code by which the
// device-input store picks the class of what it loads.
template <typename TInput>
int StoredInput(int site, const TReportInputSeed &seed, int level, const char *deviceType)
{
    // The level and device type come from the caller and not from the seed, so one input kind
    // can't be stored with the codes of another. AddInput gets the pair from WithInputClass.
    return Stored<TInput>([&](TInput &input) {
        // Clearing runs first, so nothing it resets can overwrite a value set further down.
        ClearDeviceInputLimits(input);
        input.SetR3300ID(site);
        input.SetMBStringNum(seed.StringNumber);
        input.SetMBNum(seed.Monoblock);
        input.SetDeviceLevel(level);
        input.SetDeviceType(deviceType);
        input.SetDeviceName(seed.Name);
        input.SetDeviceDescription(seed.Description);
        // The discarded branch isn't instantiated for the other classes, so they need no threshold
        // setters. For those kinds a DischargeThreshold in the seed has no effect.
        if constexpr (std::is_same_v<TInput, TDeviceInputCurrent>) {
            input.SetDischargeThreshold(seed.DischargeThreshold);
            input.SetChargeThreshold(NoMeasurementValue);
        }
    });
}

// The stored class of an input kind, with the device level and the R3300
// measurement type code of its inputs.
template <typename TInput>
struct TInputClass {
    // The record class travels as the template argument, and the object carries just these two
    // values. A generic lambda taking TInputClass<TInput> can therefore deduce the class while it
    // receives the codes.
    int Level;
    const char *DeviceType;
};

// Answers what `call` answers for the TInputClass of the kind; a kind
// outside the list does nothing and answers the result type's empty value.
template <typename TCall>
auto WithInputClass(TReportInputKind kind, TCall call)
{
    // This turns a runtime kind into a compile-time class. The call is instantiated for each class
    // listed here, so it has to compile for all of them and return the same type each time.
    // LithiumModuleVoltage, for example, calls it with level 3 and device type "68".
    switch (kind) {
    case TReportInputKind::StringVoltage:
        return call(TInputClass<TDeviceInputStringVoltage>{StringLevel, StringVoltageType});
    case TReportInputKind::Current:
        return call(TInputClass<TDeviceInputCurrent>{StringLevel, "4"});
    case TReportInputKind::AmbientTemperature:
        return call(TInputClass<TDeviceInputAmbientTemperature>{StringLevel, "2"});
    case TReportInputKind::MonoblockVoltage:
        return call(TInputClass<TDeviceInputMonoblockVoltage>{MonoblockLevel, MonoblockVoltageType});
    case TReportInputKind::PostTemperature:
        return call(TInputClass<TDeviceInputMBPostTemp>{MonoblockLevel, "7"});
    case TReportInputKind::LithiumModuleVoltage:
        return call(TInputClass<TDeviceInputLithiumModuleVoltage>{MonoblockLevel, "68"});
    case TReportInputKind::Impedance:
        return call(TInputClass<TDeviceInputImpedance>{MonoblockLevel, "5"});
    }
    // Reached for a kind without a case. The expression is valid for a void result too, which
    // SetFloatLimits relies on, while AddInput gets 0 here.
    return std::invoke_result_t<TCall, TInputClass<TDeviceInputStringVoltage>>();
}

// The keys of the class's stored records whose field holds the value.
std::vector<int> KeysWhere(TKroItemAccess &access, TItemClass itemClass, const char *field, int value)
{
    // The field is given by its property name, such as "R3300ID", and is compared for equality.
    // When nothing matches, the answer is an empty vector and the callers' loops do nothing.
    const std::shared_ptr<TKroItemFilter> filter = access.NewFilter();
    filter->AddFieldDescriptor(field, ifEquals, TVariant(value));
    TIntegerList keys;
    access.GetKeyQuery(keys, itemClass, *filter);
    std::vector<int> answer;
    for (int i = 0; i < keys.Count(); ++i)
        answer.push_back(keys.Get(i));
    // The order is whatever the query gave, as no sorting is asked for. StoredHeaders sorts its
    // own result for this reason.
    return answer;
}

// Runs `work` in one transaction of the thread's item access: everything it
// puts is stored, or nothing when it raises.
void InOneTransaction(const std::function<void(TKroItemAccess &)> &work)
{
    // The lock is held for the whole of the work, and the work receives the locked access as its
    // argument. Records meant to belong to the transaction have to be put through that argument.
    TKroItemAccessLock access;
    access->StartTransaction();
    try {
        work(*access);
        // The commit stands inside the try block, so a commit that raises takes the same rollback
        // path as work that raises.
        access->CommitAndEnd();
    } catch (...) {
        access->RollbackAndEnd();
        // The original exception goes on to the caller, so a method that collects keys during the
        // work doesn't return keys of rows that were rolled back.
        throw;
    }
}

// The controller's model, which its events carry.
int MonitorTypeOf(int site)
{
    // The lock lasts just for this function. Callers read the model first and open their own store
    // or transaction afterwards, so the two don't overlap.
    TKroItemAccessLock access;
    // The site has to be the key of a stored controller, since the result is dereferenced at once.
    return access->Get<TCvR3300>(site)->GetMonitorType();
}

// One event time goes into the event, local and monitor times, and AddEventAt overwrites the last
// two afterwards. The monitor type is a parameter, so a bulk caller can look it up once for all
// its events. The record is left in its update: AddEvents, which creates records by hand, has to
// call EndUpdate itself.
void FillEvent(TCvEvent &record, int site, int monitorType, const TReportEventSeed &event)
{
    record.SetR3300ID(site);
    record.SetEventTime(event.EventTime);
    record.SetLocalTime(event.EventTime);
    record.SetMonitorTime(event.EventTime);
    record.SetEventTypeID(event.EventTypeID);
    record.SetSeverity(event.Severity);
    record.SetStringNumber(event.StringNumber);
    record.SetMonoblockNumber(event.MonoblockNumber);
    record.SetVeltoAlarmTypeId(event.VeltoAlarmTypeId);
    record.SetEventSource(event.EventSource);
    record.SetEventGroup(event.EventGroup);
    record.SetValue(event.Value);
    record.SetMonitorType(monitorType);
}

// Shared by the single and the list path, so both store the same fields. It doesn't end the
// record's update, which AddSiteLogs does after each call.
void FillSiteLog(TSiteLog &log, int site, const TReportSiteLogSeed &entry)
{
    log.SetR3300ID(site);
    log.SetTimestamp(entry.Timestamp);
    log.SetLogType(entry.LogType);
    log.SetComment(entry.Comment);
    log.SetStringNumber(entry.StringNumber);
    log.SetMonoblockNumber(entry.MonoblockNumber);
    log.SetFailureTypeId(entry.FailureTypeId);
    log.SetBatteryTypeId(entry.BatteryTypeId);
    log.SetBatchCode(entry.BatchCode);
    log.SetWarranty(entry.Warranty);
}

} // namespace

// Creates a server database of its own. The callback runs inside the TStoredClassesDatabase
// constructor, after the scratch database exists and before database access is initialised with
// the class list, so the classes are registered by the time the schema is built.
TReportDatabase::TReportDatabase()
{
    FOwned.emplace(TScratchDatabase::TKind::Server, PersistedClasses(), [] {
        RegisterFrameworkClasses();
        RegisterModelClasses();
    });
    // This points into the object held by FOwned, so it's valid only as long as FOwned keeps that
    // same object.
    FDatabase = &FOwned->Database();
}

// Registers no classes and initialises no access; it just remembers the address. The borrowed
// database has to outlive this object, and the process's access has to point at it already,
// because the methods here write through TKroItemAccessLock.
TReportDatabase::TReportDatabase(const TScratchDatabase &borrowed) : FDatabase(&borrowed) {}

// Stores three linked records and returns the controller's key, which the other methods expect as
// their site. The connection comes first because the controller holds its key, and the site
// information comes last because it holds the controller's.
int TReportDatabase::AddR3300Site(const std::string &name, int monitorType, const std::string &description)
{
    const int link = Stored<TConnectionInfoSocket>([&](TConnectionInfoSocket &info) {
        info.SetHost("127.0.0.1");
        info.SetPort(502);
        info.SetEnabled(true);
        info.SetMonitorType(monitorType);
        info.SetTimeOut(3000);
    });
    const int site = Stored<TCvR3300>([&](TCvR3300 &controller) {
        controller.SetSiteName(name);
        controller.SetConnectionInfoID(link);
        controller.SetConnectionEnabled(true);
        controller.SetModBusAddress(1);
        controller.SetMonitorType(monitorType);
    });
    Stored<TSiteInfo>([&](TSiteInfo &info) {
        info.SetR3300ID(site);
        // An empty description is replaced by one made from the name, so "North" gives "North
        // battery room". An empty description therefore can't be stored through this method.
        info.SetDescription(description.empty() ? name + " battery room" : description);
    });
    return site;
}

// The result has one entry per seed, in the same order. Each entry holds the key of the string's
// voltage input and the keys of its monoblock inputs.
std::vector<TReportStringInputs> TReportDatabase::AddStrings(int site, const std::vector<TReportStringSeed> &strings)
{
    std::vector<TReportStringInputs> keys;
    for (const TReportStringSeed &string : strings) {
        // The reference points into the vector and holds only until the next emplace_back, which
        // is why it is taken anew in each round.
        TReportStringInputs &added = keys.emplace_back();
        added.StringInput = Stored<TDeviceInputStringVoltage>([&](TDeviceInputStringVoltage &input) {
            ClearDeviceInputLimits(input);
            input.SetR3300ID(site);
            input.SetMBStringNum(string.Number);
            input.SetDeviceLevel(StringLevel);
            input.SetDeviceType(StringVoltageType);
            input.SetDeviceName(string.Name);
        });
        // Blocks count from 1 and their keys are appended in order, so the key of block 3 is at
        // BlockInputs[2]. With a count of 0 the list stays empty.
        for (int block = 1; block <= string.Monoblocks; ++block)
            added.BlockInputs.push_back(Stored<TDeviceInputMonoblockVoltage>([&](TDeviceInputMonoblockVoltage &input) {
                ClearDeviceInputLimits(input);
                input.SetR3300ID(site);
                input.SetMBStringNum(string.Number);
                input.SetMBNum(block);
                input.SetDeviceLevel(MonoblockLevel);
                input.SetDeviceType(MonoblockVoltageType);
            }));
    }
    return keys;
}

// The header is stored without limits, and then the samples are stored one by one under its key.
// For long recordings, AddSamples and AddDataHeaders put everything in one transaction instead.
int TReportDatabase::AddDataHeader(int input, TDateTime start, const std::string &mode,
                                   const std::vector<TReportSample> &samples)
{
    const int header = Stored<TDeviceInputDataHeader>([&](TDeviceInputDataHeader &record) {
        record.SetDeviceInputID(input);
        record.SetStartDate(start);
        record.SetMode(mode);
        SetNoLimits(record);
    });
    for (const TReportSample &sample : samples)
        Stored<TDeviceInputDataDetail>([&](TDeviceInputDataDetail &record) {
            record.SetDeviceInputDataHeaderID(header);
            record.SetRecordedTime(sample.RecordedTime);
            record.SetValue(sample.Value);
        });
    return header;
}

int TReportDatabase::AddDataHeader(int input, TDateTime start, const std::string &mode,
                                   const std::vector<TReportSample> &samples, const TReportHeaderLimits &limits)
{
    const int header = AddDataHeader(input, start, mode, samples);
    // The header already exists with every limit marked as not set, and this second step replaces
    // four of them. The test limit, Limit1 and Limit2 keep the marker.
    Change<TDeviceInputDataHeader>(header, [&](TDeviceInputDataHeader &record) {
        record.SetLowLimit(limits.LowLimit);
        record.SetHighLimit(limits.HighLimit);
        record.SetLowWarning(limits.LowWarning);
        record.SetHighWarning(limits.HighWarning);
    });
    return header;
}

// Adds samples to a header that is already stored. A failure on any sample undoes the whole batch
// but leaves the header as it was.
void TReportDatabase::AddSamples(int header, const std::vector<TReportSample> &samples)
{
    InOneTransaction([&](TKroItemAccess &access) {
        for (const TReportSample &sample : samples) {
            auto record = TDeviceInputDataDetail::Create();
            record->SetDeviceInputDataHeaderID(header);
            record->SetRecordedTime(sample.RecordedTime);
            record->SetValue(sample.Value);
            // Records created by hand follow one order in the bulk methods: set the fields, end
            // the update, then put the record.
            record->EndUpdate();
            access.PutInstance(*record);
        }
    });
}

// Stores the headers and their samples together, so one failing sample removes the whole set. The
// keys come back in the order of the recordings, which lets a caller match them by index.
std::vector<int> TReportDatabase::AddDataHeaders(const std::vector<TReportRecordingSeed> &recordings)
{
    std::vector<int> keys;
    InOneTransaction([&](TKroItemAccess &access) {
        for (const TReportRecordingSeed &recording : recordings) {
            auto header = TDeviceInputDataHeader::Create();
            header->SetDeviceInputID(recording.Input);
            header->SetStartDate(recording.Start);
            header->SetMode(recording.Mode);
            // All limits are marked first and the four from the seed follow. In the reverse order
            // the marker would wipe the seed's limits.
            SetNoLimits(*header);
            header->SetLowLimit(recording.Limits.LowLimit);
            header->SetHighLimit(recording.Limits.HighLimit);
            header->SetLowWarning(recording.Limits.LowWarning);
            header->SetHighWarning(recording.Limits.HighWarning);
            header->EndUpdate();
            access.PutInstance(*header);
            // The key is read after the put, because storing gives a new record its key. The
            // samples below need it to refer to their header.
            keys.push_back(header->GetPrimaryKey());
            for (const TReportSample &sample : recording.Samples) {
                auto record = TDeviceInputDataDetail::Create();
                record->SetDeviceInputDataHeaderID(header->GetPrimaryKey());
                record->SetRecordedTime(sample.RecordedTime);
                record->SetValue(sample.Value);
                record->EndUpdate();
                access.PutInstance(*record);
            }
        }
    });
    return keys;
}

int TReportDatabase::AddLithiumSite(const std::string &name)
{
    const int site = AddR3300Site(name, 2);
    // AddR3300Site takes no sub type, so the controller is stored with monitor type 2 first and
    // changed in a second step.
    Change<TCvR3300>(site, [](TCvR3300 &controller) { controller.SetMonitorSubType(1); });
    return site;
}

// The lambda's template parameter is deduced from the object WithInputClass passes, so the record
// is created in the class that belongs to the kind. A kind without a case stores nothing and
// returns 0.
int TReportDatabase::AddInput(int site, const TReportInputSeed &input)
{
    return WithInputClass(input.Kind, [&]<typename TInput>(TInputClass<TInput> stored) {
        return StoredInput<TInput>(site, input, stored.Level, stored.DeviceType);
    });
}

std::vector<TReportDischargeStringInputs>
TReportDatabase::AddDischargeStrings(int site, const std::vector<TReportDischargeStringSeed> &strings)
{
    std::vector<TReportDischargeStringInputs> keys;
    for (const TReportDischargeStringSeed &string : strings) {
        // AddStrings is called with a single string, so its result has exactly one entry. That
        // entry is copied because the returned vector is gone at the end of the statement, and a
        // reference into it would dangle.
        const TReportStringInputs voltages = AddStrings(site, {{string.Number, string.Name, string.Monoblocks}})[0];
        TReportDischargeStringInputs &added = keys.emplace_back();
        added.StringInput = voltages.StringInput;
        added.BlockInputs = voltages.BlockInputs;
        added.CurrentInput = AddInput(site, {.Kind = TReportInputKind::Current, .StringNumber = string.Number,
                                             .Name = string.Name + " Current",
                                             .DischargeThreshold = string.DischargeThreshold});
        // Without this flag, AmbientInput keeps the value it has in a new entry, and no input is
        // stored.
        if (string.AmbientTemperature)
            added.AmbientInput = AddInput(site, {.Kind = TReportInputKind::AmbientTemperature,
                                                 .StringNumber = string.Number, .Name = string.Name + " Ambient"});
        // The optional lists run parallel to BlockInputs: with 4 monoblocks,
        // PostTemperatureInputs[2] and BlockInputs[2] both belong to block 3. A list whose flag is
        // off stays empty, so check that before indexing it.
        for (int block = 1; block <= string.Monoblocks; ++block) {
            if (string.PostTemperatures)
                added.PostTemperatureInputs.push_back(AddInput(
                        site, {.Kind = TReportInputKind::PostTemperature, .StringNumber = string.Number,
                               .Monoblock = block}));
            if (string.LithiumModules)
                added.ModuleInputs.push_back(AddInput(
                        site, {.Kind = TReportInputKind::LithiumModuleVoltage, .StringNumber = string.Number,
                               .Monoblock = block}));
        }
    }
    return keys;
}

void TReportDatabase::SetNextSampleKey(std::int64_t key)
{
    // The generator the bulk write of samples draws its keys from.
    TFbAttachment attachment = TFbAttachment::Attach(Database().Params());
    // This runs on a connection of its own, apart from the item access and any transaction open
    // there.
    TFbTransaction transaction(attachment);
    // A generator is advanced before its value is handed out, so it's set one below the wanted
    // key. For key 5000 it is set to 4999, and the next draw with a step of one gives 5000.
    transaction.ExecuteImmediate("SET GENERATOR GEN_C_9 TO " + std::to_string(key - 1));
    transaction.Commit();
}

int TReportDatabase::AddSummary(int input, TDateTime time, float min, float max, float average)
{
    return Stored<TDeviceInputSummary>([&](TDeviceInputSummary &record) {
        record.SetDeviceInputID(input);
        record.SetInputTime(time);
        record.SetMin(min);
        record.SetMax(max);
        record.SetAverage(average);
        // A summary made here has no instantaneous reading, so the field gets the same marker as
        // an unset limit. A 0 would look like a measured value.
        record.SetInstantaneous(NoLimit);
    });
}

// The monitor type isn't part of the seed. It's read from the stored controller, so the site has
// to exist before its events are added.
int TReportDatabase::AddEvent(int site, const TReportEventSeed &event)
{
    const int monitorType = MonitorTypeOf(site);
    return Stored<TCvEvent>([&](TCvEvent &record) { FillEvent(record, site, monitorType, event); });
}

int TReportDatabase::AddEventAt(int site, const TReportEventSeed &event, TDateTime localTime, TDateTime monitorTime)
{
    const int monitorType = MonitorTypeOf(site);
    return Stored<TCvEvent>([&](TCvEvent &record) {
        // The common fill sets the local and monitor times to the event time, so the two setters
        // below have to follow it. The event time itself stays as the seed gives it.
        FillEvent(record, site, monitorType, event);
        record.SetLocalTime(localTime);
        record.SetMonitorTime(monitorTime);
    });
}

int TReportDatabase::AddR3302Event(int site, const TReportEventSeed &event, int alarmDefinitionId)
{
    const int monitorType = MonitorTypeOf(site);
    // The record is stored in the more specific class, and the common fill still applies because
    // that class can be passed as a TCvEvent.
    return Stored<TCvEvR3302>([&](TCvEvR3302 &record) {
        FillEvent(record, site, monitorType, event);
        record.SetAlarmDefinitionId(alarmDefinitionId);
    });
}

void TReportDatabase::AddEvents(int site, const std::vector<TReportEventSeed> &events)
{
    // Read once for the whole list, before the transaction takes its own lock. It's read even when
    // the list is empty, so the site has to exist in that case too.
    const int monitorType = MonitorTypeOf(site);
    InOneTransaction([&](TKroItemAccess &access) {
        for (const TReportEventSeed &event : events) {
            auto record = TCvEvent::Create();
            FillEvent(*record, site, monitorType, event);
            record->EndUpdate();
            access.PutInstance(*record);
        }
    });
}

int TReportDatabase::AddSiteLog(int site, const TReportSiteLogSeed &entry)
{
    return Stored<TSiteLog>([&](TSiteLog &log) { FillSiteLog(log, site, entry); });
}

// Builds all entries in memory and writes them with one PutInstances call, so no lock is held
// while they're filled. It returns no keys; use AddSiteLog when a test needs the key, for instance
// for SetSiteLogUps.
void TReportDatabase::AddSiteLogs(int site, const std::vector<TReportSiteLogSeed> &entries)
{
    TSiteLogs logs;
    for (const TReportSiteLogSeed &entry : entries) {
        TSiteLog &log = *logs.Add();
        FillSiteLog(log, site, entry);
        log.EndUpdate();
    }
    TKroItemAccessLock access;
    access->PutInstances(logs);
}

int TReportDatabase::AddFailureType(const std::string &name, const std::string &description, int logType)
{
    return Stored<TFailureType>([&](TFailureType &type) {
        type.SetFailureName(name);
        type.SetFailureDescription(description);
        type.SetLogType(logType);
    });
}

int TReportDatabase::AddBatteryType(const std::string &manufacturer, const std::string &model, double capacity,
                                    const std::string &capacityTable, const std::string &cyclesTable)
{
    return Stored<TBatteryType>([&](TBatteryType &type) {
        type.SetManufacturer(manufacturer);
        type.SetModel(model);
        type.SetCapStd(capacity);
        type.SetCapacityTable(capacityTable);
        type.SetLifetimeCyclesTable(cyclesTable);
    });
}

// Loads the information records of all sites and picks the matching ones in memory. Each match is
// changed, and a site without such a record is passed over without an error.
void TReportDatabase::SetSiteBatteryType(int site, int batteryType)
{
    TKroItemAccessLock access;
    TSiteInfoes infos;
    access->GetInstances(infos);
    for (TSiteInfo *info : infos.Records())
        if (info->GetR3300ID() == site) {
            {
                // The inner block ends the update before the record is put. Without it, the
                // bracket would still be open during PutInstance.
                TItemUpdate bracket(*info);
                info->SetBatteryTypeID(batteryType);
            }
            access->PutInstance(*info);
        }
}

// Replaces the whole set of fields below, not just those a test filled in. A field left at its
// default in the seed overwrites the stored value, including the description that AddR3300Site
// wrote.
void TReportDatabase::SetSiteInformation(int site, const TReportSiteInfoSeed &seed)
{
    TKroItemAccessLock access;
    TSiteInfoes infos;
    access->GetInstances(infos);
    for (TSiteInfo *info : infos.Records())
        if (info->GetR3300ID() == site) {
            {
                TItemUpdate bracket(*info);
                info->SetDescription(seed.Description);
                info->SetUserDefined1(seed.UserDefined1);
                info->SetUserDefined2(seed.UserDefined2);
                info->SetUserDefined3(seed.UserDefined3);
                info->SetUserDefined4(seed.UserDefined4);
                info->SetUserDefined5(seed.UserDefined5);
                info->SetUserDefined6(seed.UserDefined6);
                info->SetLongitude(seed.Longitude);
                info->SetLastBatteryReplacement(seed.LastBatteryReplacement);
                info->SetSecondLastBatteryReplacement(seed.SecondLastBatteryReplacement);
                info->SetBatteryAge(seed.BatteryAge);
                info->SetBatteryWarrantyPeriod(seed.BatteryWarrantyPeriod);
                info->SetBatteryAvgTemp(seed.BatteryAvgTemp);
            }
            access->PutInstance(*info);
        }
}

// Deletes the stored information records of the site and leaves the controller and its connection
// in place. A later SetSiteBatteryType or SetSiteInformation for this site then finds nothing to
// change.
void TReportDatabase::RemoveSiteInformation(int site)
{
    TKroItemAccessLock access;
    TSiteInfoes infos;
    access->GetInstances(infos);
    for (TSiteInfo *info : infos.Records())
        if (info->GetR3300ID() == site)
            access->DestroyInstance(*info);
}

void TReportDatabase::SetR3300Deleted(int site, bool deleted)
{
    // This sets a flag on the controller; the row and everything that refers to it remain stored.
    Change<TCvR3300>(site, [&](TCvR3300 &controller) { controller.SetDeleted(deleted); });
}

void TReportDatabase::SetSiteLogUps(int siteLog, const std::string &manufacturer, const std::string &model)
{
    Change<TSiteLog>(siteLog, [&](TSiteLog &log) {
        log.SetUpsManufacturer(manufacturer);
        log.SetUpsModel(model);
    });
}

void TReportDatabase::SetBatteryTypeRatings(int batteryType, const TReportBatteryRatings &ratings)
{
    Change<TBatteryType>(batteryType, [&](TBatteryType &type) {
        type.SetIstd(ratings.Istd);
        type.SetVm(ratings.Vm);
        type.SetTcompn(ratings.Tcompn);
        type.SetTempStd(ratings.TempStd);
        type.SetK1(ratings.K1);
        type.SetK2(ratings.K2);
    });
}

int TReportDatabase::AddReportItem(int type, int state, const std::string &parameters, int site)
{
    return Stored<TReportItem>([&](TReportItem &item) {
        item.SetUsername("TESTER");
        item.SetReportType(type);
        item.SetState(state);
        item.SetParameters(parameters);
        item.SetR3300ID(site);
        // The request time is the moment of the call, so tests can't expect a fixed value in this
        // field.
        item.SetRequestTime(Now());
    });
}

// ---- string history summaries ----

void TReportDatabase::AddSummaries(const std::vector<TReportSummarySeed> &summaries)
{
    // The bulk counterpart of AddSummary: the summaries may belong to different inputs, and they
    // are stored together or not at all. Their keys aren't returned.
    InOneTransaction([&](TKroItemAccess &access) {
        for (const TReportSummarySeed &seed : summaries) {
            auto record = TDeviceInputSummary::Create();
            record->SetDeviceInputID(seed.Input);
            record->SetInputTime(seed.Time);
            record->SetMin(seed.Min);
            record->SetMax(seed.Max);
            record->SetAverage(seed.Average);
            record->SetInstantaneous(NoLimit);
            record->EndUpdate();
            access.PutInstance(*record);
        }
    });
}

// Creates one impedance input for each block from 1 to the given count, so the key of block n is
// at index n - 1.
std::vector<int> TReportDatabase::AddOhmicInputs(int site, int stringNumber, int monoblocks, float baseline)
{
    std::vector<int> keys;
    for (int block = 1; block <= monoblocks; ++block) {
        keys.push_back(AddInput(site, {.Kind = TReportInputKind::Impedance, .StringNumber = stringNumber,
                                       .Monoblock = block}));
        // AddInput has no baseline to set, so each input is stored first and then changed.
        SetOhmicBaseline(keys.back(), baseline);
    }
    return keys;
}

void TReportDatabase::SetOhmicBaseline(int input, float baseline)
{
    // The key has to belong to an impedance input, since the record is changed as that class.
    Change<TDeviceInputImpedance>(input, [&](TDeviceInputImpedance &record) { record.SetBaseline(baseline); });
}

void TReportDatabase::SetFloatLimits(TReportInputKind kind, int input, float low, float high)
{
    // Only the type of the argument matters here, so it has no name. The kind has to be the one
    // the input was stored with, because it decides the class the record is changed as. A kind
    // without a case changes nothing.
    WithInputClass(kind, [&]<typename TInput>(TInputClass<TInput>) {
        Change<TInput>(input, [&](TInput &record) {
            record.SetFloatLimitLow(low);
            record.SetFloatLimitHigh(high);
        });
    });
}

void TReportDatabase::SetChargingRegime(int site, int regime)
{
    Change<TCvR3300>(site, [&](TCvR3300 &controller) { controller.SetChargingRegime(regime); });
}

// ---- string history discharges and logs ----

int TReportDatabase::AddDischargeSummaryHeader(int input, TDateTime start, int version,
                                               const std::vector<TReportSample> &samples)
{
    // Unlike AddEvaluatedDischargeHeader, this leaves the start time, end time and total Ah unset.
    // The version is the caller's choice, so a test can store a header with a version other than
    // DischargeEvaluationVersion.
    const int header = Stored<TDischargeSummaryHeader>([&](TDischargeSummaryHeader &record) {
        record.SetDeviceInputID(input);
        record.SetStartDate(start);
        record.SetMode("D");
        SetNoLimits(record);
        record.SetVersion(version);
    });
    for (const TReportSample &sample : samples)
        Stored<TDeviceInputDataDetail>([&](TDeviceInputDataDetail &record) {
            record.SetDeviceInputDataHeaderID(header);
            record.SetRecordedTime(sample.RecordedTime);
            record.SetValue(sample.Value);
        });
    return header;
}

void TReportDatabase::AddSampleWithKey(int header, std::int64_t key, const TReportSample &sample)
{
    // A sample's 64-bit key is kept in two fields, with the upper part in PKEY2. Both are set
    // before the put, so the sample is stored under the caller's key. StoredHeaders counts samples
    // with an upper part above 0 separately.
    const TSampleKey halves = SplitSampleKey(key);
    auto record = TDeviceInputDataDetail::Create();
    record->SetDeviceInputDataDetailID(halves.Key);
    record->SetPKEY2(halves.Key2);
    record->SetDeviceInputDataHeaderID(header);
    record->SetRecordedTime(sample.RecordedTime);
    record->SetValue(sample.Value);
    record->EndUpdate();
    TKroItemAccessLock access;
    access->PutInstance(*record);
}

void TReportDatabase::SetConnectionStrings(int site)
{
    TKroItemAccessLock access;
    // Covers all inputs of the site, whatever their class. Inputs made by AddStrings or AddInput
    // have no connection string set until this runs, while those from AddHistoryStrings get theirs
    // at creation.
    for (const int key : KeysWhere(*access, &TDeviceInput::StaticClass(), "R3300ID", site)) {
        const std::unique_ptr<TItem> record = access->GetInstance(&TDeviceInput::StaticClass(), key);
        // The cast relies on the record having been requested as a TDeviceInput, so what is loaded
        // is that class or one derived from it.
        auto &input = static_cast<TDeviceInput &>(*record);
        input.SetConnectionString(EncodeMBConnString(input.GetMBStringNum(), input.GetMBNum()));
        access->PutInstance(input);
    }
}

// Finds the site's records with a key query instead of loading the information of all sites.
// Without a match, nothing is written.
void TReportDatabase::SetSiteInstallationDate(int site, TDateTime date)
{
    TKroItemAccessLock access;
    for (const int key : KeysWhere(*access, &TSiteInfo::StaticClass(), "R3300ID", site)) {
        const std::unique_ptr<TSiteInfo> info = access->Get<TSiteInfo>(key);
        info->SetDateOfInstallation(date);
        access->PutInstance(*info);
    }
}

std::vector<TReportStoredHeader> TReportDatabase::StoredHeaders(int input) const
{
    TKroItemAccessLock access;
    // Table and column names are asked from the item access, so the SQL below follows the mapping
    // of the classes and doesn't repeat it.
    const std::string samples = access->ClassNameToTable(&TDeviceInputDataDetail::StaticClass());
    const std::string headerColumn =
        access->PropertyNameToField(&TDeviceInputDataDetail::StaticClass(), "DeviceInputDataHeaderID");
    const std::string upperColumn = access->PropertyNameToField(&TDeviceInputDataDetail::StaticClass(), "PKEY2");
    std::vector<TReportStoredHeader> headers;
    // The query asks for the base class, and the cast further down picks out discharge summaries
    // among the results. Plain headers and summaries of an input therefore end up in one list.
    for (const int key : KeysWhere(*access, &TDeviceInputDataHeader::StaticClass(), "DeviceInputID", input)) {
        const std::unique_ptr<TDeviceInputDataHeader> header = access->Get<TDeviceInputDataHeader>(key);
        TReportStoredHeader &stored = headers.emplace_back();
        stored.Key = header->GetPrimaryKey();
        stored.ClassName = header->ClassName();
        stored.Mode = header->GetMode();
        stored.StartDate = header->GetStartDate();
        // Version, start time and end time exist only on the derived class. For a plain header
        // they keep the values of a new entry, so use ClassName to tell the two apart.
        if (const auto *summary = dynamic_cast<const TDischargeSummaryHeader *>(header.get())) {
            stored.Version = summary->GetVersion();
            stored.StartTime = summary->GetStartTime();
            stored.EndTime = summary->GetEndTime();
        }
        const std::string where = " FROM " + samples + " WHERE " + headerColumn + " = :HEADER";
        // The database counts the samples, so a long recording isn't loaded. The second count
        // narrows the same condition: of three samples, one with an upper key part of 1, Samples
        // is 3 and SamplesAbove32Bits is 1.
        stored.Samples = static_cast<int>(
            access->ExecSQLAggregate("SELECT COUNT(*)" + where, {{"HEADER", stored.Key}}).AsInteger());
        stored.SamplesAbove32Bits = static_cast<int>(
            access->ExecSQLAggregate("SELECT COUNT(*)" + where + " AND " + upperColumn + " > 0", {{"HEADER", stored.Key}})
                .AsInteger());
    }
    // Sorting by key gives tests a fixed order, whatever order the key query returned.
    std::ranges::sort(headers, {}, &TReportStoredHeader::Key);
    return headers;
}

TReportItemOutcome TReportDatabase::ReadReportItem(int key) const
{
    TKroItemAccessLock access;
    const std::unique_ptr<TReportItem> item = access->Get<TReportItem>(key);
    // The values are matched by position, so their order has to follow the members of
    // TReportItemOutcome.
    return {item->GetState(), item->GetFilename(), item->GetReason(), item->GetProcessingTime()};
}

// ---- string history benchmark ----

namespace {

// An input of the kind's class put in the caller's transaction, with the
// string, number, their connection text and float limits; answers its key.
template <typename TInput, typename TFill>
int PutInput(TKroItemAccess &access, int site, int string, int block, const char *deviceType, float low, float high,
             TFill fill)
{
    // Does in one put what AddInput followed by SetConnectionStrings and SetFloatLimits would do
    // in several writes, and leaves the transaction to the caller.
    auto input = TInput::Create();
    ClearDeviceInputLimits(*input);
    input->SetR3300ID(site);
    input->SetMBStringNum(string);
    input->SetMBNum(block);
    // Block 0 stands for an input of the whole string and gives level 2; any other block number
    // gives level 3.
    input->SetDeviceLevel(block == 0 ? StringLevel : MonoblockLevel);
    input->SetDeviceType(deviceType);
    input->SetConnectionString(EncodeMBConnString(string, block));
    input->SetFloatLimitLow(low);
    input->SetFloatLimitHigh(high);
    // The caller's step runs after the common fields, so it can add to them or replace them, and
    // before EndUpdate, so its changes belong to the same update.
    fill(*input);
    input->EndUpdate();
    access.PutInstance(*input);
    return input->GetPrimaryKey();
}

} // namespace

std::vector<TReportHistoryStringInputs>
TReportDatabase::AddHistoryStrings(int site, const std::vector<TReportHistoryStringSeed> &strings)
{
    std::vector<TReportHistoryStringInputs> keys;
    // A generic lambda that does nothing, for inputs that need no fields beyond the common ones.
    // It accepts any input class.
    const auto none = [](auto &) {};
    for (const TReportHistoryStringSeed &string : strings) {
        TReportHistoryStringInputs added;
        // Each string has a transaction of its own. If the third string fails, the first two
        // remain stored, but the exception means their keys aren't returned.
        InOneTransaction([&](TKroItemAccess &access) {
            const int n = string.Number;
            const std::string name = "String " + std::to_string(n);
            added.StringInput = PutInput<TDeviceInputStringVoltage>(
                    access, site, n, 0, StringVoltageType, NoLimit, NoLimit,
                    [&](TDeviceInputStringVoltage &input) { input.SetDeviceName(name); });
            added.CurrentInput = PutInput<TDeviceInputCurrent>(access, site, n, 0, "4", -100.0F, 100.0F,
                                                               [&](TDeviceInputCurrent &input) {
                                                                   input.SetDeviceName(name + " Current");
                                                                   input.SetDischargeThreshold(-5.0);
                                                                   input.SetChargeThreshold(NoMeasurementValue);
                                                               });
            added.AmbientInput = PutInput<TDeviceInputAmbientTemperature>(
                    access, site, n, 0, "2", 10.0F, 35.0F,
                    [&](TDeviceInputAmbientTemperature &input) { input.SetDeviceName(name + " Ambient"); });
            for (int block = 1; block <= string.Monoblocks; ++block) {
                added.BlockInputs.push_back(PutInput<TDeviceInputMonoblockVoltage>(
                        access, site, n, block, MonoblockVoltageType, string.VoltageLow, string.VoltageHigh, none));
                // The upper limit is one and a half times the baseline, so a baseline of 4.0 gives
                // a limit of 6.0. The lower limit is marked as not set.
                added.OhmicInputs.push_back(PutInput<TDeviceInputImpedance>(
                        access, site, n, block, "5", NoLimit, string.OhmicBaseline * 1.5F,
                        [&](TDeviceInputImpedance &input) { input.SetBaseline(string.OhmicBaseline); }));
                added.PostTemperatureInputs.push_back(PutInput<TDeviceInputMBPostTemp>(
                        access, site, n, block, "7", NoLimit, string.PostTemperatureHigh, none));
            }
        });
        // The entry is complete and its transaction committed before it is moved into the result.
        keys.push_back(std::move(added));
    }
    return keys;
}

// ---- dashboard log report ----

void TReportDatabase::AddReadingStatusPermanentLogs(int site, const std::vector<TReportPermanentLogSeed> &logs)
{
    TReadingStatusPermanentLogs list;
    for (const TReportPermanentLogSeed &seed : logs) {
        TReadingStatusPermanentLog &log = *list.Add();
        log.SetR3300ID(site);
        log.SetStringNumber(seed.StringNumber);
        log.SetMBNumber(seed.MBNumber);
        log.SetReadingType(seed.ReadingType);
        log.SetReadingValue(seed.ReadingValue);
        log.SetLowLimit(seed.LowLimit);
        log.SetHighLimit(seed.HighLimit);
        log.SetLogDate(seed.LogDate);
        log.SetStringState(seed.StringState);
        log.EndUpdate();
    }
    // The lock is taken after the list is built, so it covers just the write.
    TKroItemAccessLock access;
    access->PutInstances(list);
}

// ---- single monoblock report ----

void TReportDatabase::SetStoredDeviceType(int input, const std::string &deviceType)
{
    // Writes the one column directly, without loading the record, so a code that doesn't fit the
    // input's class can be stored. The code decides which class the next load picks. Names are
    // joined into the text because SQL can't bind them, while the two values are bound.
    InOneTransaction([&](TKroItemAccess &access) {
        const std::string table = access.ClassNameToTable(&TDeviceInput::StaticClass());
        const std::string type = access.PropertyNameToField(&TDeviceInput::StaticClass(), "DeviceType");
        const std::string key = access.PropertyNameToField(&TDeviceInput::StaticClass(), "DeviceInputID");
        access.ExecSQLUpdate("UPDATE " + table + " SET " + type + " = :TYPE WHERE " + key + " = :KEY",
                             {{"TYPE", deviceType}, {"KEY", input}});
    });
}

// ---- discharge summary report ----

int TReportDatabase::AddEvaluatedDischargeHeader(int input, TDateTime start, int seconds, float totalAh)
{
    return Stored<TDischargeSummaryHeader>([&](TDischargeSummaryHeader &record) {
        record.SetDeviceInputID(input);
        record.SetStartDate(start);
        record.SetMode("D");
        SetNoLimits(record);
        record.SetStartTime(start);
        // TDateTime counts in days, so seconds are divided by 86400: 5400 seconds add 0.0625 of a
        // day. The divisor has to be a floating-point number, as integer division would give 0 for
        // anything shorter than a day.
        record.SetEndTime(TDateTime(start.Value + seconds / 86400.0));
        record.SetTotalAh(totalAh);
        // Marks the header with the current evaluation version, whereas AddDischargeSummaryHeader
        // takes the version from its caller.
        record.SetVersion(DischargeEvaluationVersion);
    });
}

// ---- discharge summary benchmark ----

std::vector<int> TReportDatabase::AddBareDataHeaders(const std::vector<TReportRecordingSeed> &recordings)
{
    // Uses only the input, start and mode of each recording; its samples and limits are ignored.
    // AddSamples can add samples later through the returned keys, which are in the order of the
    // recordings.
    std::vector<int> keys;
    keys.reserve(recordings.size());
    InOneTransaction([&](TKroItemAccess &access) {
        for (const TReportRecordingSeed &recording : recordings) {
            auto header = TDeviceInputDataHeader::Create();
            header->SetDeviceInputID(recording.Input);
            header->SetStartDate(recording.Start);
            header->SetMode(recording.Mode);
            SetNoLimits(*header);
            header->EndUpdate();
            access.PutInstance(*header);
            keys.push_back(header->GetPrimaryKey());
        }
    });
    return keys;
}

void TReportDatabase::RemoveDataHeaders(const std::vector<int> &inputs)
{
    // An empty list would produce "IN ()", which isn't valid SQL, so there is nothing to run.
    if (inputs.empty())
        return;
    // Becomes the text of the IN conditions, so inputs 3 and 8 give "3, 8".
    std::string list;
    for (const int input : inputs)
        list += (list.empty() ? "" : ", ") + std::to_string(input);
    InOneTransaction([&](TKroItemAccess &access) {
        const TItemClass header = &TDeviceInputDataHeader::StaticClass();
        const TItemClass summary = &TDischargeSummaryHeader::StaticClass();
        const TItemClass sample = &TDeviceInputDataDetail::StaticClass();
        const std::string headers = access.ClassNameToTable(header);
        const std::string headerKey = access.PropertyNameToField(header, "DeviceInputDataHeaderID");
        // Selects the header keys of the given inputs and is reused as a subquery by the deletes
        // of dependent rows. It works only while the header rows still exist.
        const std::string ofInputs = "SELECT " + headerKey + " FROM " + headers + " WHERE " +
                                     access.PropertyNameToField(header, "DeviceInputID") + " IN (" + list + ")";
        // Samples go first, because they're found through their headers. If the headers were
        // deleted first, the subquery would be empty and the samples would stay behind.
        access.ExecSQLUpdate("DELETE FROM " + access.ClassNameToTable(sample) + " WHERE " +
                             access.PropertyNameToField(sample, "DeviceInputDataHeaderID") + " IN (" + ofInputs + ")");
        // A summary header's own columns may be kept in a table of their own.
        if (access.ClassNameToTable(summary) != headers)
            access.ExecSQLUpdate("DELETE FROM " + access.ClassNameToTable(summary) + " WHERE " +
                                 access.PropertyNameToField(summary, "DeviceInputDataHeaderID") + " IN (" + ofInputs +
                                 ")");
        // The headers go last, once nothing else needs them for its lookup. The inputs themselves
        // stay stored, and since all deletes share one transaction, a failure restores the samples
        // as well.
        access.ExecSQLUpdate("DELETE FROM " + headers + " WHERE " +
                             access.PropertyNameToField(header, "DeviceInputID") + " IN (" + list + ")");
    });
}
