#pragma once

#include "KroShare/uItemClass.h"
#include "KroShare/uKroDateTime.h"
#include "client/foundation/uVeltoClientTimer.h"
#include "model/inputs/uDeviceInput.h"
#include "model/measurements/uDeviceInputDataDetail.h"
#include "model/measurements/uDeviceInputDataHeader.h"
#include "model/measurements/uDeviceInputSummary.h"

#include <QColor>

#include <cstdint>
#include <memory>
#include <string>

using namespace kroshare;
using namespace model;

class QCPGraph;
class TClientMonitorQueue;
class TGraphDetailRefs;
class TJob;

// One trace of a client graph: the series that draws it, what it plots and
// its own copies of the data; for a real-time memory it refreshes its
// readings through the view's job queue, a request 5 s after each result.
// A trace is never stored nor sent: only its number is a framework field,
// and its setters neither track changes nor announce them. Made only by
// TGraphDetailRefs::Add; the list outlives it, as do its series and job
// queue (borrowed). Window thread only: the queue's worker uses the job's
// own copies, never the trace's.
#define TGraphDetailRef_FIELDS(F) F(Integer, GraphDetailRefID)

class TGraphDetailRef : public TItem {
    KRO_ITEM(TGraphDetailRef, TItem, TGraphDetailRef_FIELDS)
    ~TGraphDetailRef() override;

    void SetID(std::int32_t id) { FGraphDetailRefID = id; }
    QCPGraph *Series() const { return FSeries; }
    void SetSeries(QCPGraph *series) { FSeries = series; }
    std::int32_t DeviceInputHeaderID() const { return FDeviceInputHeaderID; }
    void SetDeviceInputHeaderID(std::int32_t id) { FDeviceInputHeaderID = id; }
    std::int32_t DeviceInputID() const { return FDeviceInputID; }
    void SetDeviceInputID(std::int32_t id) { FDeviceInputID = id; }
    TDateTime EndDate() const { return FEndDate; }
    void SetEndDate(TDateTime date) { FEndDate = date; }
    const std::string &MeasurementType() const { return FMeasurementType; }
    void SetMeasurementType(std::string text) { FMeasurementType = std::move(text); }
    TDateTime StartDate() const { return FStartDate; }
    void SetStartDate(TDateTime date) { FStartDate = date; }
    const std::string &DataType() const { return FDataType; }
    void SetDataType(std::string text) { FDataType = std::move(text); }
    float Max() const { return FMax; }
    void SetMax(float value) { FMax = value; }
    float Min() const { return FMin; }
    void SetMin(float value) { FMin = value; }
    const std::string &DataSourceDescription() const { return FDataSourceDescription; }
    void SetDataSourceDescription(std::string text) { FDataSourceDescription = std::move(text); }
    std::int32_t R3300ID() const { return FR3300ID; }
    void SetR3300ID(std::int32_t id) { FR3300ID = id; }

    // The series' colour: set the series first.
    QColor GetColor() const;
    void SetColor(const QColor &colour);

    const TDeviceInputDataHeader &DataHeader() const { return *FDataHeader; }
    // Copies the header; no notice.
    void SetDataHeader(const TDeviceInputDataHeader &header);
    const TDeviceInputDataDetails &DataDetails() const { return FDataDetails; }
    // Each replaces the trace's rows by copies, then raises DataChanged.
    void SetDataDetails(const TDeviceInputDataDetails &details);
    const TDeviceInputSummarys &DataSummaries() const { return FDataSummaries; }
    void SetDataSummaries(const TDeviceInputSummarys &summaries);
    // nullptr once cleared.
    const TDeviceInput *DeviceInput() const { return FDeviceInput.get(); }
    // A copy of the input's own kind (an ohmic input stays ohmic); nullptr
    // leaves the trace without one.
    void SetDeviceInput(const TDeviceInput *input);

    bool DataChanged() const { return FDataChanged; }
    // Stores the flag and tells the list's listeners at once.
    void SetDataChanged(bool changed);

    TClientMonitorQueue *JobQueue() const { return FJobQueue; }
    // Registers with the queue for its results (leaving a queue attached
    // before); nullptr leaves the attached queue.
    void SetJobQueue(TClientMonitorQueue *queue);
    bool CanAutoUpdate() const { return FJobQueue != nullptr; }
    bool AutoUpdate() const { return FAutoUpdate; }
    // With a queue: refreshes from now on, the first request at once.
    void Start();
    // No further request; one under way still delivers.
    void Stop();

private:
    friend class TGraphDetailRefs;
    friend struct TGraphDetailRef_Rules;

    void TimerStep(TVCTimer &timer);
    void ResultStep(TJob &job);

    // The list that made the trace; it outlives the trace.
    TGraphDetailRefs *FList = nullptr;
    QCPGraph *FSeries = nullptr;
    std::int32_t FDeviceInputHeaderID = 0;
    std::int32_t FDeviceInputID = 0;
    TDateTime FEndDate{};
    std::string FMeasurementType;
    TDateTime FStartDate{};
    std::string FDataType;
    float FMax = 0;
    float FMin = 0;
    std::string FDataSourceDescription;
    std::int32_t FR3300ID = 0;
    // Made empty by the rules' InitializeInstance, freed by the destructor.
    std::unique_ptr<TDeviceInputDataHeader> FDataHeader;
    TDeviceInputDataDetails FDataDetails{this};
    TDeviceInputSummarys FDataSummaries{this};
    std::unique_ptr<TDeviceInput> FDeviceInput;
    bool FDataChanged = false;
    TClientMonitorQueue *FJobQueue = nullptr;
    bool FAutoUpdate = false;
    std::unique_ptr<TVCTimer> FTimer;
};
KRO_ITEM_RULES(TGraphDetailRef, TGraphDetailRef_FIELDS)

// The display name is the measurement input's.
struct TGraphDetailRef_Rules : TGraphDetailRef_RulesBase {
    // The empty data, and the refresh timer: 5 s, disabled.
    static void InitializeInstance(TGraphDetailRef &trace);
    static std::string GetDisplayName(const TGraphDetailRef &trace) { return trace.MeasurementType(); }
};

// The traces of one chart, owned. Numbers come from one counter of the
// process, so they are unique across every list of every view. Window
// thread only.
class TGraphDetailRefs : public TItems {
public:
    static constexpr const char *ListClassName = "TGraphDetailRefs";
    static TItemClass StaticItemClass() { return &TGraphDetailRef::StaticClass(); }
    static void Register() { RegisterItemClass(&TGraphDetailRef::StaticClass()); }
    static void UnRegister() { UnRegisterItemClass(&TGraphDetailRef::StaticClass()); }

    explicit TGraphDetailRefs(TObject *owner = nullptr) : TItems(&TGraphDetailRef::StaticClass(), owner) {}
    // Frees the traces while the list is whole, so their notices find it so.
    ~TGraphDetailRefs() override { Clear(); }

    // A new trace at the end with the next number of the process, its
    // creation bracket closed.
    TGraphDetailRef *Add();
    TGraphDetailRef *GetItem(int index) const { return static_cast<TGraphDetailRef *>(TItems::GetItem(index)); }
    TTypedItemRange<TGraphDetailRef> Records() const { return TTypedItemRange<TGraphDetailRef>(*this); }

    void StartDataCollectors();
    void StopDataCollectors();
    // Whether a trace has a job queue attached.
    bool HasRealtimePlots() const;
};
