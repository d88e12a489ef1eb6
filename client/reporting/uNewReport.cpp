/*
 * Lets the operator pick a report type, fill in its request view and send the request. The type
 * number is the shared key of texts, actions, buttons and views. A button's action leads to
 * ShowReportView, which makes the type's view FReportForm and brings it to the front of the
 * stacked pages. The wizard then asks that view whether it can run and, in GenerateReport, has it
 * fill a new report item. UpdateCommands keeps the command buttons in step with page and view, on
 * page changes and on a 100 ms timer. No type button is visible until SetReportTypes names the
 * offered types.
 */
#include "client/reporting/uNewReport.h"

#include "KroShare/uCVLocalMessage.h"
#include "client/foundation/uClientDialogs.h"
#include "client/foundation/uClientExceptionReport.h"
#include "client/foundation/uClientReportInfo.h"
#include "client/foundation/uClientReportManager.h"
#include "client/foundation/uVeltoButtons.h"
#include "client/reporting/uReportForm.h"
#include "client/reporting/uReportGlyphs.h"
#include "client/reporting/uReportViewRegistry.h"
#include "model/jobs/uReportItem.h"

#include <QAction>
#include <QCheckBox>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QIcon>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <thread>

using namespace kroshare;
using namespace model;

namespace {

// Stands in the description panel until the pointer enters a type button or a type is opened.
// Nothing puts it back afterwards, so the last description stays.
constexpr const char *Prompt = "Select a report by clicking on one of the buttons in the \"Report Type\" panel";
constexpr const char *WizardTitle = "New Report";

// The type number is the index into the table, so entries cannot be reordered or left out.
// ObjectName takes a prefix to name two objects: "DischargeSummary" gives the action
// acDischargeSummary and the button bnDischargeSummary.
struct TReportTypeText {
    const char *Caption;
    const char *ObjectName;
    const char *Description;
};

// By report type; type 0 is no longer offered.
const std::array<TReportTypeText, 11> ReportTypeTexts{{
    {"", "Kittrel", "Deprecated"},
    {"Discharge", "Discharge",
     "This report analyses a battery discharge and provides information about the string and monoblock "
     "performance."},
    {"String History", "StringHistory",
     "This report is for analysing the monoblock voltages under float charge for the selected period, and also "
     "shows a summary of discharge activity across the period."},
    {"Ohmic History", "OhmicHistory",
     "This report is for analysing the monoblock ohmic value (impedance) readings for the selected period and "
     "comparison against ohmic value baseline readings."},
    {"Single Block", "SingleBlock",
     "This report provides the voltage, temperature and ohmic value readings for an individual monoblock for the "
     "selected period."},
    {"Dashboard History", "DashboardHistory",
     "This report provides the history of all out of tolerance readings detected by Velto for the selected "
     "period."},
    {"Discharge Summary", "DischargeSummary",
     "This report is for analysing the discharge activity of the battery for all sites."},
    {"Discharge Activity", "DischargeActivity",
     "This report summarises the discharge activity for a site over the selected period."},
    {"Overview", "Overview",
     "This report provides a summary of the battery performance for a site (or all sites) over a 90 day period"},
    {"System Alarm History", "SystemAlarmHistory", "This report provides a summary of all alarms for a site over a period"},
    {"System Log", "SystemLog",
     "This report provides the site entries and battery failure details for a selected period. By post processing "
     "this report comparative analysis can be done to determine battery failure rate per site, battery brand etc."},
}};

// The selection page's rows, left to right; the dashboard history closes
// row 3.
const std::array<std::vector<int>, 3> ButtonRows{{
    {rtFalwick, rtQuessary, rtVarnholt},
    {rtTembrook, rtOrrindale, rtGradwyn, rtBrenlow},
    {rtPellinor, rtSiteLog, rtYarrowin},
}};

// The order in which the views are made.
constexpr std::array<int, 10> ViewOrder{rtFalwick, rtTembrook, rtBrenlow,  rtOrrindale, rtGradwyn,
                                        rtPellinor, rtYarrowin, rtQuessary, rtVarnholt,  rtSiteLog};

} // namespace

// Builds the pages, then the command buttons, and only then calls SetReportTypes and starts the
// timer. Both lead to UpdateCommands, which uses pcPages, bnBack and bnGenerate without a null
// test.
TfrmNewReport::TfrmNewReport(QWidget *owner) : TVeltoDialog(owner)
{
    setWindowTitle(QStringLiteral("Velto Reports"));
    ShowTitleBar(QString::fromLatin1(WizardTitle), ReportTypeGlyph(0, 37));
    resize(1006, 694);

    auto *body = new QVBoxLayout(pnBody);
    body->setContentsMargins(0, 0, 0, 0);
    pcPages = new QStackedWidget(pnBody);
    pcPages->setObjectName(QStringLiteral("pcPages"));
    body->addWidget(pcPages);

    tsSelection = new QWidget(pcPages);
    tsSelection->setObjectName(QStringLiteral("tsSelection"));
    auto *page = new QVBoxLayout(tsSelection);
    gbReportType = new QGroupBox(QStringLiteral("Report Type"), tsSelection);
    gbReportType->setObjectName(QStringLiteral("gbReportType"));
    auto *rows = new QVBoxLayout(gbReportType);
    for (const std::vector<int> &types : ButtonRows) {
        auto *row = new QHBoxLayout;
        for (const int type : types) {
            // There is no bounds check, so each number in ButtonRows must lie within 0 to 10, as
            // it must for FActions and FButtons below.
            const TReportTypeText &texts = ReportTypeTexts[type];
            auto *action = new QAction(QIcon(ReportTypeGlyph(type, 40)), QString::fromLatin1(texts.Caption), this);
            action->setObjectName(QStringLiteral("ac") + QString::fromLatin1(texts.ObjectName));
            action->setData(type);
            // The type is captured by value because the loop variable is gone by the time of the
            // click. Triggering the action from code, through ReportAction, opens the view in the
            // same way.
            connect(action, &QAction::triggered, this, [this, type] { ShowReportView(type); });
            auto *button = new TVeltoButton(gbReportType);
            button->setObjectName(QStringLiteral("bn") + QString::fromLatin1(texts.ObjectName));
            button->setDefaultAction(action);
            button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
            button->setIconSize(QSize(40, 40));
            button->setFixedSize(215, 84);
            // Without the filter the button would still open its view, but pointing at it would
            // not show its description.
            button->installEventFilter(this);
            // A tool button takes its action's text and state, not its
            // visibility: hidden types close up to the left.
            connect(action, &QAction::changed, button, [button, action] { button->setVisible(action->isVisible()); });
            row->addWidget(button);
            FActions[type] = action;
            FButtons[type] = button;
        }
        row->addStretch();
        rows->addLayout(row);
    }
    rows->addStretch();
    page->addWidget(gbReportType, 3);
    gbDescription = new QGroupBox(QStringLiteral("Description"), tsSelection);
    gbDescription->setObjectName(QStringLiteral("gbDescription"));
    auto *description = new QVBoxLayout(gbDescription);
    lbDescription = new QLabel(QString::fromLatin1(Prompt), gbDescription);
    lbDescription->setObjectName(QStringLiteral("lbDescription"));
    lbDescription->setWordWrap(true);
    lbDescription->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    description->addWidget(lbDescription);
    page->addWidget(gbDescription, 1);
    pcPages->addWidget(tsSelection);

    for (const int type : ViewOrder)
        if (const TReportViewFactory factory = ReportViewFactory(type)) {
            std::unique_ptr<TReportForm> view = factory(pcPages);
            // The stack becomes the view's parent while FViews keeps owning it. Deleting a view
            // also takes it out of its parent, so the stack does not delete it a second time as
            // long as the map is emptied first.
            pcPages->addWidget(view.get());
            view->hide();
            FViews[type] = std::move(view);
        }

    cbKeepOpen = new QCheckBox(QStringLiteral("Keep Open"), pnCommands);
    cbKeepOpen->setObjectName(QStringLiteral("cbKeepOpen"));
    FCommandsLayout->insertWidget(0, cbKeepOpen);
    bnBack = new QPushButton(QStringLiteral("Back"), pnCommands);
    bnBack->setObjectName(QStringLiteral("bnBack"));
    bnGenerate = new QPushButton(QStringLiteral("Generate the Report"), pnCommands);
    bnGenerate->setObjectName(QStringLiteral("bnGenerate"));
    bnGenerate->setMinimumWidth(2 * bnBack->sizeHint().width());
    bnClose = new QPushButton(QStringLiteral("Close"), pnCommands);
    bnClose->setObjectName(QStringLiteral("bnClose"));
    FCommandsLayout->addWidget(bnBack);
    FCommandsLayout->addWidget(bnGenerate);
    FCommandsLayout->addWidget(bnClose);
    connect(bnBack, &QPushButton::clicked, this, [this] { ShowSelectionPage(); });
    connect(bnGenerate, &QPushButton::clicked, this, [this] { GenerateReport(); });
    connect(bnClose, &QPushButton::clicked, this, &QDialog::reject);

    // No type matches an empty list, so every button starts hidden.
    SetReportTypes({});
    // No signal of the views is connected here. The timer is what notices a change in
    // GetCanRunReport, such as the last string being unticked, within about 100 ms.
    connect(&FUpdateTimer, &QTimer::timeout, this, [this] { UpdateCommands(); });
    FUpdateTimer.start(100);
}

// The views go before the pages that parent them.
TfrmNewReport::~TfrmNewReport() { FViews.clear(); }

// Replaces the former offer as a whole. Order and duplicates make no difference, and a number
// without a button is ignored. Only the actions are changed here; each button follows through its
// action's changed signal. A view that is already open stays open even if its type is no longer
// offered.
void TfrmNewReport::SetReportTypes(const std::vector<int> &types)
{
    FReportTypes = types;
    for (QAction *action : FActions)
        if (action)
            action->setVisible(std::ranges::find(FReportTypes, action->data().toInt()) != FReportTypes.end());
    UpdateCommands();
}

TReportForm *TfrmNewReport::View(int reportType) const
{
    const auto found = FViews.find(reportType);
    return found == FViews.end() ? nullptr : found->second.get();
}

QAction *TfrmNewReport::ReportAction(int reportType) const
{
    // Slots start as null and are filled only for the types in ButtonRows, so null comes back for
    // an unused slot as well as for a number below 0 or above 10.
    return reportType >= 0 && reportType < int(FActions.size()) ? FActions[reportType] : nullptr;
}

QToolButton *TfrmNewReport::ReportButton(int reportType) const
{
    return reportType >= 0 && reportType < int(FButtons.size()) ? FButtons[reportType] : nullptr;
}

void TfrmNewReport::UpdateCommands()
{
    const bool viewShown = pcPages->currentWidget() != tsSelection;
    bnBack->setEnabled(viewShown);
    // FReportForm still points to the last view after "Back", so the page test is what keeps the
    // button off there. It also means a view is asked only while it is in front.
    bnGenerate->setEnabled(viewShown && FReportForm && FReportForm->GetCanRunReport());
}

void TfrmNewReport::showEvent(QShowEvent *event)
{
    // Each show starts at the selection page, even if a view was open when the wizard was last
    // closed. The views themselves are not reset.
    TVeltoDialog::showEvent(event);
    ShowSelectionPage();
}

bool TfrmNewReport::eventFilter(QObject *watched, QEvent *event)
{
    // Entering a button describes its type; leaving it changes nothing.
    if (event->type() == QEvent::Enter)
        for (std::size_t type = 0; type < FButtons.size(); ++type)
            if (FButtons[type] && FButtons[type] == watched)
                lbDescription->setText(QString::fromLatin1(ReportTypeTexts[type].Description));
    // The event is passed on, not swallowed, because the button needs it for its own hover state.
    return TVeltoDialog::eventFilter(watched, event);
}

void TfrmNewReport::ShowSelectionPage()
{
    pcPages->setCurrentWidget(tsSelection);
    SetWizardTitle(WizardTitle);
    for (auto &[type, view] : FViews)
        view->hide();
    UpdateCommands();
}

void TfrmNewReport::ShowReportView(int reportType)
{
    TReportForm *view = View(reportType);
    // Set here too, since an action can be triggered without the pointer entering the button, by
    // keyboard for example. It comes before the null test so that a type without a view is still
    // described.
    lbDescription->setText(QString::fromLatin1(ReportTypeTexts[reportType].Description));
    if (!view)
        return;
    // After "Back" and a second click on the same type, the old and the new view are one; show()
    // below then undoes this hide.
    if (FReportForm)
        FReportForm->hide();
    FReportForm = view;
    // A view titled "Ohmic Value Report" gives "New Report - Ohmic Value Report".
    SetWizardTitle(std::string(WizardTitle) + " - " + view->GetTitle());
    pcPages->setCurrentWidget(view);
    view->show();
    UpdateCommands();
    // Fetched last, so that the message box opens over the view it belongs to.
    if (const std::string message = view->TakeMessageToUser(); !message.empty())
        if (const auto dialogs = ClientDialogs())
            dialogs->MessageDlg(message, platform::TMsgDlgType::Information, platform::TMsgDlgButtons::Ok);
}

void TfrmNewReport::GenerateReport()
{
    // Tested again because the button's state can be up to one timer tick old.
    if (!FReportForm || !FReportForm->GetCanRunReport())
        return;
    try {
        // Freed on every way out.
        const auto item = TReportItem::Create();
        // The view must fill the item before the manager gets it, and the ID is read only after
        // the manager has handled it. An exception from the view or the manager ends in the
        // handler below, before any ID is stored.
        FReportForm->SetReportItem(*item);
        TClientReportManager::Singleton().GenerateReport(*item);
        FLastRequestedID = item->GetReportItemID();
        if (FReportsStatus)
            FReportsStatus->AddRequested(FLastRequestedID);
        // With "Keep Open" ticked, the next timer tick enables the button again if the view can
        // still run.
        bnGenerate->setEnabled(false);
        TCVLocalMessage::SendMessage("CLEVENT_REQUESTED_REPORT", "");
        // This holds up the window thread, so the dialog neither repaints nor runs its timer for
        // these 200 ms.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    } catch (const std::exception &e) {
        // The wizard stays open; nothing is recorded as requested.
        ReportClientException(e);
        return;
    }
    if (!cbKeepOpen->isChecked())
        accept();
}

// Without adjustSize the label would keep its former size, and a longer title could be cut off.
void TfrmNewReport::SetWizardTitle(const std::string &title) { lbTitle->setText(QString::fromStdString(title)); lbTitle->adjustSize(); }
