#pragma once

#include "client/foundation/uJobQueue.h"
#include "client/foundation/uVeltoClientTimer.h"

#include <QWidget>

#include <cstdint>

class TClientMonitorQueue;

// The borderless sub-form of a real-time status view: between Start and
// Stop its 5 s soft timer runs, and a descendant refreshes its data on each
// run through jobs on the view's queue. Showing and hiding do nothing by
// themselves. Window thread only, like the queue and the timer.
class TDataCollectorForm : public QWidget {
public:
    // Bound to the view's queue, which outlives the form.
    TDataCollectorForm(QWidget *owner, TClientMonitorQueue &queue);
    // Runs after a descendant's destructor and before the widget base hides
    // the lists: they let go of the callbacks into the descendant.
    ~TDataCollectorForm() override;

    std::int32_t R3300ID() const { return FR3300ID; }
    virtual void SetR3300ID(std::int32_t value);
    bool DataReady() const { return FDataReady; }
    // Called by the descendants when a job fails.
    const TJobQueue::TExceptionEvent &OnException() const { return FOnException; }
    void SetOnException(TJobQueue::TExceptionEvent handler) { FOnException = std::move(handler); }

    virtual void Start();
    virtual void Stop();
    // Each status sub-form clears its shown data.
    virtual void ClearData() = 0;

    const TVCTimer &Timer() const { return FTimer; }

protected:
    // A descendant refreshes here and calls the base, which stops the timer
    // once the form is stopped.
    virtual void TimerTimer(TVCTimer &sender);

    TClientMonitorQueue &Queue() const { return FQueue; }
    void SetDataReady(bool value) { FDataReady = value; }
    // In ms; a descendant's refresh rate.
    void SetTimerInterval(std::uint32_t interval) { FTimer.SetInterval(interval); }

private:
    TVCTimer FTimer;
    std::int32_t FR3300ID = 0;
    bool FAutoUpdate = false;
    TClientMonitorQueue &FQueue;
    TJobQueue::TExceptionEvent FOnException;
    bool FDataReady = false;
};
