/*
 * Keeps one trace's copies of its readings and, once started with a job queue, refreshes them in a
 * loop. Start calls TimerStep, which pushes a job carrying copies of the input and header; the
 * queue hands the job back to ResultStep, which stores its readings and re-arms the timer for the
 * next TimerStep. New readings and summaries go through SetDataChanged, which tells the list's
 * listeners. Set the queue and the device input before Start.
 */
#include "client/reporting/uGraphDetailRef.h"

#include "client/foundation/uClientMonitorQueue.h"
#include "client/foundation/uEventMemoryJob.h"
#include "client/foundation/uNotifier.h"

#include <qcustomplot.h>

#include <atomic>

KRO_ITEM_IMPLEMENTATION(TGraphDetailRef, TGraphDetailRef_Rules, "GDR", "GraphDetailRefID", 0,
                        TGraphDetailRef_FIELDS)

namespace {

constexpr std::uint32_t RefreshInterval = 5000;

// The numbers of every trace of the process; the first is 1.
std::atomic<std::int32_t> LastGraphDetailRefID{0};

// A copy of the record, of its own class, outside any list.
template <typename TRecord>
std::unique_ptr<TRecord> CopyOf(const TRecord &source)
{
    return KroFields::Item<TRecord>::Copy(&source);
}

// Create hands over a record whose update bracket is still open; EndUpdate closes it, so the empty
// record is ready for later edits.
template <typename TRecord>
std::unique_ptr<TRecord> Empty()
{
    std::unique_ptr<TRecord> record = TRecord::Create();
    record->EndUpdate();
    return record;
}

} // namespace

void TGraphDetailRef_Rules::InitializeInstance(TGraphDetailRef &trace)
{
    trace.FDataHeader = Empty<TDeviceInputDataHeader>();
    trace.FDeviceInput = Empty<TDeviceInput>();
    // Readings are only ever walked in order; an index on their keys would
    // be rebuilt at every refresh for nothing (thousands per trace).
    trace.FDataDetails.SetKeepPrimaryIndex(false);
    trace.FDataSummaries.SetKeepPrimaryIndex(false);
    trace.FTimer = std::make_unique<TVCTimer>();
    trace.FTimer->SetEnabled(false);
    trace.FTimer->SetInterval(RefreshInterval);
    // The callback holds the trace by reference, which works because the trace owns the timer and
    // resets it first in its destructor.
    trace.FTimer->SetOnTimer([&trace](TVCTimer &timer) { trace.TimerStep(timer); });
}

TGraphDetailRef::~TGraphDetailRef()
{
    // The timer first, so that no step reaches a trace half gone.
    FTimer.reset();
    FDeviceInput.reset();
    FDataSummaries.Clear();
    FDataDetails.Clear();
    FDataHeader.reset();
    if (FJobQueue)
        FJobQueue->UnRegisterClient(this);
    if (FList)
        TNotifier::BroadCast(FList, "", nullptr);
}

QColor TGraphDetailRef::GetColor() const
{
    return FSeries->pen().color();
}

void TGraphDetailRef::SetColor(const QColor &colour)
{
    // pen() returns a copy, so the changed pen has to be set back; its width and style stay as
    // they were.
    QPen pen = FSeries->pen();
    pen.setColor(colour);
    FSeries->setPen(pen);
}

void TGraphDetailRef::SetDataHeader(const TDeviceInputDataHeader &header)
{
    TItemUpdate bracket(*FDataHeader);
    FDataHeader->Assign(header);
}

void TGraphDetailRef::SetDataDetails(const TDeviceInputDataDetails &details)
{
    FDataDetails.Assign(details);
    SetDataChanged(true);
}

void TGraphDetailRef::SetDataSummaries(const TDeviceInputSummarys &summaries)
{
    FDataSummaries.Assign(summaries);
    SetDataChanged(true);
}

void TGraphDetailRef::SetDeviceInput(const TDeviceInput *input)
{
    FDeviceInput.reset();
    if (input)
        FDeviceInput = CopyOf(*input);
}

void TGraphDetailRef::SetDataChanged(bool changed)
{
    FDataChanged = changed;
    TNotifier::BroadCast(FList, "", nullptr);
}

void TGraphDetailRef::SetJobQueue(TClientMonitorQueue *queue)
{
    if (FJobQueue && FJobQueue != queue) {
        // A queue left behind would hand a later result to a freed trace.
        FJobQueue->UnRegisterClient(this);
        FJobQueue = nullptr;
    }
    if (!queue)
        return;
    FJobQueue = queue;
    queue->RegisterClient(this, [this](TJob &job) { ResultStep(job); });
}

void TGraphDetailRef::Start()
{
    if (!FJobQueue)
        return;
    FAutoUpdate = true;
    TimerStep(*FTimer);
}

void TGraphDetailRef::Stop()
{
    // The job queue stays attached, so Start can resume without another SetJobQueue. A result
    // still under way is stored by ResultStep, which then leaves the timer off.
    FAutoUpdate = false;
    FTimer->SetEnabled(false);
}

void TGraphDetailRef::TimerStep(TVCTimer &timer)
{
    // The timer works as a one-shot: it is off from here until ResultStep turns it on, so it does
    // not stack requests behind a slow job. Without a device input the step ends with the timer
    // off.
    timer.SetEnabled(false);
    if (!FAutoUpdate || !FJobQueue || !FDeviceInput)
        return;
    auto job = std::make_unique<TEventMemoryJob>(this);
    job->SetR3300ID(FR3300ID);
    job->SetDeviceInput(CopyOf(*FDeviceInput));
    job->SetHeader(CopyOf(*FDataHeader));
    // Ownership is given up only after Push returns: if Push throws, the job is still freed here.
    FJobQueue->Push(job.get());
    job.release();
}

void TGraphDetailRef::ResultStep(TJob &job)
{
    if (const auto *memory = dynamic_cast<const TEventMemoryJob *>(&job))
        SetDataDetails(memory->Data());
    // The next request leaves one interval after this result.
    if (FAutoUpdate)
        FTimer->SetEnabled(true);
}

TGraphDetailRef *TGraphDetailRefs::Add()
{
    auto *trace = static_cast<TGraphDetailRef *>(TItems::Add());
    trace->FList = this;
    trace->SetID(++LastGraphDetailRefID);
    trace->EndUpdate();
    return trace;
}

void TGraphDetailRefs::StartDataCollectors()
{
    for (TGraphDetailRef *trace : Records())
        trace->Start();
}

void TGraphDetailRefs::StopDataCollectors()
{
    for (TGraphDetailRef *trace : Records())
        trace->Stop();
}

bool TGraphDetailRefs::HasRealtimePlots() const
{
    // Tests for an attached queue, not for a running refresh, so a stopped trace still counts.
    for (const TGraphDetailRef *trace : Records())
        if (trace->CanAutoUpdate())
            return true;
    return false;
}
