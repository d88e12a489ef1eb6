#pragma once

#include "client/foundation/uDataCollectorForm.h"
#include "model/events/uCvEvent.h"
#include "model/inputs/uInput.h"
#include "model/inputs/uInputState.h"

#include <cstdint>
#include <memory>

using namespace model;

class QFrame;
class QGroupBox;
class QLabel;
class QSplitter;
class TClientMonitorQueue;
class TItemForm;
class TJob;
class TVirtualNode;
class TVirtualStringTree;
class TVirtualTreeSync;

// The "Alarms" page of the monitor status view: the alarms one system's
// controller reports as current, the details of the selected alarm, and the
// states of the controller's digital inputs. While the host marks it
// selected, it is shown and collecting, it queues one request per timer
// interval (EXTRA_ALARM_STATUS_REAL_TIME_RATE, 5 s by default) on the host's
// job queue, in turn the current alarms, the input states and the input
// descriptions. It also carries the operation behind the host's
// clear-alarms button.
//
// Window thread only: the queue's results arrive there, and ClearAllAlarms
// calls over the main connection. The host's queue must outlive the page.
class TAlarmStatusForm : public TDataCollectorForm {
public:
    // The colours of the lists' first column.
    static constexpr std::uint32_t AlarmColour = 0x00D84936; // (216, 73, 54)
    static constexpr std::uint32_t InputNormalColour = 0x007FC523; // (127, 197, 35)

    // Registers with the queue as the receiver of its own finished jobs.
    TAlarmStatusForm(QWidget *owner, TClientMonitorQueue &queue);
    ~TAlarmStatusForm() override;
    TAlarmStatusForm(const TAlarmStatusForm &) = delete;
    TAlarmStatusForm &operator=(const TAlarmStatusForm &) = delete;

    // Another system above 0 empties both lists and queues a request at
    // once; the same system again, or 0 and less, only follows it. A
    // failure to queue leaves the page on -1 and is raised.
    void SetR3300ID(std::int32_t system) override;
    void ClearData() override;
    // The host's clear-alarms button: CLEAR_MONITOR_ALARMS for the system;
    // a refusal is shown to the operator, not raised.
    void ClearAllAlarms();
    // A finished job of this page, from the queue.
    void OnData(TJob &job);

    // Set by the host while the monitor status view is the view shown.
    bool FormSelected() const { return FFormSelected; }
    void SetFormSelected(bool value) { FFormSelected = value; }

    // Which request comes next: 0 alarms, 1 input states, 2 input names.
    int JobTypeIndex() const { return FJobTypeIndex; }
    const TCvEvents &AlarmData() const { return FAlarmData; }
    const TInputStates &InputStates() const { return FInputStates; }
    const TInputs &InputData() const { return FInputData; }
    TItemForm &AlarmDetails() const { return *FAlarmDetails; }
    // The event of an alarms row, the input of an inputs row; null when the
    // row's key is gone.
    const TCvEvent *AlarmOf(const TVirtualNode &node) const;
    const TInput *InputOf(const TVirtualNode &node) const;

    QFrame *pnlWarningSlow;
    QLabel *lblWarningSlow;
    QGroupBox *gbAlarms;
    TVirtualStringTree *VSTAlarmStates;
    QGroupBox *gbAlarmDetails;
    QSplitter *Splitter;
    QGroupBox *gbInputStates;
    TVirtualStringTree *VSTAlarmInputs;

protected:
    void TimerTimer(TVCTimer &sender) override;

private:
    void BuildLayout();
    void SetupAlarmsList();
    void SetupInputsList();
    // One request of the kind FJobTypeIndex names, when the page may ask.
    void QueueRequest();
    void ShowSelectedAlarm();

    TCvEvents FAlarmData;
    TInputStates FInputStates;
    TInputs FInputData;
    TItemForm *FAlarmDetails;
    int FJobTypeIndex = 0;
    bool FFormSelected = false;
    std::unique_ptr<TVirtualTreeSync> FAlarmsSync;
    std::unique_ptr<TVirtualTreeSync> FInputsSync;
};
