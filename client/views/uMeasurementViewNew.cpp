/*
 * Lists the charge and discharge events of the selected system and plots a chosen event's
 * readings, for the checked blocks or strings, on one of two stacked graphs. SetID fills the Block
 * and String tabs and ends in ListEvents, which turns the tab's selection into header requests,
 * fills them from the database or in real time, and builds the rows that vstEvents borrows from
 * FEventRows. AddToChart sends the selected row through AddDataToGraph or AddRealTimeDataToGraph,
 * which meet in AddDataStreamToGraph. FSelectedEvent keeps the selection across listings,
 * FSelectedGraph names the plot's target, and FGraphHeightRatio holds graph 2's share of the
 * height, 0 when hidden.
 */
#include "client/views/uMeasurementViewNew.h"

#include "KroShare/uIntegerList.h"
#include "KroShare/uKroClock.h"
#include "KroShare/uKroExceptions.h"
#include "KroShare/uKroStrings.h"
#include "KroShare/uKroSystem.h"
#include "KroShare/uKroUtils.h"
#include "client/foundation/uClientDialogs.h"
#include "client/foundation/uClientExceptionReport.h"
#include "client/foundation/uClientMonitorQueue.h"
#include "client/foundation/uCvR3300Combobox.h"
#include "client/foundation/uCvR3300GuiMgr.h"
#include "client/foundation/uCvRemoteProcClient.h"
#include "client/foundation/uDataHeaderMode.h"
#include "client/foundation/uEventMemoryJob.h"
#include "client/foundation/uSecureAction.h"
#include "client/foundation/uVeltoClientIniConsts.h"
#include "client/reporting/uGraphSelect.h"
#include "client/foundation/uClientDateFormats.h"
#include "client/shell/uWaitCursor.h"
#include "client/views/uEventGlyphs.h"
#include "client/views/uEventGraphOutputs.h"
#include "client/views/uEventGraphPanel.h"
#include "client/views/uFormMeasurementViewFilter.h"
#include "client/views/uViewControls.h"
#include "model/inputs/uMeasurementTypes.h"
#include "model/inputs/uSupportedMeasurementType.h"
#include "model/measurements/uDeviceInputDataDetail.h"
#include "model/users/uVeltoAction.h"
#include "protocol/uCvProtocolErrors.h"
#include "protocol/uCvServerModule.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <system_error>

using namespace kroshare;
using namespace model;
using namespace protocol;

namespace {

constexpr int HelpContext = 1630;
constexpr int NavigationWidth = 329;
constexpr int SystemBarButtonWidth = 130;
constexpr int TypeButtonHeight = 18;
constexpr int StringTypePanelHeight = 56;
// The type of the inputs the event list is read from on both tabs, and of those that fill the
// String drop-down. It is also the String tab's default measurement type.
constexpr int StringVoltageType = 3;
constexpr int BlockVoltageType = 1;
// The two levels serve twice: as an argument when asking the server for supported measurement
// types, and as the values a hyperlink's "level" may have to pick the Block or the String tab.
constexpr int BlockLevel = 3;
constexpr int StringLevel = 2;
// Takes the place of a string number when the String tab asks for its measurement types, since no
// one string is chosen there.
constexpr int AllStrings = -2;
constexpr int MostHeadersAsked = 16777216;
// Graph 2's close button shows when the panel is higher than this: hidden at 25 px, shown at 26.
constexpr int ShownCloseButtonHeight = 25;
constexpr int R3300MonitorType = 1;
constexpr int R3302MonitorType = 2;

const QColor ErrorPanelColour(251, 244, 247);
const QColor UnknownBlockColour(255, 225, 225);

// The hyperlink's integer value; a missing or non-numeric one raises as
// the conversion of its text would.
int ParameterInteger(const std::map<std::string, std::string> &values, const std::string &name)
{
    const auto found = values.find(name);
    const std::string text = found == values.end() ? std::string() : found->second;
    int value = 0;
    if (!TryStrToInt(text, value))
        throw EConvertError("'" + text + "' is not a valid integer value");
    return value;
}

void SetVisible(std::initializer_list<QWidget *> widgets, bool visible)
{
    for (QWidget *widget : widgets)
        widget->setVisible(visible);
}

} // namespace

// The build order matters: BuildNavigation creates cbClearGraph, which is set below, and
// FormCreate comes last because it uses the tabs, the filter label, the graphs and the output
// actions. FEventRows takes the group window here once, so a later change of that setting does not
// reach a view that already exists.
TMeasurementViewNew::TMeasurementViewNew(QWidget *parent)
    : TBaseSiteSelectForm(parent), FEventRows(VeltoClientIniConsts().ReportEventGroupTimeWindow),
      FColourDraw(DefaultColourDraw())
{
    setObjectName(QStringLiteral("MeasurementViewNew"));
    setProperty("HelpContext", HelpContext);
    const TVeltoClientIniConsts settings = VeltoClientIniConsts();
    // The client shows temperatures in its unit, every type shown in
    // degrees Celsius switched for the whole process.
    if (settings.TemperatureUnit == "f")
        ChangeDisplayType(mdTemperatureC, mdTemperatureF);

    // The error panel goes into the body layout before the tabs and graphs, so it takes its place
    // ahead of them when it is shown.
    BuildSystemBar();
    BuildErrorPanel();
    auto *content = new QHBoxLayout;
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(0);
    Body().addLayout(content, 1);
    BuildNavigation();
    content->addWidget(pnNavigation);
    BuildGraphs();
    content->addWidget(spGraphs, 1);

    FLocalMessage.SetOnMessage(
        [this](TCVLocalMessage &, const std::string &name, const std::string &data) { LocalMessage(name, data); });
    // LocalMessage has one branch for each of the two names added here; handling a further message
    // takes both a name in this list and a branch there.
    FLocalMessage.Messages().Add("CLEVENT_TEMPERATURE_UNIT_CHANGED");
    FLocalMessage.Messages().Add("CLEVENT_R3300DELETED");

    {
        // Unblocked, the toggled handler would write the setting just read straight back. Blocked,
        // it does not set the button captions either, so ApplyClearGraphBox is called by hand
        // afterwards.
        const QSignalBlocker blocker(cbClearGraph);
        cbClearGraph->setChecked(settings.MeasurementGraphAutoClear);
    }
    ApplyClearGraphBox();
    FormCreate();
}

TMeasurementViewNew::~TMeasurementViewNew()
{
    // The traces go first: they are attached to the job queue, and the
    // panels that own them are freed only after the view's members.
    for (TEventGraphPanel *panel : {Graph1, Graph2}) {
        // The callback leads to TracesRemoved, which changes the layout and the actions. It is
        // dropped before the charts are cleared, so that tearing down the view runs none of that.
        panel->OnTracesRemoved = nullptr;
        panel->Traces().StopDataCollectors();
        panel->ClearEventChart();
    }
    // The tree borrows FEventRows, a member that is destroyed before the base class deletes the
    // child widgets. Clearing the tree here leaves it no rows to read in between.
    vstEvents->ClearRows();
    ClearHeaderRequests();
    // Goes after the loop above, because real-time traces were handed this queue as a plain
    // pointer in AddDataStreamToGraph.
    FClientQueue.reset();
}

// ---- Layout ----

void TMeasurementViewNew::BuildSystemBar()
{
    const auto newAction = [this](const char *caption, int code) {
        auto *action = new TSecureAction(this);
        action->setText(QString::fromLatin1(caption));
        action->SetActionID(code);
        return action;
    };
    actSaveToFile = newAction("Save to File", ACTION_MEASUREMENT_SAVE_DATA);
    actViewReport = newAction("View Report", ACTION_MEASUREMENT_PRINT_GRAPH);
    actAutoRefresh = newAction("Auto Refresh (Real-time)", ACTION_MEASUREMENT_AUTO_REFRESH);
    actAutoRefresh->setCheckable(true);
    actAutoRefresh->setVisible(false);
    // Both output actions ask to be enabled while either graph holds a trace. The answer is worked
    // out when DoUpdate runs, so code that adds or removes traces has to reach UpdateOutputActions
    // or the buttons keep their old state.
    const auto withTraces = [this](TSecureAction &, TSecureActionSettings &requested) {
        requested.Visible = true;
        requested.Enabled = Graph1->Traces().Count() > 0 || Graph2->Traces().Count() > 0;
    };
    actSaveToFile->SetOnSecureUpdate(withTraces);
    actViewReport->SetOnSecureUpdate(withTraces);
    // Visibility comes from FShowAutoRefresh and not from the action itself, which is why
    // ShowAutoRefresh sets that flag before it calls DoUpdate.
    actAutoRefresh->SetOnSecureUpdate([this](TSecureAction &, TSecureActionSettings &requested) {
        requested.Visible = FShowAutoRefresh;
        requested.Enabled = true;
    });
    connect(actSaveToFile, &QAction::triggered, this, [this] { Guarded([this] { SaveToFile(TCommandSource::SystemBar); }); });
    connect(actViewReport, &QAction::triggered, this, [this] { Guarded([this] { ViewReport(TCommandSource::SystemBar); }); });

    const auto newButton = [this](QAction *action, const char *name) {
        auto *button = new QToolButton(PanelSite);
        button->setObjectName(QString::fromLatin1(name));
        button->setDefaultAction(action);
        button->setAutoRaise(true);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setFixedWidth(SystemBarButtonWidth);
        SiteBar().addWidget(button);
        return button;
    };
    bnSaveToFile = newButton(actSaveToFile, "bnSaveToFile");
    bnViewReport = newButton(actViewReport, "bnViewReport");

    cbAutoRefresh = new QCheckBox(actAutoRefresh->text(), PanelSite);
    cbAutoRefresh->setObjectName(QStringLiteral("cbAutoRefresh"));
    cbAutoRefresh->setVisible(false);
    SiteBar().addWidget(cbAutoRefresh);
    // The box shows the action: its rights, its visibility and its state.
    connect(actAutoRefresh, &QAction::changed, this, [this] {
        cbAutoRefresh->setVisible(actAutoRefresh->isVisible());
        cbAutoRefresh->setEnabled(actAutoRefresh->isEnabled());
        const QSignalBlocker blocker(cbAutoRefresh);
        cbAutoRefresh->setChecked(actAutoRefresh->isChecked());
    });
    // clicked and triggered come from the operator, not from setChecked. SetAutoRefresh can
    // therefore set both the box and the action to match without being called again.
    connect(cbAutoRefresh, &QCheckBox::clicked, this, [this](bool checked) {
        if (actAutoRefresh->isEnabled())
            Guarded([this, checked] { SetAutoRefresh(checked); });
    });
    connect(actAutoRefresh, &QAction::triggered, this, [this](bool checked) {
        Guarded([this, checked] { SetAutoRefresh(checked); });
    });
}

// Built hidden. OnClientQueueException fills mmDetails first, then the panel is shown there or,
// for failures other than a memory job's, in MSG_OPENERRORPANEL. SetID and RetryClick hide it
// again.
void TMeasurementViewNew::BuildErrorPanel()
{
    pnError = new QFrame(pnBaseBody);
    pnError->setObjectName(QStringLiteral("pnError"));
    // A plain child frame does not paint its palette's Window colour by itself; without this the
    // panel would keep its parent's background.
    pnError->setAutoFillBackground(true);
    QPalette palette = pnError->palette();
    palette.setColor(QPalette::Window, ErrorPanelColour);
    pnError->setPalette(palette);
    auto *layout = new QGridLayout(pnError);
    auto *icon = new QLabel(pnError);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
    layout->addWidget(icon, 0, 0, 2, 1, Qt::AlignTop);
    lbStatus = new QLabel(QStringLiteral("Status: "), pnError);
    lbStatusText = new QLabel(QStringLiteral("Communication error with monitor"), pnError);
    QFont bold = lbStatusText->font();
    bold.setBold(true);
    lbStatusText->setFont(bold);
    layout->addWidget(lbStatus, 0, 1);
    layout->addWidget(lbStatusText, 0, 2);
    layout->addWidget(new QLabel(QStringLiteral("Details:"), pnError), 1, 1, Qt::AlignTop);
    mmDetails = new QPlainTextEdit(pnError);
    mmDetails->setObjectName(QStringLiteral("mmDetails"));
    mmDetails->setReadOnly(true);
    mmDetails->setFixedHeight(48);
    layout->addWidget(mmDetails, 1, 2);
    bnRetry = new QPushButton(QStringLiteral("Retry"), pnError);
    bnRetry->setObjectName(QStringLiteral("bnRetry"));
    layout->addWidget(bnRetry, 1, 3, Qt::AlignTop);
    layout->setColumnStretch(2, 1);
    connect(bnRetry, &QPushButton::clicked, this, [this] { Guarded([this] { RetryClick(); }); });
    pnError->hide();
    Body().addWidget(pnError);
}

void TMeasurementViewNew::BuildNavigation()
{
    pnNavigation = new QFrame(pnBaseBody);
    pnNavigation->setObjectName(QStringLiteral("pnNavigation"));
    pnNavigation->setFixedWidth(NavigationWidth);
    auto *layout = new QVBoxLayout(pnNavigation);
    layout->setContentsMargins(4, 4, 4, 4);

    pcSelection = new QTabWidget(pnNavigation);
    pcSelection->setObjectName(QStringLiteral("pcSelection"));
    pcSelection->setStyleSheet(QStringLiteral("QTabBar::tab { width: 130px; height: 24px; }"));
    layout->addWidget(pcSelection, 1);
    BuildEventsPanel();
    BuildBlockTab();
    BuildStringTab();
    // One events panel serves both tabs. Adding it to the other tab's area takes it out of the
    // first layout and reparents it, so whoever changes the tab with signals blocked must also
    // move the panel, as ShowDataFromParams does.
    FBlockEventsArea->addWidget(pnEvents, 1);

    auto *buttons = new QHBoxLayout;
    bnAdd1 = new QPushButton(pnNavigation);
    bnAdd1->setObjectName(QStringLiteral("bnAdd1"));
    bnAdd2 = new QPushButton(pnNavigation);
    bnAdd2->setObjectName(QStringLiteral("bnAdd2"));
    buttons->addWidget(bnAdd1);
    buttons->addWidget(bnAdd2);
    layout->addLayout(buttons);
    cbClearGraph = new QCheckBox(QStringLiteral("Clear graph before graphing"), pnNavigation);
    cbClearGraph->setObjectName(QStringLiteral("cbClearGraph"));
    layout->addWidget(cbClearGraph);

    connect(bnAdd1, &QPushButton::clicked, this, [this] { Guarded([this] { ButtonAdd1Click(); }); });
    connect(bnAdd2, &QPushButton::clicked, this, [this] { Guarded([this] { ButtonAdd2Click(); }); });
    connect(cbClearGraph, &QCheckBox::toggled, this, [this](bool checked) {
        // Reads the present settings, changes one field and writes the whole back, so that
        // settings changed elsewhere since the view was built are kept.
        TVeltoClientIniConsts settings = VeltoClientIniConsts();
        settings.MeasurementGraphAutoClear = checked;
        SetVeltoClientIniConsts(settings);
        ApplyClearGraphBox();
    });
    // Connected after both tabs are in. Adding the first page to an empty tab widget makes it
    // current and emits currentChanged, which would run ListEvents before FormCreate has made the
    // filter it reads.
    connect(pcSelection, &QTabWidget::currentChanged, this, [this] { Guarded([this] { DisplayEvents(); }); });
}

void TMeasurementViewNew::BuildBlockTab()
{
    tsBlock = new QWidget;
    tsBlock->setObjectName(QStringLiteral("tsBlock"));
    auto *layout = new QVBoxLayout(tsBlock);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(3);

    auto *stringRow = new QHBoxLayout;
    stringRow->addWidget(new QLabel(QStringLiteral("String:"), tsBlock));
    cbStrings = new QComboBox(tsBlock);
    cbStrings->setObjectName(QStringLiteral("cbStrings"));
    stringRow->addWidget(cbStrings, 1);
    layout->addLayout(stringRow);

    auto *selectionRow = new QHBoxLayout;
    selectionRow->addWidget(new QLabel(QStringLiteral("Selection"), tsBlock));
    selectionRow->addStretch(1);
    selectionRow->addWidget(new QLabel(QStringLiteral("Go to MB#"), tsBlock));
    edGotoMB = new QLineEdit(tsBlock);
    edGotoMB->setObjectName(QStringLiteral("edGotoMB"));
    edGotoMB->setFixedWidth(44);
    // Takes digits or nothing, so GotoMonoblock has no letters or signs to deal with; the empty
    // text is let through and handled there.
    edGotoMB->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edGotoMB));
    selectionRow->addWidget(edGotoMB);
    layout->addLayout(selectionRow);

    auto *selectAllRow = new QHBoxLayout;
    cbSelectAll = new QCheckBox(tsBlock);
    cbSelectAll->setObjectName(QStringLiteral("cbSelectAll"));
    lbSelectAll = new TClickLabel(QStringLiteral("Select All"), [this] { cbSelectAll->toggle(); }, tsBlock);
    selectAllRow->addWidget(lbSelectAll);
    selectAllRow->addWidget(cbSelectAll);
    selectAllRow->addStretch(1);
    layout->addLayout(selectAllRow);

    pnMeasurementTypes = new QWidget(tsBlock);
    pnMeasurementTypes->setObjectName(QStringLiteral("pnMeasurementTypes"));
    FTypeLayout = new QVBoxLayout(pnMeasurementTypes);
    FTypeLayout->setContentsMargins(2, 2, 2, 2);
    FTypeLayout->setSpacing(0);
    FTypeLayout->setAlignment(Qt::AlignTop);
    pnMeasurementTypes->setFixedHeight(5);
    layout->addWidget(pnMeasurementTypes);

    clbMonoblocks = new QListWidget(tsBlock);
    clbMonoblocks->setObjectName(QStringLiteral("clbMonoblocks"));
    // Four columns of blocks.
    clbMonoblocks->setFlow(QListView::LeftToRight);
    clbMonoblocks->setWrapping(true);
    clbMonoblocks->setResizeMode(QListView::Adjust);
    // A cell is (329 - 40) / 4 = 72 px wide. Four take 288 px, and the margins, the frame and a
    // scroll bar must fit into the remaining 41 px or the fourth column wraps.
    clbMonoblocks->setGridSize(QSize((NavigationWidth - 40) / 4, 18));
    clbMonoblocks->setMinimumHeight(80);
    layout->addWidget(clbMonoblocks, 1);

    FBlockEventsArea = new QVBoxLayout;
    layout->addLayout(FBlockEventsArea, 2);
    pcSelection->addTab(tsBlock, QStringLiteral("Block"));

    // activated reports the operator's choice and not setCurrentIndex, so code may fill the
    // drop-down and select in it without starting a listing; such code calls the follow-up methods
    // itself.
    connect(cbStrings, &QComboBox::activated, this, [this] { Guarded([this] { StringChanged(); }); });
    connect(cbSelectAll, &QCheckBox::toggled, this, [this] { SelectAllChanged(); });
    // Runs on each edit, not on Enter: typing 12 looks up block 1 first and then block 12. Text
    // set by the program does not start a search.
    connect(edGotoMB, &QLineEdit::textEdited, this, [this] { Guarded([this] { GotoMonoblock(); }); });
}

void TMeasurementViewNew::BuildStringTab()
{
    tsString = new QWidget;
    tsString->setObjectName(QStringLiteral("tsString"));
    auto *layout = new QVBoxLayout(tsString);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(3);

    auto *typePanel = new QWidget(tsString);
    typePanel->setFixedHeight(StringTypePanelHeight);
    auto *typeLayout = new QVBoxLayout(typePanel);
    typeLayout->setContentsMargins(0, 0, 0, 0);
    typeLayout->addWidget(new QLabel(QStringLiteral("Measurement Type:"), typePanel));
    cbMeasurementType = new QComboBox(typePanel);
    cbMeasurementType->setObjectName(QStringLiteral("cbMeasurementType"));
    typeLayout->addWidget(cbMeasurementType);
    layout->addWidget(typePanel);
    layout->addWidget(new QLabel(QStringLiteral("Selection"), tsString));

    clbStrings = new QListWidget(tsString);
    clbStrings->setObjectName(QStringLiteral("clbStrings"));
    clbStrings->setMinimumHeight(80);
    layout->addWidget(clbStrings, 1);

    FStringEventsArea = new QVBoxLayout;
    layout->addLayout(FStringEventsArea, 2);
    pcSelection->addTab(tsString, QStringLiteral("String"));

    connect(cbMeasurementType, &QComboBox::activated, this, [this] { Guarded([this] { StringOptionsListStrings(); }); });
    // itemChanged fires for check marks set by code too. Filling or checking this list therefore
    // needs a QSignalBlocker, or each row would start a listing of its own.
    connect(clbStrings, &QListWidget::itemChanged, this, [this] { Guarded([this] { StringListClicked(); }); });
}

void TMeasurementViewNew::BuildEventsPanel()
{
    pnEvents = new QFrame;
    pnEvents->setObjectName(QStringLiteral("pnEvents"));
    auto *layout = new QVBoxLayout(pnEvents);
    layout->setContentsMargins(0, 4, 0, 0);
    layout->setSpacing(3);

    auto *sourceRow = new QHBoxLayout;
    sourceRow->addWidget(new QLabel(QStringLiteral("<b>Events</b>"), pnEvents));
    sourceRow->addStretch(1);
    rbDatabase = new QRadioButton(pnEvents);
    rbDatabase->setObjectName(QStringLiteral("rbDatabase"));
    rbDatabase->setChecked(true);
    lbDatabase = new TClickLabel(QStringLiteral("Database"), [this] { rbDatabase->click(); }, pnEvents);
    rbRealTime = new QRadioButton(pnEvents);
    rbRealTime->setObjectName(QStringLiteral("rbRealTime"));
    lbRealTime = new TClickLabel(QStringLiteral("Real time"), [this] { rbRealTime->click(); }, pnEvents);
    sourceRow->addWidget(rbDatabase);
    sourceRow->addWidget(lbDatabase);
    sourceRow->addWidget(rbRealTime);
    sourceRow->addWidget(lbRealTime);
    layout->addLayout(sourceRow);

    auto *filterRow = new QHBoxLayout;
    bnEditFilter = new QPushButton(QStringLiteral("Edit Filter"), pnEvents);
    bnEditFilter->setObjectName(QStringLiteral("bnEditFilter"));
    lbFilter = new QLabel(pnEvents);
    lbFilter->setObjectName(QStringLiteral("lbFilter"));
    bnRefresh = new QToolButton(pnEvents);
    bnRefresh->setObjectName(QStringLiteral("bnRefresh"));
    bnRefresh->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    bnRefresh->setToolTip(QStringLiteral("Refresh"));
    bnRefresh->hide();
    filterRow->addWidget(bnEditFilter);
    filterRow->addWidget(lbFilter, 1);
    filterRow->addWidget(bnRefresh);
    layout->addLayout(filterRow);

    auto *legendRow = new QHBoxLayout;
    imgCharge = new QLabel(pnEvents);
    imgCharge->setPixmap(ChargeEventGlyph(14));
    lbCharge = new QLabel(QStringLiteral("Charge"), pnEvents);
    imgDischarge = new QLabel(pnEvents);
    imgDischarge->setPixmap(DischargeEventGlyph(14));
    lbDischarge = new QLabel(QStringLiteral("Discharge"), pnEvents);
    legendRow->addWidget(imgCharge);
    legendRow->addWidget(lbCharge);
    legendRow->addSpacing(12);
    legendRow->addWidget(imgDischarge);
    legendRow->addWidget(lbDischarge);
    legendRow->addStretch(1);
    layout->addLayout(legendRow);

    vstEvents = new TEventListTree(pnEvents);
    vstEvents->setObjectName(QStringLiteral("vstEvents"));
    layout->addWidget(vstEvents, 1);
    // The selection is kept as a time and not as a row or pointer, because the rows are rebuilt on
    // each listing. Reselect then finds the event again by its TimeStamp.
    vstEvents->OnEventFocused = [this](TDateTime stamp) { FSelectedEvent = stamp; };
    vstEvents->OnSortColumnClicked = [this](int column) { SortColumnClicked(column); };

    // The two radio buttons share a parent and so exclude each other. One switch toggles both, and
    // listening to just one of them gives one listing for it instead of two.
    connect(rbDatabase, &QRadioButton::toggled, this, [this] { Guarded([this] { DataSourceChanged(); }); });
    connect(bnEditFilter, &QPushButton::clicked, this, [this] { Guarded([this] { EditFilterClick(); }); });
    connect(bnRefresh, &QToolButton::clicked, this, [this] { Guarded([this] { ListEvents(); }); });
}

void TMeasurementViewNew::BuildGraphs()
{
    const auto options = [this](int graph) {
        TEventGraphPanelOptions panel;
        panel.Graph = graph;
        // Calls through FColourDraw at the time of drawing instead of handing over its present
        // value, so a function set later by SetColourDraw also reaches these panels.
        panel.ColourDraw = [this] { return FColourDraw(); };
        panel.SiteName = [](int id) { return TCvR3300GuiMgr::Singleton().GetSiteName(id); };
        panel.MonitorType = [](int id) { return TCvR3300GuiMgr::Singleton().GetMonitorType(id); };
        panel.ErrorCodes = &FErrorCodesList;
        return panel;
    };
    spGraphs = new QSplitter(Qt::Vertical, pnBaseBody);
    spGraphs->setObjectName(QStringLiteral("spGraphs"));
    spGraphs->setChildrenCollapsible(false);
    Graph1 = new TEventGraphPanel(options(1), spGraphs);
    Graph1->setObjectName(QStringLiteral("Graph1"));
    Graph2 = new TEventGraphPanel(options(2), spGraphs);
    Graph2->setObjectName(QStringLiteral("Graph2"));
    spGraphs->addWidget(Graph1);
    spGraphs->addWidget(Graph2);
    // Stays hidden until FGraphHeightRatio rises above 0, which ButtonAdd2Click brings about.
    Graph2->hide();

    for (TEventGraphPanel *panel : {Graph1, Graph2}) {
        const int graph = panel->Graph();
        // A command from a graph's own menu names that graph, so GetSelectedGraph needs no choice;
        // the system bar's commands have to find one.
        const TCommandSource menu = graph == 1 ? TCommandSource::Graph1Menu : TCommandSource::Graph2Menu;
        connect(panel->SaveToFileAction, &QAction::triggered, this, [this, menu] { Guarded([this, menu] { SaveToFile(menu); }); });
        connect(panel->ViewReportAction, &QAction::triggered, this, [this, menu] { Guarded([this, menu] { ViewReport(menu); }); });
        panel->OnTracesRemoved = [this, graph] { TracesRemoved(graph); };
    }
    if (Graph2->CloseButton)
        connect(Graph2->CloseButton, &QToolButton::clicked, this, [this] { CloseGraph2(); });
    // A drag stores graph 2's share of the height, which FormResize applies again when the window
    // changes: 150 of 600 px gives 0.25. Moves made while FormResize sets the sizes are passed
    // over, and a ratio of 0 is left alone because it means that graph 2 is hidden.
    connect(spGraphs, &QSplitter::splitterMoved, this, [this] {
        if (!FSettingGraphSizes && FGraphHeightRatio > 0 && spGraphs->height() > 0)
            FGraphHeightRatio = static_cast<float>(Graph2->height()) / static_cast<float>(spGraphs->height());
    });
}

// ---- Life cycle ----

void TMeasurementViewNew::FormCreate()
{
    FClientQueue = std::make_unique<TClientMonitorQueue>();
    FClientQueue->SetAutoR3300ID(false);
    FClientQueue->SetOnException([this](TJob &job, const std::exception &e) { OnClientQueueException(&job, e); });
    FClientQueue->SetJobStart([this] { DoGetRTDataStarted(); });
    FClientQueue->SetJobComplete([this] { DoGetRTDataCompleted(); });

    FMeasurementViewFilter = new TFormMeasurementViewFilter(this);
    const TDateTime today = Now();
    // TDateTime counts in days, so this asks for the last ninety days. The event type is read from
    // the filter and passed back, leaving it as it was.
    FMeasurementViewFilter->SetCustom(FMeasurementViewFilter->GetEventType(), 0, today - 90.0, today);
    FSortColumn = 1;
    DisplayFilter();
    {
        // Changing the page would run DisplayEvents, and with it a listing, before a system has
        // been set.
        const QSignalBlocker blocker(pcSelection);
        pcSelection->setCurrentWidget(tsBlock);
    }
    // Graph 1 opens on its help page, when it has one, until AddToChart(1) turns to the graph.
    // Graph 2 starts hidden and goes straight to its graph page.
    if (Graph1->HelpPage)
        Graph1->Pages->setCurrentWidget(Graph1->HelpPage);
    Graph2->Pages->setCurrentWidget(Graph2->GraphPage);
    UpdateOutputActions();
}

void TMeasurementViewNew::showEvent(QShowEvent *event)
{
    TBaseSiteSelectForm::showEvent(event);
    FormShow();
}

void TMeasurementViewNew::hideEvent(QHideEvent *event)
{
    FormHide();
    TBaseSiteSelectForm::hideEvent(event);
}

void TMeasurementViewNew::resizeEvent(QResizeEvent *event)
{
    TBaseSiteSelectForm::resizeEvent(event);
    FormResize();
}

void TMeasurementViewNew::FormShow()
{
    // A failed server call is passed on with a null job. OnClientQueueException tells it by that
    // from a failure of a job in the view's queue.
    SetServerErrorHandler(FErrorSlotToken, [this](const std::exception &e) { OnClientQueueException(nullptr, e); });
    // FormHide stops the collectors of both graphs without touching the box, so the box still
    // tells here whether they were running and should start again.
    if (cbAutoRefresh->isChecked()) {
        Graph1->Traces().StartDataCollectors();
        Graph2->Traces().StartDataCollectors();
    }
    FormResize();
}

void TMeasurementViewNew::FormHide()
{
    Graph1->Traces().StopDataCollectors();
    Graph2->Traces().StopDataCollectors();
    ClearServerErrorHandler();
}

// The captions say what the click handlers do with the same box: "Show" clears the graph first,
// "Add" plots over what is there.
void TMeasurementViewNew::ApplyClearGraphBox()
{
    const bool show = cbClearGraph->isChecked();
    bnAdd1->setText(show ? QStringLiteral("Show on Graph 1") : QStringLiteral("Add to Graph 1"));
    bnAdd2->setText(show ? QStringLiteral("Show on Graph 2") : QStringLiteral("Add to Graph 2"));
}

void TMeasurementViewNew::SetColourDraw(TColourDraw draw) { FColourDraw = std::move(draw); }

// ---- The system ----

void TMeasurementViewNew::SetID(std::int32_t id)
{
    const TWaitCursor wait;
    TBaseSiteSelectForm::SetID(id);
    pnError->hide();
    // Set before the lists below are filled, because their server requests take the system from
    // this member and not from the argument.
    FR3300ID = id;

    rbDatabase->show();
    rbRealTime->hide();
    switch (TCvR3300GuiMgr::Singleton().GetMonitorType(id)) {
    case R3300MonitorType:
        SetVisible({rbDatabase, lbDatabase, rbRealTime, lbRealTime}, true);
        break;
    case R3302MonitorType: {
        SetVisible({rbDatabase, lbDatabase, rbRealTime, lbRealTime}, false);
        // Its events come from the database only, whatever was chosen for
        // the system before; the list is read below.
        const QSignalBlocker blocker(rbDatabase);
        rbDatabase->setChecked(true);
        bnEditFilter->setEnabled(true);
        bnRefresh->hide();
        break;
    }
    default:
        break;
    }

    // The tree is emptied before the rows it borrows; in the reverse order it would for a moment
    // refer to rows that are gone.
    vstEvents->ClearRows();
    FEventRows.Clear();
    ClearHeaderRequests();

    // Each step reads what the one before selected: the types depend on the string, and the blocks
    // on both string and type. The String tab likewise needs its type before its strings.
    // ListEvents comes last, since it reads the filled lists.
    MonoblockOptionsListStrings();
    MonoblockOptionsListMeasurementTypes();
    MonoblockOptionsSelectDefaults();
    MonoblockOptionsListMonoblocks();

    StringOptionsListMeasurementTypes();
    StringOptionsSelectDefaults();
    StringOptionsListStrings();

    ListEvents();
}

// Opens the view from a hyperlink: picks tab, type and input, lists the events since the input's
// last discharge, selects the latest of the wanted kind and plots it on graph 1. The five numbers
// are converted before anything changes, so a bad one leaves the view as it was. "discharge" may
// be absent and then counts as false. A level other than 2 or 3 ends after SetID, with nothing
// plotted.
void TMeasurementViewNew::ShowDataFromParams(const std::string &params)
{
    const std::map<std::string, std::string> values = HyperlinkValues(params);
    const int monitor = ParameterInteger(values, "monitor");
    const int stringNumber = ParameterInteger(values, "string");
    const int monoblock = ParameterInteger(values, "monoblock");
    const int level = ParameterInteger(values, "level");
    const int measurement = ParameterInteger(values, "measurement");
    const auto discharge = values.find("discharge");
    const bool wantDischarge = discharge != values.end() && LowerCase(discharge->second) == "true";

    FR3300ID = monitor;
    Graph1->ClearEventChart();
    vstEvents->ClearRows();
    FEventRows.Clear();
    SetID(monitor);

    TCvServerModule calls = ServerCalls();
    int input = -1;
    if (level == BlockLevel) {
        // This input serves to ask for the last discharge and is therefore looked up by voltage,
        // whatever type "measurement" asks to plot. What is plotted follows from the check marks
        // set below.
        input = calls.GetDeviceInputId(monitor, stringNumber, monoblock, BlockVoltageType);
        {
            // With signals on, the tab change would list events before the string and the block
            // are chosen. Blocked, it does not move the events panel, hence the addWidget call
            // that follows.
            const QSignalBlocker blocker(pcSelection);
            pcSelection->setCurrentWidget(tsBlock);
        }
        FBlockEventsArea->addWidget(pnEvents, 1);
        for (QRadioButton *button : FTypeButtons)
            if (button->property("tag").toInt() == measurement)
                button->setChecked(true);
        MonoblockOptionsListStrings();
        // A string number that is not in the drop-down gives index -1;
        // MonoblockOptionsListMonoblocks then leaves the block list empty, and nothing gets
        // checked or plotted.
        cbStrings->setCurrentIndex(cbStrings->findData(stringNumber));
        MonoblockOptionsListMonoblocks();
        for (int row = 0; row < clbMonoblocks->count(); ++row) {
            QListWidgetItem *item = clbMonoblocks->item(row);
            // Written for each row, not just for the wanted one, so that check marks put there by
            // "Select All" go away and a single block is plotted.
            item->setCheckState(item->text() == QString::number(monoblock) ? Qt::Checked : Qt::Unchecked);
        }
    } else if (level == StringLevel) {
        input = calls.GetDeviceInputId(monitor, stringNumber, 0, StringVoltageType);
        {
            const QSignalBlocker blocker(pcSelection);
            pcSelection->setCurrentWidget(tsString);
        }
        FStringEventsArea->addWidget(pnEvents, 1);
        cbMeasurementType->setCurrentIndex(cbMeasurementType->findData(measurement));
        StringOptionsListStrings();
        // Without the blocker each check mark would run StringListClicked and a listing. As that
        // method does not run, FSelectedStrings is rebuilt here by hand.
        const QSignalBlocker blocker(clbStrings);
        FSelectedStrings.clear();
        for (int row = 0; row < clbStrings->count(); ++row) {
            QListWidgetItem *item = clbStrings->item(row);
            const TDeviceInput *listed = FindListedInput(item->data(IdRole).toInt());
            const bool check = listed && listed->GetMBStringNum() == stringNumber;
            item->setCheckState(check ? Qt::Checked : Qt::Unchecked);
            if (check)
                FSelectedStrings.push_back(item->text().toStdString());
        }
    } else
        return;

    const TDateTime last = calls.GetLastEventTimestamp(input, HeaderModeDischarge);
    // -1 means that the input has no discharge on record. The tab and its check marks stay as set,
    // but the filter is left unchanged and nothing is plotted.
    if (last.Value == -1)
        return;
    {
        // Blocked because DataSourceChanged would list the events with the old filter. The lines
        // below do its part for the buttons, and the list is read once, after the new range is in
        // place.
        const QSignalBlocker blocker(rbDatabase);
        rbDatabase->setChecked(true);
    }
    bnEditFilter->setEnabled(true);
    bnRefresh->hide();
    FMeasurementViewFilter->SetCustom(FMeasurementViewFilter->GetEventType(), 0, last, Now());
    DisplayFilter();
    ListEvents();
    // Has to follow ListEvents, which builds the rows, and come before AddToChart, which plots the
    // selected row. The wanted kind decides the row here; the date range starts at the last
    // discharge in either case.
    SelectMostRecentEvent(wantDischarge);

    const TWaitCursor wait;
    AddToChart(1);
    if (Graph1->Traces().Count() > 0) {
        Graph1->SelectLegendRow(0);
        Graph1->ShowLimitsBox->setChecked(true);
        Graph1->RunShowLimits();
    }
}

// On a change of temperature unit the plots are dropped, not converted. A deleted system resets
// the view when it is the one selected; an id that is not a number is ignored.
void TMeasurementViewNew::LocalMessage(const std::string &name, const std::string &data)
{
    if (SameText(name, "CLEVENT_TEMPERATURE_UNIT_CHANGED")) {
        Graph1->ClearEventChart();
        Graph2->ClearEventChart();
        UpdateOutputActions();
    } else if (SameText(name, "CLEVENT_R3300DELETED")) {
        int id = 0;
        if (TryStrToInt(Trim(data), id) && id == Sites().Selected())
            ResetView();
    }
}

void TMeasurementViewNew::ResetView()
{
    Sites().SetCurrentItem(nullptr);
    cbStrings->clear();
    clbMonoblocks->clear();
    // The vector holds plain pointers. It is cleared right after the buttons are deleted, because
    // GetSelectedMonoblockType would otherwise walk over dead ones.
    for (QRadioButton *button : FTypeButtons)
        delete button;
    FTypeButtons.clear();
    pnMeasurementTypes->setFixedHeight(5);
    vstEvents->ClearRows();
    FEventRows.Clear();
    cbMeasurementType->clear();
    {
        const QSignalBlocker blocker(clbStrings);
        clbStrings->clear();
    }
    {
        const QSignalBlocker blocker(cbSelectAll);
        cbSelectAll->setChecked(false);
    }
    Graph1->ClearEventChart();
    Graph2->ClearEventChart();
    UpdateOutputActions();
}

// ---- Data source and failures ----

void TMeasurementViewNew::DataSourceChanged()
{
    // The filter can be edited for the database and the refresh button belongs to real time. Auto
    // refresh stays on offer under "Database" as long as a graph still holds a real-time plot,
    // since that plot can go on growing.
    if (rbDatabase->isChecked()) {
        bnEditFilter->setEnabled(true);
        bnRefresh->hide();
        const bool realTime = Graph1->Traces().HasRealtimePlots() || Graph2->Traces().HasRealtimePlots();
        ShowAutoRefresh(realTime);
    } else {
        bnEditFilter->setEnabled(false);
        bnRefresh->show();
        ShowAutoRefresh(true);
    }
    ListEvents();
}

void TMeasurementViewNew::ShowAutoRefresh(bool show)
{
    FShowAutoRefresh = show;
    actAutoRefresh->setVisible(show);
    actAutoRefresh->DoUpdate();
}

// Tells two kinds of failure apart. A failed TEventMemoryJob concerns a plot already shown, so
// auto refresh stops, the panel opens and the event list stays. Any other job, or a server call
// with its null source, counts as a failed listing: FLoadRealTimeHeaders is set, which later sends
// the view to the database and makes Retry go back to real time.
void TMeasurementViewNew::OnClientQueueException(TJob *source, const std::exception &error)
{
    mmDetails->setPlainText(QString::fromStdString(CvExceptionClassName(error) + "\n" + error.what()));
    // Qt keeps override cursors on a stack, so a single restore could uncover another busy cursor;
    // the loop takes them all off.
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    if (dynamic_cast<TEventMemoryJob *>(source)) {
        SetAutoRefresh(false);
        pnError->show();
        return;
    }
    FLoadRealTimeHeaders = true;
    // Queued, so that it runs from the event loop after the failed call has unwound. Opening the
    // panel may switch to the database and list again, which would otherwise send new server calls
    // from inside the failing one.
    QMetaObject::invokeMethod(this, [this] { Guarded([this] { MSG_OPENERRORPANEL(); }); }, Qt::QueuedConnection);
}

void TMeasurementViewNew::MSG_OPENERRORPANEL()
{
    SetAutoRefresh(false);
    pnError->show();
    // Checking the button toggles it when real time was chosen, and DataSourceChanged then lists
    // from the database. When it is checked already, no signal comes and the list stays.
    if (FLoadRealTimeHeaders)
        rbDatabase->setChecked(true);
}

void TMeasurementViewNew::RetryClick()
{
    // The flag stays set from the failure until PopulateHeaders has read real-time headers.
    // Selecting real time may list at once, and SetID then fills both tabs afresh. An error
    // reported meanwhile opens the panel by a queued call, so it comes after the hide below.
    if (FLoadRealTimeHeaders) {
        rbRealTime->setChecked(true);
        SetID(FR3300ID);
    }
    pnError->hide();
}

void TMeasurementViewNew::DoGetRTDataStarted()
{
    // Puts up a busy cursor only where no override is active. DoGetRTDataCompleted in turn removes
    // only a busy cursor, so a wait cursor set by other code is not taken off its stack.
    if (!QApplication::overrideCursor())
        QApplication::setOverrideCursor(Qt::BusyCursor);
}

void TMeasurementViewNew::DoGetRTDataCompleted()
{
    Graph1->UpdateRowCount();
    Graph2->UpdateRowCount();
    if (const QCursor *cursor = QApplication::overrideCursor(); cursor && cursor->shape() == Qt::BusyCursor)
        QApplication::restoreOverrideCursor();
}

// ---- Block tab ----

void TMeasurementViewNew::MonoblockOptionsListStrings()
{
    // There is an entry for each string voltage input, with the string number as its data.
    // SelectedStringNumber and findData work on that number and not on the row.
    cbStrings->clear();
    TDeviceInputs inputs;
    ServerCalls().GetDeviceInputsForR3300ByType(FR3300ID, StringVoltageType, inputs);
    for (const TDeviceInput *input : inputs.Records())
        cbStrings->addItem(QString::fromStdString(input->GetDeviceName()), input->GetMBStringNum());
    if (cbStrings->count() > 0)
        cbStrings->setCurrentIndex(0);
}

int TMeasurementViewNew::SelectedStringNumber() const
{
    return cbStrings->currentIndex() < 0 ? -1 : cbStrings->currentData().toInt();
}

void TMeasurementViewNew::MonoblockOptionsListMeasurementTypes()
{
    for (QRadioButton *button : FTypeButtons)
        delete button;
    FTypeButtons.clear();
    if (cbStrings->currentIndex() >= 0) {
        TSupportedMeasurementTypes types;
        ServerCalls().GetSupportedMeasurementTypes(FR3300ID, SelectedStringNumber(), BlockLevel, types);
        for (const TSupportedMeasurementType *type : types.Records()) {
            // Types that cannot be downloaded as events or drawn are left out, so a button on
            // offer leads to something that can be plotted.
            if (!type->GetDoesEventDownload() || !type->GetIsGraphable())
                continue;
            // As children of this panel the buttons exclude one another, and do so separately from
            // the Database and Real time pair.
            auto *button = new QRadioButton(QString::fromStdString(GetName(type->GetDeviceType())), pnMeasurementTypes);
            button->setProperty("tag", type->GetDeviceType());
            button->setFixedHeight(TypeButtonHeight);
            FTypeLayout->addWidget(button);
            connect(button, &QRadioButton::clicked, this, [this] { Guarded([this] { MonoblockOptionsListMonoblocks(); }); });
            FTypeButtons.push_back(button);
        }
    }
    // Three buttons give 3 * 18 + 4 = 58 px; with none, 4 px remain.
    pnMeasurementTypes->setFixedHeight(static_cast<int>(FTypeButtons.size()) * TypeButtonHeight + 4);
}

std::vector<QRadioButton *> TMeasurementViewNew::MeasurementTypeButtons() const { return FTypeButtons; }

// Block voltage is the default. When the string does not support it no button is checked, and
// GetSelectedMonoblockType returns -1 as the type.
void TMeasurementViewNew::MonoblockOptionsSelectDefaults()
{
    if (cbStrings->count() == 0)
        return;
    for (QRadioButton *button : FTypeButtons)
        if (button->property("tag").toInt() == BlockVoltageType)
            button->setChecked(true);
}

int TMeasurementViewNew::GetSelectedMonoblockType() const
{
    for (QRadioButton *button : FTypeButtons)
        if (button->isChecked())
            return button->property("tag").toInt();
    return -1;
}

void TMeasurementViewNew::MonoblockOptionsListMonoblocks()
{
    clbMonoblocks->clear();
    if (cbStrings->currentIndex() < 0)
        return;
    // The list is a member because plotting needs it later: FindListedInput looks up the input of
    // a checked block in it by id.
    FMonoblockDevicesList.Clear();
    ServerCalls().GetDeviceInputsForMBString(FR3300ID, SelectedStringNumber(), GetSelectedMonoblockType(),
                                             FMonoblockDevicesList);
    FMonoblockDevicesList.SetSortFields("MBStringNum,MBNum");
    FMonoblockDevicesList.SetSortAscending(true);
    FMonoblockDevicesList.Sort();
    for (const TDeviceInput *input : FMonoblockDevicesList.Records()) {
        // The block number is the row's text and the input id its data. GotoMonoblock and
        // ShowDataFromParams match the text, plotting uses the id.
        QListWidgetItem *item = CheckItem(*clbMonoblocks, std::to_string(input->GetMBNum()), input->GetDeviceInputID());
        if (cbSelectAll->isChecked())
            item->setCheckState(Qt::Checked);
    }
}

// A new string may support other types, so the buttons are made anew and the type falls back to
// the default before the blocks are listed.
void TMeasurementViewNew::StringChanged()
{
    MonoblockOptionsListMeasurementTypes();
    MonoblockOptionsSelectDefaults();
    MonoblockOptionsListMonoblocks();
    ListEvents();
}

void TMeasurementViewNew::SelectAllChanged()
{
    const Qt::CheckState state = cbSelectAll->isChecked() ? Qt::Checked : Qt::Unchecked;
    for (int row = 0; row < clbMonoblocks->count(); ++row)
        clbMonoblocks->item(row)->setCheckState(state);
}

void TMeasurementViewNew::GotoMonoblock()
{
    pcSelection->setCurrentWidget(tsBlock);
    const QString text = edGotoMB->text();
    if (text.isEmpty() || cbStrings->count() == 0 || clbMonoblocks->count() == 0)
        return;
    const int number = text.toInt();
    TIntegerList stringNumbers;
    TIntegerList ranges;
    // The reply holds string numbers and, in step with them, pairs of first and last block. With
    // strings 1, 2 and ranges 1, 40, 41, 80, block 45 misses 1 to 40, lies within 41 to 80 and so
    // gives string 2. An odd count cannot be split into pairs, and the number is then treated as
    // unknown.
    ServerCalls().GetStringsAndMonoblockForSite(FR3300ID, stringNumbers, ranges);
    int entry = -1;
    if (ranges.Count() % 2 == 0)
        for (int k = 0; k < ranges.Count() / 2; ++k)
            if (ranges.Get(2 * k) <= number && number <= ranges.Get(2 * k + 1)) {
                // The ranges follow the reply's string list, whose order
                // need not be the drop-down's: select by string number.
                if (k < stringNumbers.Count())
                    entry = cbStrings->findData(stringNumbers.Get(k));
                break;
            }
    QPalette palette = edGotoMB->palette();
    // A number outside the ranges colours the field and leaves string, blocks and events as they
    // are, so the operator can go on typing.
    if (entry < 0) {
        palette.setColor(QPalette::Base, UnknownBlockColour);
        edGotoMB->setPalette(palette);
        edGotoMB->setFocus();
        return;
    }
    // setCurrentIndex does not emit activated, so blocks and events are listed by hand. The
    // measurement buttons are not rebuilt, which keeps the type the operator had chosen.
    cbStrings->setCurrentIndex(entry);
    MonoblockOptionsListMonoblocks();
    ListEvents();
    // Matches the whole text: 1 does not find 10. The block becomes the current row, but its check
    // mark is not changed.
    const QList<QListWidgetItem *> found = clbMonoblocks->findItems(text, Qt::MatchExactly);
    if (!found.isEmpty())
        clbMonoblocks->setCurrentItem(found.front());
    palette.setColor(QPalette::Base, Qt::white);
    edGotoMB->setPalette(palette);
    edGotoMB->setFocus();
}

// ---- String tab ----

void TMeasurementViewNew::StringOptionsListMeasurementTypes()
{
    cbMeasurementType->clear();
    TSupportedMeasurementTypes types;
    ServerCalls().GetSupportedMeasurementTypes(FR3300ID, AllStrings, StringLevel, types);
    for (const TSupportedMeasurementType *type : types.Records())
        if (type->GetDoesEventDownload() && type->GetIsGraphable())
            cbMeasurementType->addItem(QString::fromStdString(GetName(type->GetDeviceType())), type->GetDeviceType());
}

// When string voltage is not among the listed types findData gives -1, the drop-down shows no
// choice and GetSelectedStringType returns -1.
void TMeasurementViewNew::StringOptionsSelectDefaults()
{
    cbMeasurementType->setCurrentIndex(cbMeasurementType->findData(StringVoltageType));
}

int TMeasurementViewNew::GetSelectedStringType() const
{
    return cbMeasurementType->currentIndex() < 0 ? -1 : cbMeasurementType->currentData().toInt();
}

void TMeasurementViewNew::StringOptionsListStrings()
{
    if (FR3300ID == -1)
        return;
    const QSignalBlocker blocker(clbStrings);
    clbStrings->clear();
    FStringDevicesList.Clear();
    ServerCalls().GetDeviceInputsForR3300ByType(FR3300ID, GetSelectedStringType(), FStringDevicesList);
    FStringDevicesList.SetSortFields("MBStringNum,MBNum");
    FStringDevicesList.SetSortAscending(true);
    FStringDevicesList.Sort();
    for (const TDeviceInput *input : FStringDevicesList.Records()) {
        QListWidgetItem *item = CheckItem(*clbStrings, input->GetDeviceName(), input->GetDeviceInputID());
        // Check marks are carried over by device name, so a string checked for one measurement
        // type stays checked when another type lists a string of the same name.
        if (std::find(FSelectedStrings.begin(), FSelectedStrings.end(), input->GetDeviceName()) != FSelectedStrings.end())
            item->setCheckState(Qt::Checked);
    }
}

void TMeasurementViewNew::StringListClicked()
{
    StringOptionsListEvents();
    FSelectedStrings.clear();
    for (int row = 0; row < clbStrings->count(); ++row)
        if (clbStrings->item(row)->checkState() == Qt::Checked)
            FSelectedStrings.push_back(clbStrings->item(row)->text().toStdString());
}

// ---- The event list ----

bool TMeasurementViewNew::BlockTabActive() const { return pcSelection->currentWidget() == tsBlock; }

void TMeasurementViewNew::DisplayEvents()
{
    (BlockTabActive() ? FBlockEventsArea : FStringEventsArea)->addWidget(pnEvents, 1);
    ListEvents();
}

void TMeasurementViewNew::ListEvents()
{
    if (BlockTabActive())
        MonoblockOptionsListEvents();
    else
        StringOptionsListEvents();
}

void TMeasurementViewNew::ClearHeaderRequests() { FHeaderRequests.clear(); }

// Adds the request whose headers stand for the string's events. It needs exactly one voltage
// input; with none or several, the string adds nothing to the list. The input is copied because
// the reply list ends with this method, while the request lives until the next listing.
void TMeasurementViewNew::RequestStringVoltageInput(int stringNumber)
{
    TDeviceInputs inputs;
    ServerCalls().GetDeviceInputsForMBString(FR3300ID, stringNumber, StringVoltageType, inputs);
    if (inputs.Count() != 1)
        return;
    FHeaderRequests.push_back({CopyInput(*static_cast<TDeviceInput *>(inputs.GetItem(0))),
                               std::make_unique<TDeviceInputDataHeaders>()});
}

// The events shown are those of the selected string, read through its voltage input; which blocks
// are checked matters only when plotting. Without a string or blocks no request is made, and the
// list is rebuilt empty.
void TMeasurementViewNew::MonoblockOptionsListEvents()
{
    ClearHeaderRequests();
    if (cbStrings->currentIndex() >= 0 && clbMonoblocks->count() > 0 &&
        clbMonoblocks->item(0)->data(IdRole).toInt() != 0) {
        RequestStringVoltageInput(SelectedStringNumber());
        PopulateHeaders();
    }
    BuildEventsDisplayList();
    ReselectEvent();
}

// Follows each checked row from its input id to its string number, and from there to that string's
// voltage input, whatever type is selected above. With strings 1 and 2 checked there are two
// requests, and charges of both that start within the group window end up in one group row.
void TMeasurementViewNew::StringOptionsListEvents()
{
    ClearHeaderRequests();
    for (int row = 0; row < clbStrings->count(); ++row) {
        const QListWidgetItem *item = clbStrings->item(row);
        if (item->checkState() != Qt::Checked)
            continue;
        for (const TDeviceInput *input : FStringDevicesList.Records())
            if (input->GetDeviceInputID() == item->data(IdRole).toInt()) {
                RequestStringVoltageInput(input->GetMBStringNum());
                break;
            }
    }
    PopulateHeaders();
    BuildEventsDisplayList();
    ReselectEvent();
}

void TMeasurementViewNew::PopulateHeaders()
{
    TCvServerModule calls = ServerCalls();
    for (THeaderRequest &request : FHeaderRequests) {
        const TListUpdate update(*request.Headers);
        request.Headers->Clear();
        // The filter's dates, mode and duration travel with a database request. The real-time
        // request takes none of them and returns what the server gives for the input.
        if (rbDatabase->isChecked()) {
            const TWaitCursor wait;
            calls.GetDeviceInputHeadersByFilter(request.DeviceInput->GetDeviceInputID(),
                                                FMeasurementViewFilter->GetFromDate(),
                                                FMeasurementViewFilter->GetToDate(), FMeasurementViewFilter->GetMode(),
                                                FMeasurementViewFilter->GetDuration(), MostHeadersAsked,
                                                *request.Headers);
        } else {
            calls.GetDeviceInputRTDataHeaders(*request.DeviceInput, *request.Headers);
            // Reached after the real-time call has returned, so a later Retry no longer reloads
            // the list. The headers also go into the cache, where GetHeaderFromCache finds them
            // when one is plotted.
            FLoadRealTimeHeaders = false;
            for (const TDeviceInputDataHeader *header : request.Headers->Records())
                FRTHeaders.Add(*header);
        }
    }
}

// Adds the rows of all requests, then filters, then sorts, in the order TEventRows asks for. The
// tree lets go of the old rows first and borrows the new ones at the end.
void TMeasurementViewNew::BuildEventsDisplayList()
{
    vstEvents->ClearRows();
    FEventRows.Clear();
    for (const THeaderRequest &request : FHeaderRequests)
        for (const TDeviceInputDataHeader *header : request.Headers->Records())
            FEventRows.AddListHeader(*header, request.DeviceInput->GetMBStringNum());
    // Works on the built rows, so the filter's event type applies to real-time events too,
    // although its date range does not.
    FEventRows.FilterList(FMeasurementViewFilter->GetEventType());
    FEventRows.Sort(FSortColumn, FSortAscending);
    vstEvents->Display(FEventRows);
}

void TMeasurementViewNew::SortColumnClicked(int column)
{
    // The direction turns with each click. Sorting moves the rows within the list the tree has
    // borrowed, so they are displayed anew and the selection is found again by its time.
    FSortAscending = !FSortAscending;
    FEventRows.Sort(column, FSortAscending);
    vstEvents->Display(FEventRows);
    ReselectEvent();
}

void TMeasurementViewNew::ReselectEvent() { vstEvents->Reselect(FSelectedEvent); }

void TMeasurementViewNew::SelectMostRecentEvent(bool discharge)
{
    // MostRecent returns an index in the present order, so sorting and displaying come first. When
    // no visible row is of that kind it returns -1, and SelectRow then selects nothing.
    FEventRows.Sort(1, false);
    vstEvents->Display(FEventRows);
    vstEvents->SelectRow(FEventRows.MostRecent(discharge));
}

void TMeasurementViewNew::DisplayFilter()
{
    lbFilter->setText(QString::fromStdString(FMeasurementViewFilter->DescribeDateRange() + " - " +
                                             FMeasurementViewFilter->DescribeDuration()));
    const TMeasurementFilterEventType type = FMeasurementViewFilter->GetEventType();
    SetVisible({imgCharge, lbCharge}, type == EVENT_CHARGE_AND_DISCHARGE || type == EVENT_CHARGE_ONLY);
    SetVisible({imgDischarge, lbDischarge}, type == EVENT_CHARGE_AND_DISCHARGE || type == EVENT_DISCHARGE_ONLY);
}

void TMeasurementViewNew::EditFilterClick()
{
    // The result of the dialog is not looked at: label, legend and list are refreshed however it
    // was closed.
    FMeasurementViewFilter->exec();
    DisplayFilter();
    ListEvents();
}

// On a miss this reads all real-time headers of the input, caches them and looks once more; the
// result is null when the input is unknown or no header starts exactly at start. The pointer
// belongs to the cache and holds until its next Add.
const TDeviceInputDataHeader *TMeasurementViewNew::GetHeaderFromCache(std::int32_t deviceInputId, TDateTime start)
{
    if (const TDeviceInputDataHeader *cached = FRTHeaders.Find(deviceInputId, start))
        return cached;
    TCvServerModule calls = ServerCalls();
    TDeviceInputs inputs;
    if (const TDeviceInput *input = calls.GetDeviceInputByID(deviceInputId, inputs)) {
        TDeviceInputDataHeaders headers;
        calls.GetDeviceInputRTDataHeaders(*input, headers);
        for (const TDeviceInputDataHeader *header : headers.Records())
            FRTHeaders.Add(*header);
    }
    return FRTHeaders.Find(deviceInputId, start);
}

// ---- Plotting ----

TEventGraphPanel &TMeasurementViewNew::Graph(int graph) const { return graph == 2 ? *Graph2 : *Graph1; }

void TMeasurementViewNew::ButtonAdd1Click()
{
    if (cbClearGraph->isChecked())
        Graph1->ClearEventChart();
    AddToChart(1);
}

void TMeasurementViewNew::ButtonAdd2Click()
{
    if (cbClearGraph->isChecked())
        Graph2->ClearEventChart();
    AddToChart(2);
    // Tested after clearing and plotting, because clearing can hide an empty graph 2 and set the
    // ratio to 0. From 0 it opens at half the height; a share set by dragging is kept otherwise.
    if (FGraphHeightRatio == 0) {
        FGraphHeightRatio = 0.5F;
        FormResize();
    }
}

void TMeasurementViewNew::AddToChart(int graph)
{
    const TWaitCursor wait;
    TEventGraphPanel &panel = Graph(graph);
    panel.ResetZoom();
    if (graph == 1 && panel.HelpPage && panel.Pages->currentWidget() == panel.HelpPage)
        panel.Pages->setCurrentWidget(panel.GraphPage);
    // AddDataStreamToGraph reads the target from this member, so it must be set before
    // AddSelectedEventMemories runs.
    FSelectedGraph = graph;
    // What was plotted before a failure stays, with its table and title.
    struct TAfterPlotting {
        TMeasurementViewNew &View;
        TEventGraphPanel &Panel;
        ~TAfterPlotting()
        {
            // The time axis spans the traces, as it does unzoomed.
            Panel.ResetZoom();
            Panel.AfterPlotting();
            View.UpdateOutputActions();
        }
    } after{*this, panel};
    AddSelectedEventMemories();
}

void TMeasurementViewNew::AddSelectedEventMemories()
{
    const TEventDisplay *selected = vstEvents->SelectedEvent();
    if (!selected)
        return;
    // Copied because the pointer leads into the list's rows, which a new listing replaces. A group
    // is plotted by its own time and mode; its children are not walked.
    const TEventDisplay event = *selected;
    const auto plot = [this, &event](std::int32_t input) {
        // The mode decides the source, not the radio button, so a row is read from where its
        // header came from.
        if (IsMemoryRealTime(event.Mode))
            AddRealTimeDataToGraph(input, event.TimeStamp);
        else
            AddDataToGraph(input, event.Mode, event.TimeStamp);
    };
    if (BlockTabActive()) {
        QProgressBar &progress = *Graph(FSelectedGraph).ProgressBar;
        int checked = 0;
        // Counts the checked blocks first, so that the bar's range fits the steps made below, one
        // for each block plotted.
        for (int row = 0; row < clbMonoblocks->count(); ++row)
            checked += clbMonoblocks->item(row)->checkState() == Qt::Checked ? 1 : 0;
        progress.setRange(0, checked);
        progress.setValue(0);
        progress.show();
        // Hides the bar on leaving the block, also when a server call throws halfway through the
        // blocks.
        const struct THide {
            QProgressBar &Bar;
            ~THide() { Bar.hide(); }
        } hide{progress};
        for (int row = 0; row < clbMonoblocks->count(); ++row) {
            const QListWidgetItem *item = clbMonoblocks->item(row);
            if (item->checkState() != Qt::Checked)
                continue;
            plot(item->data(IdRole).toInt());
            progress.setValue(progress.value() + 1);
        }
    } else {
        for (int row = 0; row < clbStrings->count(); ++row)
            if (clbStrings->item(row)->checkState() == Qt::Checked)
                plot(clbStrings->item(row)->data(IdRole).toInt());
    }
}

void TMeasurementViewNew::AddDataToGraph(std::int32_t deviceInputId, const std::string &mode, TDateTime start)
{
    TDeviceInputDataHeaders headers;
    TDeviceInputDataDetails readings;
    // Start is passed as both ends of the range, which narrows the request to the one event.
    // Unless exactly one header comes back nothing is plotted, because the readings could not be
    // assigned to it.
    ServerCalls().GetDeviceInputDataHeaderAndDetails(deviceInputId, start, start, mode, headers, readings);
    readings.SetSortFields("RecordedTime");
    readings.SetSortAscending(true);
    readings.Sort();
    if (headers.Count() == 1)
        AddDataStreamToGraph(*static_cast<TDeviceInputDataHeader *>(headers.GetItem(0)), readings);
}

void TMeasurementViewNew::AddRealTimeDataToGraph(std::int32_t deviceInputId, TDateTime start)
{
    TCvServerModule calls = ServerCalls();
    TDeviceInputs inputs;
    const TDeviceInput *input = calls.GetDeviceInputByID(deviceInputId, inputs);
    if (!input)
        return;
    // Read before the readings, since the request for them needs the header. Without an input or a
    // header the method ends and this input is left out of the plot.
    const TDeviceInputDataHeader *cached = GetHeaderFromCache(deviceInputId, start);
    if (!cached)
        return;
    // A copy: the cache may drop its own.
    std::unique_ptr<TItem> copy = cached->ItemClass()->Create();
    copy->Assign(*cached);
    const auto *header = static_cast<const TDeviceInputDataHeader *>(copy.get());
    TDeviceInputDataDetails readings;
    calls.GetDeviceInputRTData(*input, *header, readings);
    AddDataStreamToGraph(*header, readings);
}

// Looks through the blocks first, then the strings. Checked rows are filled from these lists, so
// their inputs are found here; for any other id the result is null and AddDataStreamToGraph plots
// nothing.
const TDeviceInput *TMeasurementViewNew::FindListedInput(std::int32_t deviceInputId) const
{
    for (const TDeviceInputs *list : {&FMonoblockDevicesList, &FStringDevicesList})
        for (const TDeviceInput *input : list->Records())
            if (input->GetDeviceInputID() == deviceInputId)
                return input;
    return nullptr;
}

void TMeasurementViewNew::AddDataStreamToGraph(const TDeviceInputDataHeader &header, TDeviceInputDataDetails &readings)
{
    const TDeviceInput *input = FindListedInput(header.GetDeviceInputID());
    if (!input)
        return;
    TGraphDetailRef &trace = Graph(FSelectedGraph).AddTrace(*input, header, readings);
    if (IsMemoryRealTime(header.GetMode())) {
        // Only real-time traces get the queue, which stays owned by the view. It is set before
        // Start, and a trace added while auto refresh is on starts at once, like those already
        // there.
        trace.SetJobQueue(FClientQueue.get());
        if (cbAutoRefresh->isChecked())
            trace.Start();
    }
}

// Brings collectors, action and box into line. It is called for clicks and on failures alike, so
// it sets both controls itself and does not rely on the one that was clicked.
void TMeasurementViewNew::SetAutoRefresh(bool on)
{
    for (TEventGraphPanel *panel : {Graph1, Graph2})
        if (on)
            panel->Traces().StartDataCollectors();
        else
            panel->Traces().StopDataCollectors();
    actAutoRefresh->setChecked(on);
    const QSignalBlocker blocker(cbAutoRefresh);
    cbAutoRefresh->setChecked(on);
}

void TMeasurementViewNew::CheckHideAutoRefresh()
{
    // The counterpart of the rule in DataSourceChanged: the box goes away once the database is the
    // source and neither graph holds a real-time plot. Its check mark is cleared first, so it does
    // not come back switched on.
    if (!rbDatabase->isChecked() || Graph1->Traces().HasRealtimePlots() || Graph2->Traces().HasRealtimePlots())
        return;
    actAutoRefresh->setChecked(false);
    {
        const QSignalBlocker blocker(cbAutoRefresh);
        cbAutoRefresh->setChecked(false);
    }
    ShowAutoRefresh(false);
}

void TMeasurementViewNew::TracesRemoved(int graph)
{
    CheckHideAutoRefresh();
    if (graph == 2)
        HideEmptyGraph2();
    UpdateOutputActions();
}

void TMeasurementViewNew::UpdateOutputActions()
{
    actSaveToFile->DoUpdate();
    actViewReport->DoUpdate();
}

// ---- Graph 2's layout ----

void TMeasurementViewNew::HideEmptyGraph2()
{
    // Depends on a setting. A ratio already at 0 means that graph 2 is hidden, and no new layout
    // is needed.
    if (VeltoClientIniConsts().HideGraphWhenEmpty && Graph2->Traces().Count() == 0 && FGraphHeightRatio > 0) {
        FGraphHeightRatio = 0;
        FormResize();
    }
}

void TMeasurementViewNew::CloseGraph2()
{
    // Set before clearing: when the cleared traces lead to TracesRemoved, HideEmptyGraph2 sees 0
    // and does nothing, so the layout is done once, below.
    FGraphHeightRatio = 0;
    Graph2->ClearEventChart();
    FormResize();
    UpdateOutputActions();
}

void TMeasurementViewNew::FormResize()
{
    FSettingGraphSizes = true;
    // Resets the flag on both ways out, including the early return for a hidden graph 2; left set,
    // it would make later drags of the splitter go unrecorded.
    const struct TDone {
        bool &Flag;
        ~TDone() { Flag = false; }
    } done{FSettingGraphSizes};
    if (FGraphHeightRatio <= 0) {
        Graph2->hide();
        return;
    }
    Graph2->show();
    const int content = spGraphs->height();
    // With 600 px, a ratio of 0.5 and a handle of 6 px, graph 2 gets 300 and graph 1 gets 294. The
    // max keeps graph 1 from a negative size when the splitter is very low.
    const int height2 = static_cast<int>(std::lround(content * FGraphHeightRatio));
    spGraphs->setSizes({std::max(0, content - height2 - spGraphs->handleWidth()), height2});
    if (Graph2->CloseButton)
        Graph2->CloseButton->setVisible(height2 > ShownCloseButtonHeight);
}

// ---- Outputs ----

int TMeasurementViewNew::GetSelectedGraph(TCommandSource source)
{
    switch (source) {
    case TCommandSource::SystemBar:
        // With one graph in use the system bar takes that one; with traces in both, TGraphSelect
        // decides. Callers go on with 1 or 2 and drop any other answer.
        if (Graph1->Traces().Count() == 0)
            return 2;
        if (Graph2->Traces().Count() > 0)
            return TGraphSelect::GetGraph(2);
        return 1;
    case TCommandSource::Graph1Menu:
        return 1;
    case TCommandSource::Graph2Menu:
        return 2;
    }
    return -1;
}

void TMeasurementViewNew::SaveToFile(TCommandSource source)
{
    const int graph = GetSelectedGraph(source);
    if (graph != 1 && graph != 2)
        return;
    TVirtualStringTree &table = *Graph(graph).Table;
    bnSaveToFile->setEnabled(false);
    // Enables the button again on each way out, whether the dialog is cancelled or the file is
    // written.
    const struct TEnable {
        QToolButton &Button;
        ~TEnable() { Button.setEnabled(true); }
    } enable{*bnSaveToFile};
    const std::shared_ptr<platform::TDialogs> dialogs = ClientDialogs();
    if (!dialogs)
        return;
    platform::TFileDialogOptions options;
    options.Title = "Save to File";
    options.Folder = DocumentsVeltoFolder();
    options.FileName = "Measurement Data " + FileNameDateTime(Now());
    options.Filter = "CSV File (*.csv)";
    std::optional<std::string> chosen = dialogs->SaveFileName(options);
    if (!chosen)
        return;
    // The default extension, for a name typed without one.
    if (std::filesystem::path(*chosen).extension().empty())
        *chosen += ".txt";
    // A failed write ends in a message to the operator and does not leave this method.
    try {
        SaveTreeToFile(table, *chosen);
    } catch (const std::exception &e) {
        dialogs->MessageDlg(std::string("Unable to save file") + ".\n" + e.what(), platform::TMsgDlgType::Error,
                            platform::TMsgDlgButtons::Ok);
    }
}

void TMeasurementViewNew::ViewReport(TCommandSource source)
{
    const int graph = GetSelectedGraph(source);
    if (graph != 1 && graph != 2)
        return;
    TEventGraphPanel &panel = Graph(graph);
    // Needed because GetSelectedGraph looks at the traces for the system bar only: a graph's own
    // menu may name an empty graph.
    if (panel.Traces().Count() == 0)
        return;
    TEventReportOptions options;
    options.Unicode = VeltoClientIniConsts().UnicodeDefault;
    // Taken once and used for both the printed time and the file name, so the two agree.
    options.PrintTime = Now();
    options.PdfPath = DocumentsVeltoFolder() + "/Measurement Report - " + FileNameTime(options.PrintTime) + ".pdf";
    options.SiteName = [](int id) { return TCvR3300GuiMgr::Singleton().GetSiteName(id); };
    TCvServerModule calls = ServerCalls();
    // A logo the server cannot give leaves the report without it.
    const auto logo = [&calls](const std::string &name) { return CompanyLogoOrNone(calls, name); };
    options.FooterLogo = logo("Logo");
    options.CompanyLogo = logo("CompanyLogo");
    // The report is written to PdfPath before the desktop is asked to open it. Without dialogs the
    // file is still written, just not opened.
    PrintEventMeasurementsReport(*panel.Chart, panel.Traces(), options);
    if (const std::shared_ptr<platform::TDialogs> dialogs = ClientDialogs())
        dialogs->OpenWithDesktop(options.PdfPath);
}
