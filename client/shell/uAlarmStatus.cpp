/*
 * Polls one system for alarms and digital inputs and shows the answers in two lists. Each timer
 * tick queues one job, cycling through three kinds; the queue hands the finished job to OnData,
 * which copies its data into the page's collections, syncs the rows and repaints. The trees hold
 * no display text: their callbacks look the record up through the sync objects whenever a cell is
 * drawn. Results are matched to the page by system number, so answers for a system no longer shown
 * are dropped. Alarm limits are converted to Fahrenheit in the page's own copy, straight after
 * each assignment.
 */
#include "client/shell/uAlarmStatus.h"

#include "KroShare/uItemFieldValues.h"
#include "KroShare/uKroExceptions.h"
#include "client/foundation/uClientDateFormats.h"
#include "client/foundation/uClientDialogs.h"
#include "client/foundation/uClientMonitorQueue.h"
#include "client/foundation/uCvRemoteProcClient.h"
#include "client/foundation/uItemForm.h"
#include "client/foundation/uVeltoClientIniConsts.h"
#include "client/foundation/uVirtualStringTree.h"
#include "client/foundation/uVirtualTreeSync.h"
#include "client/shell/uAlarmStatusJob.h"
#include "client/shell/uInputNameJob.h"
#include "client/shell/uInputStateJob.h"
#include "model/events/uCvEvMBAmbientT.h"
#include "model/events/uCvEvMBPostTemp.h"
#include "model/events/uCvEvMBVariationPostTemp.h"
#include "model/events/uCvEvTemperature.h"
#include "model/inputs/uMeasurementBasics.h"
#include "protocol/uCvServerModule.h"
#include "reports/uColorTheme.h"
#include "model/rules/uItemUtils.h"

#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QSplitter>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdint>
#include <optional>

using namespace kroshare;
using namespace model;
using namespace protocol;

namespace {

constexpr int ColourColumnWidth = 18;
constexpr int DetailsWidth = 250;
constexpr int InputsHeight = 240;

const char *const SlowDataText =
        "Refresh rate is currently reduced due to other Velto processes communicating with the Monitor.";

QColor Colour(std::uint32_t rgb)
{
    // The shift binds tighter than the mask, so 0x00D84936 gives 0xD8, 0x49 and 0x36. The top byte
    // is ignored.
    return QColor(static_cast<int>(rgb >> 16 & 0xFF), static_cast<int>(rgb >> 8 & 0xFF), static_cast<int>(rgb & 0xFF));
}

bool Fahrenheit()
{
    // Only a lower-case "f" selects Fahrenheit; any other setting leaves the values as received.
    return VeltoClientIniConsts().TemperatureUnit == "f";
}

// A temperature (or, as a difference, a spread of temperatures) in
// Fahrenheit; an unset value stays unset.
float AsFahrenheit(float celsius, bool difference)
{
    if (!IsValidMeasurement(celsius))
        return celsius;
    // A difference must not get the offset of 32: a limit of 25 becomes 77, while a spread of 5
    // becomes 9.
    return static_cast<float>(celsius * 1.8 + (difference ? 0.0 : 32.0));
}

// Serves the event types that have both a minimum and a maximum limit. The bracket lives until the
// function returns, so both changes are made inside it.
template <class TEvent> void ConvertLimits(TEvent &event)
{
    TItemUpdate bracket(event);
    event.SetMinLimit(AsFahrenheit(event.GetMinLimit(), false));
    event.SetMaxLimit(AsFahrenheit(event.GetMaxLimit(), false));
}

// The limits of the temperature alarms as the operator reads them.
void ConvertTemperatureLimits(TCvEvents &events)
{
    // Changes the events in place and leaves no mark that it ran, so it may be applied only once
    // to freshly assigned data. A second pass would turn 25, already 77, into 170.6.
    for (TCvEvent *event : events.Records()) {
        if (auto *ambient = dynamic_cast<TCvEvTemperature *>(event))
            ConvertLimits(*ambient);
        else if (auto *blockAmbient = dynamic_cast<TCvEvMBAmbientT *>(event))
            ConvertLimits(*blockAmbient);
        else if (auto *post = dynamic_cast<TCvEvMBPostTemp *>(event))
            ConvertLimits(*post);
        else if (auto *variation = dynamic_cast<TCvEvMBVariationPostTemp *>(event)) {
            // This alarm has a single limit on the variation between temperatures, hence the
            // conversion as a difference.
            TItemUpdate bracket(*variation);
            variation->SetLimit(AsFahrenheit(variation->GetLimit(), true));
        }
    }
}

QString StateText(const TCvEvent &event)
{
    // The newest state decides the text; an event without any state reads "Error".
    const TCvEventState *state = event.GetEventStates().GetLast();
    if (!state)
        return QStringLiteral("Error");
    return QString::fromStdString(GetDisplayData(*state, "Mode", TVariant(state->GetMode())).AsString());
}

QString TypeText(const TCvEvent &event)
{
    // With debugging enabled, the class name follows the description in brackets.
    std::string text = EventDescription(event);
    if (VeltoClientIniConsts().DebugEnabled)
        text += "(" + event.ClassName() + ")";
    return QString::fromStdString(text);
}

// Every row's background first, then the colour cell one pixel inside its
// left and top edges.
void PaintRow(QPainter &painter, const TVirtualNode &node, int column, const QRect &cell,
              const std::optional<QColor> &colour)
{
    painter.fillRect(cell, reports::GetAlternateRowColor(node.Index() + 1));
    if (column == 0 && colour)
        painter.fillRect(cell.adjusted(1, 1, 0, 0), *colour);
}

void SetupList(TVirtualStringTree &tree, const QStringList &columns)
{
    tree.SetColumns(columns);
    tree.setRootIsDecorated(false);
    tree.setSelectionBehavior(QAbstractItemView::SelectRows);
    tree.setSelectionMode(QAbstractItemView::SingleSelection);
    tree.header()->setFixedHeight(20);
    tree.header()->setMinimumSectionSize(ColourColumnWidth);
    tree.header()->resizeSection(0, ColourColumnWidth);
    // The last column is the auto-sized one: index 3 for the four alarm columns, 4 for the five
    // input columns.
    tree.SetAutoSizeIndex(static_cast<int>(columns.size()) - 1);
}

} // namespace

TAlarmStatusForm::TAlarmStatusForm(QWidget *owner, TClientMonitorQueue &queue) : TDataCollectorForm(owner, queue)
{
    setObjectName(QStringLiteral("AlarmStatusForm"));
    const int rate = VeltoClientIniConsts().AlarmStatusRealTimeRate;
    // A configured rate of 0 or less becomes 1, which also keeps a negative number from turning
    // into a huge unsigned interval.
    SetTimerInterval(static_cast<std::uint32_t>(std::max(1, rate)));
    FAlarmData.SetKeepPrimaryIndex(true);
    FInputStates.SetKeepPrimaryIndex(true);
    FInputData.SetKeepPrimaryIndex(true);
    BuildLayout();
    // Registration follows BuildLayout because OnData uses the widgets and sync objects made
    // there. ClearData below needs them too.
    Queue().RegisterClient(this, [this](TJob &job) { OnData(job); });
    ClearData();
}

TAlarmStatusForm::~TAlarmStatusForm()
{
    // Child widgets are deleted by the QWidget base, after this class's own members are gone, so
    // the details form is emptied while the page is still whole.
    FAlarmDetails->SetItem(nullptr, false, true);
    // The registered callback holds a bare pointer to this page and must not remain in the queue
    // after it.
    Queue().UnRegisterClient(this);
}

void TAlarmStatusForm::BuildLayout()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    pnlWarningSlow = new QFrame(this);
    pnlWarningSlow->setObjectName(QStringLiteral("pnlWarningSlow"));
    // A child widget does not paint its palette's window colour unless this is on.
    pnlWarningSlow->setAutoFillBackground(true);
    QPalette strip = pnlWarningSlow->palette();
    strip.setColor(QPalette::Window, QColor(251, 244, 247));
    pnlWarningSlow->setPalette(strip);
    auto *stripLayout = new QHBoxLayout(pnlWarningSlow);
    auto *icon = new QLabel(pnlWarningSlow);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(16, 16));
    stripLayout->addWidget(icon);
    lblWarningSlow = new QLabel(QString::fromLatin1(SlowDataText), pnlWarningSlow);
    QFont bold = lblWarningSlow->font();
    bold.setBold(true);
    lblWarningSlow->setFont(bold);
    // The strip has a fixed pale colour, so the text is fixed too and stays readable under a dark
    // theme.
    lblWarningSlow->setStyleSheet(QStringLiteral("color: black"));
    stripLayout->addWidget(lblWarningSlow, 1);
    // Stays hidden until OnData meets a job that took too long.
    pnlWarningSlow->hide();
    layout->addWidget(pnlWarningSlow);

    Splitter = new QSplitter(Qt::Vertical, this);
    layout->addWidget(Splitter, 1);

    auto *top = new QWidget(Splitter);
    auto *topLayout = new QHBoxLayout(top);
    topLayout->setContentsMargins(4, 4, 4, 4);
    gbAlarms = new QGroupBox(QStringLiteral("Alarms"), top);
    auto *alarmsLayout = new QVBoxLayout(gbAlarms);
    VSTAlarmStates = new TVirtualStringTree(gbAlarms);
    VSTAlarmStates->setObjectName(QStringLiteral("VSTAlarmStates"));
    alarmsLayout->addWidget(VSTAlarmStates);
    topLayout->addWidget(gbAlarms, 1);
    gbAlarmDetails = new QGroupBox(QStringLiteral("Alarm Details"), top);
    gbAlarmDetails->setFixedWidth(DetailsWidth);
    auto *detailsLayout = new QVBoxLayout(gbAlarmDetails);
    // The Qt::Widget flag embeds the form in the group box instead of opening it as a window of
    // its own.
    FAlarmDetails = new TItemForm(gbAlarmDetails, Qt::Widget);
    FAlarmDetails->setObjectName(QStringLiteral("FAlarmDetails"));
    FAlarmDetails->SetFlat(true);
    detailsLayout->addWidget(FAlarmDetails);
    detailsLayout->addStretch();
    topLayout->addWidget(gbAlarmDetails);

    gbInputStates = new QGroupBox(QStringLiteral("Input States"), Splitter);
    auto *inputsLayout = new QVBoxLayout(gbInputStates);
    VSTAlarmInputs = new TVirtualStringTree(gbInputStates);
    VSTAlarmInputs->setObjectName(QStringLiteral("VSTAlarmInputs"));
    inputsLayout->addWidget(VSTAlarmInputs);
    // Both panes already have the splitter as parent; adding them explicitly fixes their order,
    // alarms above inputs.
    Splitter->addWidget(top);
    Splitter->addWidget(gbInputStates);
    // When the page grows, the alarms pane takes the extra height and the inputs pane keeps its
    // own.
    Splitter->setStretchFactor(0, 1);
    Splitter->setStretchFactor(1, 0);
    Splitter->setSizes({1000, InputsHeight});

    SetupAlarmsList();
    SetupInputsList();
}

void TAlarmStatusForm::SetupAlarmsList()
{
    TVirtualStringTree &tree = *VSTAlarmStates;
    SetupList(tree, {QString(), "Time", "Type", "State"});
    tree.header()->resizeSection(1, 140);
    tree.header()->resizeSection(2, 300);
    // The sync object is tied to this very collection, so results are assigned into FAlarmData and
    // the collection is never exchanged for another. It has to exist before the callbacks below
    // run, since AlarmOf goes through it.
    FAlarmsSync = std::make_unique<TVirtualTreeSync>(tree, FAlarmData);
    tree.OnGetText = [this](TVirtualStringTree &, TVirtualNode &node, int column) -> QString {
        // A row can outlast its record until the next sync, so a missing event gives blank text.
        const TCvEvent *event = AlarmOf(node);
        if (!event)
            return {};
        switch (column) {
        case 1: return QString::fromStdString(TableDateTime(event->GetEventTime()));
        case 2: return TypeText(*event);
        case 3: return StateText(*event);
        default: return {};
        }
    };
    tree.OnBeforeCellPaint = [](TVirtualStringTree &, QPainter &painter, TVirtualNode &node, int column,
                                const QRect &cell) { PaintRow(painter, node, column, cell, Colour(AlarmColour)); };
    // Follows the current row, which is also what ShowSelectedAlarm reads.
    connect(tree.selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { ShowSelectedAlarm(); });
}

void TAlarmStatusForm::SetupInputsList()
{
    TVirtualStringTree &tree = *VSTAlarmInputs;
    SetupList(tree, {QString(), "Monitor", "Input", "Description", "State"});
    tree.header()->resizeSection(1, 80);
    tree.header()->resizeSection(2, 60);
    tree.header()->resizeSection(3, 300);
    // The rows come from the states, but the callbacks below draw from FInputData, which gathers
    // states and descriptions.
    FInputsSync = std::make_unique<TVirtualTreeSync>(tree, FInputStates);
    tree.OnGetText = [this](TVirtualStringTree &, TVirtualNode &node, int column) -> QString {
        const TInput *input = InputOf(node);
        if (!input)
            return {};
        switch (column) {
        // Address 0 is shown as "Master"; any other as its number, so 3 reads "3".
        case 1: return input->GetModbus() == 0 ? QStringLiteral("Master") : QString::number(input->GetModbus());
        case 2: return QString::number(input->GetInputID());
        case 3: return QString::fromStdString(input->GetDescription());
        case 4: return input->GetInputState() ? QStringLiteral("Closed") : QStringLiteral("Open");
        default: return {};
        }
    };
    tree.OnBeforeCellPaint = [this](TVirtualStringTree &, QPainter &painter, TVirtualNode &node, int column,
                                    const QRect &cell) {
        const TInput *input = InputOf(node);
        std::optional<QColor> colour;
        // Without an input record the colour stays unset, and PaintRow leaves the first cell with
        // the plain row background.
        if (input)
            colour = Colour(input->GetAlarmState() ? AlarmColour : InputNormalColour);
        PaintRow(painter, node, column, cell, colour);
    };
}

const TCvEvent *TAlarmStatusForm::AlarmOf(const TVirtualNode &node) const
{
    // The cast holds because FAlarmsSync is bound to FAlarmData, a collection of events.
    return static_cast<const TCvEvent *>(FAlarmsSync->GetTreeItem(node));
}

const TInput *TAlarmStatusForm::InputOf(const TVirtualNode &node) const
{
    // Two lookups: the row must still have its state in FInputStates, then the same key finds the
    // input in FInputData. This relies on states and inputs sharing their primary key.
    if (!FInputsSync->GetTreeItem(node))
        return nullptr;
    return static_cast<const TInput *>(
            FInputData.GetItemByPrimaryKey(VSTAlarmInputs->NodeData<std::int32_t>(node)));
}

void TAlarmStatusForm::SetR3300ID(std::int32_t system)
{
    // Read before the base class changes it, or a new system could not be told from the old one.
    // Going from 5 to 7 clears and asks; 5 to 5, or 5 to 0, returns with the rows untouched.
    const std::int32_t before = R3300ID();
    TDataCollectorForm::SetR3300ID(system);
    if (system <= 0 || system == before)
        return;
    ClearData();
    try {
        QueueRequest();
    } catch (...) {
        // Calls the base setter directly, so nothing is cleared or queued again. With -1 stored, a
        // later attempt with the same system counts as a change and is tried afresh.
        TDataCollectorForm::SetR3300ID(-1);
        throw;
    }
}

void TAlarmStatusForm::ClearData()
{
    // The collections are emptied before the syncs, which then take the rows away. The details are
    // cleared explicitly, as they show a copy that does not go with the list.
    FAlarmData.Clear();
    FInputData.Clear();
    FInputStates.Clear();
    FAlarmsSync->Sync();
    FInputsSync->Sync();
    FAlarmDetails->SetItem(nullptr, false, true);
    FAlarmDetails->hide();
}

void TAlarmStatusForm::TimerTimer(TVCTimer &sender)
{
    // The base class runs first because it may stop the timer, which the check below depends on.
    TDataCollectorForm::TimerTimer(sender);
    // Stopped after a failure: nothing more until collection starts again.
    if (!sender.Enabled())
        return;
    QueueRequest();
}

void TAlarmStatusForm::QueueRequest()
{
    // Every request passes this gate, including the immediate one from SetR3300ID. A tick on a
    // hidden or unselected page is skipped without using up its turn.
    if (!FFormSelected || !isVisible() || R3300ID() <= 0)
        return;
    std::unique_ptr<TRPCJob> job;
    switch (FJobTypeIndex) {
    case 0: job = std::make_unique<TAlarmStatusJob>(this); break;
    case 1: job = std::make_unique<TInputStateJob>(this); break;
    default: job = std::make_unique<TInputNameJob>(this); break;
    }
    // OnData compares this number with the page's current system when the result returns.
    job->SetR3300ID(R3300ID());
    // The pointer is released only after Push has returned. If Push throws, the job is still
    // deleted here and the index below does not advance, so the same kind is tried next time.
    Queue().Push(job.get());
    job.release();
    // Runs 0, 1, 2 and back to 0, so each kind is asked for on every third request.
    FJobTypeIndex = (FJobTypeIndex + 1) % 3;
}

void TAlarmStatusForm::OnData(TJob &job)
{
    // The cast needs every job registered to this page to be a TRPCJob; QueueRequest creates no
    // others.
    auto &call = static_cast<TRPCJob &>(job);
    // A job queued for system 5 may finish after the page has moved to 7. It is dropped before it
    // can touch the lists, the warning strip or the ready flag.
    if (call.R3300ID() != R3300ID())
        return;
    // Decided anew by each accepted job, so one quick answer hides the strip again.
    pnlWarningSlow->setVisible(job.JobTime() > VeltoClientIniConsts().RpcSlowDataTime);

    if (auto *alarms = dynamic_cast<TAlarmStatusJob *>(&job)) {
        // Assigning replaces the previous, possibly converted limits with fresh ones, so the
        // conversion below runs exactly once per result.
        FAlarmData.Assign(alarms->Data());
        if (Fahrenheit())
            ConvertTemperatureLimits(FAlarmData);
        FAlarmsSync->Sync();
        // Called directly because the current row may stay the same while its event has changed,
        // in which case no selection signal arrives.
        ShowSelectedAlarm();
        VSTAlarmStates->viewport()->update();
    } else if (auto *names = dynamic_cast<TInputNameJob *>(&job)) {
        // Merged, not assigned, since state results feed this collection as well. No sync is
        // needed: the rows depend on FInputStates, so a repaint is enough to show new
        // descriptions.
        FInputData.Merge(names->Data());
        VSTAlarmInputs->viewport()->update();
    } else if (auto *states = dynamic_cast<TInputStateJob *>(&job)) {
        FInputStates.Assign(states->Data());
        // Merged before the sync, so that a new row finds its input record when it is first drawn.
        FInputData.Merge(states->Data());
        FInputsSync->Sync();
        VSTAlarmInputs->viewport()->update();
    }
    SetDataReady(true);
}

void TAlarmStatusForm::ShowSelectedAlarm()
{
    TVirtualNode *node = VSTAlarmStates->FocusedNode();
    // No current row and a row whose event is gone are treated alike: the details are emptied and
    // hidden.
    const TCvEvent *event = node ? AlarmOf(*node) : nullptr;
    if (!event) {
        FAlarmDetails->SetItem(nullptr, false, true);
        FAlarmDetails->hide();
        return;
    }
    // The form shows a copy: the next alarm result replaces the list's.
    std::unique_ptr<TItem> copy = event->ItemClass()->Create();
    // The copy is created through the event's own class, so it has the same concrete type. Its
    // limits are those of the list, already converted where Fahrenheit is set.
    copy->Assign(*event);
    copy->EndUpdate();
    // Ownership moves to the form, so the shown item does not depend on FAlarmData.
    FAlarmDetails->SetOwnedItem(std::move(copy), Fahrenheit(), true);
    FAlarmDetails->show();
}

void TAlarmStatusForm::ClearAllAlarms()
{
    // Without a system there is nothing to clear, and no call is made.
    if (R3300ID() <= 0)
        return;
    try {
        // A synchronous call outside the job queue. The list is not changed here; the next alarm
        // result shows the effect.
        ServerCalls().ClearMonitorAlarms(R3300ID());
    } catch (const std::exception &e) {
        if (const auto dialogs = ClientDialogs())
            dialogs->MessageDlg(std::string("Unable to communicate with battery monitor due to server error.") +
                                        e.what(),
                                platform::TMsgDlgType::Warning, platform::TMsgDlgButtons::Ok);
    }
}
