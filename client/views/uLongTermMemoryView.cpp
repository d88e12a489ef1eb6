/*
 * Lets the user pick blocks or strings of one monitoring system, loads their stored summaries for
 * a date range and draws them as traces on one or two charts. SetID fills the selection lists from
 * the server. A click on an add button, or ShowDataFromParams with a hyperlink's parameters, then
 * leads to Add, which turns the ticked rows into requests, loads them and hands them to a chart.
 * The visible tab decides which list and which kind of value Add reads. Graph 2 is laid out from
 * FGraphHeightRatio, where 0 means hidden. Saving and reporting work on a chart that already holds
 * traces.
 */
#include "client/views/uLongTermMemoryView.h"

#include "KroShare/uIntegerList.h"
#include "KroShare/uKroClock.h"
#include "KroShare/uKroExceptions.h"
#include "KroShare/uKroStrings.h"
#include "KroShare/uKroSystem.h"
#include "KroShare/uKroUtils.h"
#include "client/foundation/uClientDialogs.h"
#include "client/foundation/uClientExceptionReport.h"
#include "client/foundation/uCvR3300Combobox.h"
#include "client/foundation/uCvR3300GuiMgr.h"
#include "client/foundation/uCvRemoteProcClient.h"
#include "client/foundation/uCvVeltoDateSelect.h"
#include "client/foundation/uVirtualStringTree.h"
#include "client/foundation/uSecureAction.h"
#include "client/foundation/uVeltoClientIniConsts.h"
#include "client/shell/uWaitCursor.h"
#include "client/views/uTrendOutputs.h"
#include "client/views/uViewControls.h"
#include "model/inputs/uMeasurementBasics.h"
#include "model/inputs/uMeasurementTypes.h"
#include "model/inputs/uSupportedMeasurementType.h"
#include "model/measurements/uDeviceInputSummary.h"
#include "model/users/uVeltoAction.h"
#include "protocol/uCvServerModule.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QSplitter>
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

// Also sets the width of the block list's columns, so a change here moves both.
constexpr int LeftPanelWidth = 329;
constexpr int ToolbarButtonWidth = 130;
constexpr int TypeButtonHeight = 19;
constexpr int StringVoltageType = 3;
constexpr int BlockVoltageType = 1;
constexpr int BlockLevel = 3;
constexpr int StringLevel = 2;
// Passed in place of a string number when the String tab asks for its types. It differs from the
// -1 that SelectedStringNumber returns when no string is chosen.
constexpr int AllStrings = -2;
constexpr int R3300MonitorType = 1;
constexpr int ShownCloseButtonHeight = 25;
const QColor UnknownBlockColour(255, 225, 225);
// The order matters: Add casts the combo box index to TTrendKind, and SetID picks index 1 to get
// the average.
const char *const KindEntries[] = {"Instantaneous", "Average", "Min", "Max"};

// Returns a reference into the given map, so the map must outlive its use. A missing name gives
// the static empty string, which is why no temporary is returned.
const std::string &LinkValue(const std::map<std::string, std::string> &values, const std::string &name)
{
    static const std::string none;
    const auto found = values.find(name);
    return found == values.end() ? none : found->second;
}

// A missing parameter arrives here as empty text. Text that TryStrToInt refuses raises
// EConvertError, so a broken link does not pass as the number 0.
int LinkInteger(const std::map<std::string, std::string> &values, const std::string &name)
{
    const std::string &text = LinkValue(values, name);
    int value = 0;
    if (!TryStrToInt(text, value))
        throw EConvertError("'" + text + "' is not a valid integer value");
    return value;
}

// The link carries a date as a plain floating point number, which becomes the TDateTime's value
// unchanged. Blank or missing text is refused before the conversion is tried.
TDateTime LinkDateTime(const std::map<std::string, std::string> &values, const std::string &name)
{
    const std::string &text = LinkValue(values, name);
    if (Trim(text).empty())
        throw EConvertError("'" + text + "' is not a valid floating point value");
    return TDateTime(KroStrToFloat(text));
}

// The Block and String tabs each get their own combo box from here, with the same entries, so Add
// can read either one by index.
QComboBox *KindCombo(QWidget *parent, const char *name)
{
    auto *combo = new QComboBox(parent);
    combo->setObjectName(QString::fromLatin1(name));
    for (const char *entry : KindEntries)
        combo->addItem(QString::fromLatin1(entry));
    combo->setCurrentIndex(0);
    return combo;
}

} // namespace

// All seven values are required: the first one missing or malformed raises an exception, and no
// partly filled link is returned.
TTrendLink ParseTrendLink(const std::string &params)
{
    const std::map<std::string, std::string> values = HyperlinkValues(params);
    TTrendLink link;
    link.Monitor = LinkInteger(values, "monitor");
    link.String = LinkInteger(values, "string");
    link.Monoblock = LinkInteger(values, "monoblock");
    link.Level = LinkInteger(values, "level");
    link.Measurement = LinkInteger(values, "measurement");
    link.Start = LinkDateTime(values, "start");
    link.End = LinkDateTime(values, "end");
    return link;
}

// Returns the preset index for DateSelect, or -1 when the range fits none. The end must fall on
// the same day as now. With start 45000.0, end 45007.0 and now 45007.6 the days match and the
// distance is 7, so the result is 0; the same range looked at a day later gives -1.
int TrendPresetForRange(TDateTime start, TDateTime end, TDateTime now)
{
    if (std::floor(end.Value) != std::floor(now.Value))
        return -1;
    // Whole days, a half millisecond short of one counting as one.
    const double days = std::floor(std::abs(end.Value - start.Value) + 0.5 / 86400000.0);
    switch (static_cast<int>(days)) {
    case 7: return 0;
    case 30: return 1;
    case 90: return 2;
    case 365: return 3;
    default: return -1;
    }
}

// The widgets are built before the message handler is set and before the first values go in,
// because the handler and the closing calls use the charts, buttons and check boxes.
TLongTermMemoryView::TLongTermMemoryView(QWidget *parent) : TBaseSiteSelectForm(parent), FColourDraw(DefaultColourDraw())
{
    setObjectName(QStringLiteral("LongTermMemoryView"));
    const TVeltoClientIniConsts settings = VeltoClientIniConsts();
    // The client shows temperatures in its unit: every type shown in
    // degrees Celsius switches for the whole process.
    if (settings.TemperatureUnit == "f")
        ChangeDisplayType(mdTemperatureC, mdTemperatureF);

    BuildToolbar();
    auto *content = new QHBoxLayout;
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(0);
    Body().addLayout(content, 1);
    BuildLeftPanel();
    content->addWidget(PanelLeft);
    BuildCharts();
    content->addWidget(PanelCharts, 1);

    // The handler clears the charts and lists, so it is attached after they exist.
    FLocalMessage.SetOnMessage(
        [this](TCVLocalMessage &, const std::string &name, const std::string &data) { LocalMessage(name, data); });
    FLocalMessage.Messages().Add("CLEVENT_TEMPERATURE_UNIT_CHANGED");
    FLocalMessage.Messages().Add("CLEVENT_R3300DELETED");

    DateSelect->SetToDate(Now());
    // Index 1 is the preset that TrendPresetForRange returns for 30 days.
    DateSelect->Initialize(1);
    // Graph 1 starts on its help page, which Add replaces with the graph at the first plot. Graph
    // 2 has no such switch in Add and therefore starts on its graph page.
    LTermChart1->Pages->setCurrentWidget(LTermChart1->HelpPage);
    LTermChart2->Pages->setCurrentWidget(LTermChart2->GraphPage);
    {
        // Without the blocker a change of tab would run the currentChanged handler and refill a
        // list during construction.
        const QSignalBlocker blocker(PageControl);
        PageControl->setCurrentWidget(TabSheetMonoblocks);
    }
    {
        const QSignalBlocker blocker(CheckBoxAutoClear);
        CheckBoxAutoClear->setChecked(settings.TrendGraphAutoClear);
    }
    // setChecked does not emit clicked, the signal the check box is connected to, so the button
    // captions need this explicit call.
    ApplyAutoClear();
    FormResize();
    UpdateActions();
}

// The charts are child widgets and are deleted after this body has run and the view's members are
// gone. Their callbacks capture the view, so they are dropped here, as is the message handler.
TLongTermMemoryView::~TLongTermMemoryView()
{
    FLocalMessage.SetOnMessage(nullptr);
    for (TTrendChart *chart : {LTermChart1, LTermChart2}) {
        chart->OnButtonRemoved = nullptr;
        chart->OnTracesChanged = nullptr;
    }
}

// ---- Layout ----

void TLongTermMemoryView::BuildToolbar()
{
    // The action's state is worked out in its update handler: it is enabled while at least one
    // chart holds a trace. The handler reads both charts, so it may run only once BuildCharts has
    // created them. UpdateActions triggers it again whenever the traces change.
    const auto newAction = [this](const char *caption, int code) {
        auto *action = new TSecureAction(this);
        action->setText(QString::fromLatin1(caption));
        action->SetActionID(code);
        action->SetOnSecureUpdate([this](TSecureAction &, TSecureActionSettings &requested) {
            requested.Visible = true;
            requested.Enabled = LTermChart1->Traces().Count() > 0 || LTermChart2->Traces().Count() > 0;
        });
        return action;
    };
    anSaveData = newAction("Save to File", ACTION_TREND_SAVE_DATA);
    anPrintGraph = newAction("View Report", ACTION_TREND_PRINT_GRAPH);
    connect(anSaveData, &QAction::triggered, this,
            [this] { Guarded([this] { SaveToFile(TTrendActionSource::Toolbar); }); });
    connect(anPrintGraph, &QAction::triggered, this,
            [this] { Guarded([this] { ViewReport(TTrendActionSource::Toolbar); }); });

    // The default action gives the button its caption and its click, so the button needs no
    // connection of its own.
    const auto newButton = [this](QAction *action, const char *name) {
        auto *button = new QToolButton(this);
        button->setObjectName(QString::fromLatin1(name));
        button->setDefaultAction(action);
        button->setAutoRaise(true);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setFixedWidth(ToolbarButtonWidth);
        SiteBar().addWidget(button);
        return button;
    };
    ButtonSaveData = newButton(anSaveData, "ButtonSaveData");
    ButtonPrintGraph = newButton(anPrintGraph, "ButtonPrintGraph");
}

void TLongTermMemoryView::BuildLeftPanel()
{
    PanelLeft = new QFrame(pnBaseBody);
    PanelLeft->setObjectName(QStringLiteral("PanelLeft"));
    PanelLeft->setFixedWidth(LeftPanelWidth);
    auto *layout = new QVBoxLayout(PanelLeft);
    layout->setContentsMargins(4, 4, 4, 4);

    auto *heading = new QLabel(QStringLiteral("Date Range"), PanelLeft);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    layout->addWidget(heading);
    DateSelect = new TCvVeltoDateSelect(PanelLeft);
    DateSelect->setObjectName(QStringLiteral("DateSelect"));
    DateSelect->setFixedHeight(86);
    layout->addWidget(DateSelect);

    PageControl = new QTabWidget(PanelLeft);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    PageControl->setStyleSheet(QStringLiteral("QTabBar::tab { width: 130px; height: 24px; }"));
    layout->addWidget(PageControl, 1);
    // Both tabs are added before currentChanged is connected further down. Adding the first tab to
    // an empty QTabWidget makes it current and emits that signal, which would otherwise start a
    // list refill here.
    BuildBlockTab();
    BuildStringTab();

    auto *buttons = new QHBoxLayout;
    // The two add buttons get their captions from ApplyAutoClear, since the wording depends on the
    // check box.
    ButtonAdd1 = new QPushButton(PanelLeft);
    ButtonAdd1->setObjectName(QStringLiteral("ButtonAdd1"));
    ButtonAdd2 = new QPushButton(PanelLeft);
    ButtonAdd2->setObjectName(QStringLiteral("ButtonAdd2"));
    buttons->addWidget(ButtonAdd1);
    buttons->addWidget(ButtonAdd2);
    layout->addLayout(buttons);
    CheckBoxAutoClear = new QCheckBox(QStringLiteral("Clear graph before graphing"), PanelLeft);
    CheckBoxAutoClear->setObjectName(QStringLiteral("CheckBoxAutoClear"));
    layout->addWidget(CheckBoxAutoClear);

    connect(ButtonAdd1, &QPushButton::clicked, this, [this] { Guarded([this] { ButtonAdd1Click(); }); });
    connect(ButtonAdd2, &QPushButton::clicked, this, [this] { Guarded([this] { ButtonAdd2Click(); }); });
    // clicked is emitted for the user's clicks but not for setChecked, so setting the box from
    // code does not write the settings.
    connect(CheckBoxAutoClear, &QCheckBox::clicked, this, [this] { ApplyAutoClear(); });
    // The list of the tab that comes to the front is reloaded, so it reflects the current system
    // and type even if it was last filled earlier.
    connect(PageControl, &QTabWidget::currentChanged, this, [this] {
        Guarded([this] {
            if (StringTabActive())
                StringOptionsListStrings();
            else
                MonoblockOptionsListMonoblocks();
        });
    });
}

void TLongTermMemoryView::BuildBlockTab()
{
    TabSheetMonoblocks = new QWidget;
    TabSheetMonoblocks->setObjectName(QStringLiteral("TabSheetMonoblocks"));
    auto *layout = new QVBoxLayout(TabSheetMonoblocks);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(3);

    auto *stringRow = new QHBoxLayout;
    stringRow->addWidget(new QLabel(QStringLiteral("String:"), TabSheetMonoblocks));
    ComboMonoblockOptionsString = new QComboBox(TabSheetMonoblocks);
    ComboMonoblockOptionsString->setObjectName(QStringLiteral("ComboMonoblockOptionsString"));
    stringRow->addWidget(ComboMonoblockOptionsString, 1);
    layout->addLayout(stringRow);

    PanelMonoblockOptionsTypes = new QWidget(TabSheetMonoblocks);
    PanelMonoblockOptionsTypes->setObjectName(QStringLiteral("PanelMonoblockOptionsTypes"));
    PanelMonoblockOptionsTypes->setAutoFillBackground(true);
    PanelMonoblockOptionsTypes->setStyleSheet(QStringLiteral("background: white;"));
    // MonoblockOptionsListMeasurementTypes fills this layout with one radio button per type and
    // sets the panel's height to match. Until then the height of 4 covers just the top and bottom
    // margins.
    FTypeLayout = new QVBoxLayout(PanelMonoblockOptionsTypes);
    FTypeLayout->setContentsMargins(2, 2, 2, 2);
    FTypeLayout->setSpacing(0);
    FTypeLayout->setAlignment(Qt::AlignTop);
    PanelMonoblockOptionsTypes->setFixedHeight(4);
    layout->addWidget(PanelMonoblockOptionsTypes);

    auto *selectAllRow = new QHBoxLayout;
    CheckBoxMonoblockOptionsSelectedAll = new QCheckBox(TabSheetMonoblocks);
    CheckBoxMonoblockOptionsSelectedAll->setObjectName(QStringLiteral("CheckBoxMonoblockOptionsSelectedAll"));
    // Clicking the label toggles the box, and the box's toggled signal then runs SelectAllChanged,
    // so label and box take the same path.
    LabelSelectAll = new TClickLabel(QStringLiteral("Select All"),
                                     [this] { CheckBoxMonoblockOptionsSelectedAll->toggle(); }, TabSheetMonoblocks);
    selectAllRow->addWidget(LabelSelectAll);
    selectAllRow->addWidget(CheckBoxMonoblockOptionsSelectedAll);
    selectAllRow->addStretch(1);
    layout->addLayout(selectAllRow);

    auto *selectionRow = new QHBoxLayout;
    selectionRow->addWidget(new QLabel(QStringLiteral("Selection"), TabSheetMonoblocks));
    selectionRow->addStretch(1);
    selectionRow->addWidget(new QLabel(QStringLiteral("Go to MB#"), TabSheetMonoblocks));
    EditMonoblockOptionsGotoMonoblock = new QLineEdit(TabSheetMonoblocks);
    EditMonoblockOptionsGotoMonoblock->setObjectName(QStringLiteral("EditMonoblockOptionsGotoMonoblock"));
    EditMonoblockOptionsGotoMonoblock->setFixedWidth(44);
    // The pattern admits digits of any length and also empty text, so GotoMonoblock has to deal
    // with both an empty field and a number too large for an int.
    EditMonoblockOptionsGotoMonoblock->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")),
                                            EditMonoblockOptionsGotoMonoblock));
    selectionRow->addWidget(EditMonoblockOptionsGotoMonoblock);
    layout->addLayout(selectionRow);

    ListboxMonoblockOptionsMonoblocks = new QListWidget(TabSheetMonoblocks);
    ListboxMonoblockOptionsMonoblocks->setObjectName(QStringLiteral("ListboxMonoblockOptionsMonoblocks"));
    // Four columns of blocks.
    ListboxMonoblockOptionsMonoblocks->setFlow(QListView::LeftToRight);
    ListboxMonoblockOptionsMonoblocks->setWrapping(true);
    ListboxMonoblockOptionsMonoblocks->setResizeMode(QListView::Adjust);
    // With a panel width of 329 a cell is (329 - 40) / 4 = 72 pixels wide, so four cells take 288
    // pixels; the 40 leaves room for margins and the scroll bar.
    ListboxMonoblockOptionsMonoblocks->setGridSize(QSize((LeftPanelWidth - 40) / 4, 18));
    ListboxMonoblockOptionsMonoblocks->setMinimumHeight(80);
    layout->addWidget(ListboxMonoblockOptionsMonoblocks, 1);

    PanelMonoblockOptionsTracks = new QWidget(TabSheetMonoblocks);
    PanelMonoblockOptionsTracks->setObjectName(QStringLiteral("PanelMonoblockOptionsTracks"));
    auto *tracks = new QHBoxLayout(PanelMonoblockOptionsTracks);
    tracks->setContentsMargins(0, 0, 0, 0);
    tracks->addWidget(new QLabel(QStringLiteral("Measurement:"), PanelMonoblockOptionsTracks));
    ComboBoxMonoblockOptionsMeasurment = KindCombo(PanelMonoblockOptionsTracks, "ComboBoxMonoblockOptionsMeasurment");
    tracks->addWidget(ComboBoxMonoblockOptionsMeasurment, 1);
    layout->addWidget(PanelMonoblockOptionsTracks);
    PageControl->addTab(TabSheetMonoblocks, QStringLiteral("Block"));

    // activated reports a choice made by the user, not setCurrentIndex, so code that changes the
    // string must refill the blocks itself. The types come first because the block query uses the
    // selected type.
    connect(ComboMonoblockOptionsString, &QComboBox::activated, this, [this] {
        Guarded([this] {
            MonoblockOptionsListMeasurementTypes();
            MonoblockOptionsListMonoblocks();
        });
    });
    // toggled is emitted for changes from code as well, so code that must not touch the rows has
    // to block the box's signals.
    connect(CheckBoxMonoblockOptionsSelectedAll, &QCheckBox::toggled, this, [this] { SelectAllChanged(); });
    // Every key released runs the search: the text is read after the key.
    connect(EditMonoblockOptionsGotoMonoblock, &QLineEdit::textEdited, this,
            [this] { Guarded([this] { GotoMonoblock(); }); });
}

void TLongTermMemoryView::BuildStringTab()
{
    TabSheetStrings = new QWidget;
    TabSheetStrings->setObjectName(QStringLiteral("TabSheetStrings"));
    auto *layout = new QVBoxLayout(TabSheetStrings);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(3);
    layout->addWidget(new QLabel(QStringLiteral("Measurement Type:"), TabSheetStrings));
    ComboBoxStringMeasurementType = new QComboBox(TabSheetStrings);
    ComboBoxStringMeasurementType->setObjectName(QStringLiteral("ComboBoxStringMeasurementType"));
    layout->addWidget(ComboBoxStringMeasurementType);
    layout->addWidget(new QLabel(QStringLiteral("Selection"), TabSheetStrings));
    ListBoxMonoblockOptionsStrings = new QListWidget(TabSheetStrings);
    ListBoxMonoblockOptionsStrings->setObjectName(QStringLiteral("ListBoxMonoblockOptionsStrings"));
    layout->addWidget(ListBoxMonoblockOptionsStrings, 1);
    auto *tracks = new QHBoxLayout;
    tracks->addWidget(new QLabel(QStringLiteral("Measurement:"), TabSheetStrings));
    ComboBoxStringOptionsMeasurment = KindCombo(TabSheetStrings, "ComboBoxStringOptionsMeasurment");
    tracks->addWidget(ComboBoxStringOptionsMeasurment, 1);
    layout->addLayout(tracks);
    PageControl->addTab(TabSheetStrings, QStringLiteral("String"));

    connect(ComboBoxStringMeasurementType, &QComboBox::activated, this,
            [this] { Guarded([this] { StringOptionsListStrings(); }); });
    // itemChanged is also emitted when code ticks a row. Code that refills this list blocks the
    // signal, or the remembered selection would be overwritten.
    connect(ListBoxMonoblockOptionsStrings, &QListWidget::itemChanged, this, [this] { StringListClicked(); });
}

void TLongTermMemoryView::BuildCharts()
{
    // Both charts get the same options except for the graph number, which identifies the chart in
    // its menu actions.
    const auto options = [this](int graph) {
        TTrendChartOptions chart;
        chart.Graph = graph;
        // The chart calls the view's FColourDraw through this lambda instead of holding a copy, so
        // both charts draw their colours from the same source.
        chart.ColourDraw = [this] { return FColourDraw(); };
        chart.SiteName = [](int id) { return TCvR3300GuiMgr::Singleton().GetSiteName(id); };
        chart.MonitorType = [](int id) { return TCvR3300GuiMgr::Singleton().GetMonitorType(id); };
        chart.ErrorCodes = &FErrorCodesList;
        chart.DebugMode = VeltoClientIniConsts().DebugEnabled;
        return chart;
    };
    PanelCharts = new QSplitter(Qt::Vertical, pnBaseBody);
    PanelCharts->setObjectName(QStringLiteral("PanelCharts"));
    PanelCharts->setChildrenCollapsible(false);
    LTermChart1 = new TTrendChart(options(1), PanelCharts);
    LTermChart1->setObjectName(QStringLiteral("LTermChart1"));
    LTermChart2 = new TTrendChart(options(2), PanelCharts);
    LTermChart2->setObjectName(QStringLiteral("LTermChart2"));
    PanelCharts->addWidget(LTermChart1);
    PanelCharts->addWidget(LTermChart2);

    for (TTrendChart *chart : {LTermChart1, LTermChart2}) {
        // The graph number is captured by value, so each chart's popup menu names its own chart to
        // SaveToFile and ViewReport.
        const int tag = chart->Graph();
        connect(chart->SaveToFileAction, &QAction::triggered, this,
                [this, tag] { Guarded([this, tag] { SaveToFile(TTrendActionSource::PopupMenu, tag); }); });
        connect(chart->ViewReportAction, &QAction::triggered, this,
                [this, tag] { Guarded([this, tag] { ViewReport(TTrendActionSource::PopupMenu, tag); }); });
        chart->OnTracesChanged = [this] { UpdateActions(); };
    }
    // Just graph 2 can disappear when its traces are removed; graph 1 stays in place.
    LTermChart2->OnButtonRemoved = [this] { CheckHideGraph2(); };
    connect(LTermChart2->CloseButton, &QToolButton::clicked, this, [this] { HideGraph2Click(); });
    connect(PanelCharts, &QSplitter::splitterMoved, this, [this] {
        // Keeps the share the user dragged graph 2 to, so that it survives a resize: 300 of 600
        // pixels is stored as 0.5. Moves made while FormResize sets the sizes are ignored, and a
        // height of 0 is skipped to avoid dividing by it.
        if (!FSettingChartSizes && PanelCharts->height() > 0)
            FGraphHeightRatio = static_cast<float>(LTermChart2->height()) / static_cast<float>(PanelCharts->height());
    });
}

void TLongTermMemoryView::resizeEvent(QResizeEvent *event)
{
    TBaseSiteSelectForm::resizeEvent(event);
    FormResize();
}

// Before the view is shown the layout may not have given the splitter its real height, so the
// chart sizes are worked out again here.
void TLongTermMemoryView::showEvent(QShowEvent *event)
{
    TBaseSiteSelectForm::showEvent(event);
    FormResize();
}

// Reads the whole settings record, changes one field and stores it back, so the other settings are
// kept. The captions tell the user whether a click replaces the graph's traces or adds to them.
void TLongTermMemoryView::ApplyAutoClear()
{
    TVeltoClientIniConsts settings = VeltoClientIniConsts();
    settings.TrendGraphAutoClear = CheckBoxAutoClear->isChecked();
    SetVeltoClientIniConsts(settings);
    const bool show = CheckBoxAutoClear->isChecked();
    ButtonAdd1->setText(show ? QStringLiteral("Show on Graph 1") : QStringLiteral("Add to Graph 1"));
    ButtonAdd2->setText(show ? QStringLiteral("Show on Graph 2") : QStringLiteral("Add to Graph 2"));
}

// To be called after a change in the traces, since the enabled state of both actions depends on
// the trace counts.
void TLongTermMemoryView::UpdateActions()
{
    anSaveData->DoUpdate();
    anPrintGraph->DoUpdate();
}

// ---- The system ----

void TLongTermMemoryView::SetID(std::int32_t id)
{
    // The order of the steps counts. FR3300ID must be set first because the list methods query by
    // it. The strings come before the types, whose query takes the selected string, and the types
    // come before the blocks, whose query takes the selected type.
    TBaseSiteSelectForm::SetID(id);
    const TWaitCursor wait;
    FR3300ID = id;
    MonoblockOptionsListStrings();
    MonoblockOptionsListMeasurementTypes();
    // Checking the block voltage button shows the first string's blocks.
    MonoblockOptionsListMonoblocks();
    StringOptionsListMeasurementTypes();
    StringOptionsListStrings();
    // An R3300 keeps daily averages only for its blocks.
    const bool r3300 = TCvR3300GuiMgr::Singleton().GetMonitorType(id) == R3300MonitorType;
    // Index 1 is "Average" and 0 is "Instantaneous". For an R3300 the panel is hidden, but Add
    // still reads this combo box, so the index must be set even though the user cannot see it.
    ComboBoxMonoblockOptionsMeasurment->setCurrentIndex(r3300 ? 1 : 0);
    PanelMonoblockOptionsTracks->setVisible(!r3300);
}

void TLongTermMemoryView::LocalMessage(const std::string &name, const std::string &data)
{
    if (SameText(name, "CLEVENT_TEMPERATURE_UNIT_CHANGED")) {
        // LoadSummaries converts the values to the display unit when they are loaded, so traces
        // drawn before the change hold the old unit. They are dropped and have to be added again.
        LTermChart1->ClearGraph();
        LTermChart2->ClearGraph();
    } else if (SameText(name, "CLEVENT_R3300DELETED")) {
        // The message carries the deleted system's id as text. Text that is not a number, or the
        // id of a system other than the selected one, leaves the view as it is.
        int id = 0;
        if (TryStrToInt(Trim(data), id) && id == Sites().Selected())
            ResetForm();
    }
}

// Empties the selection lists and both charts. FSelectedStrings is kept, so strings of the same
// name are ticked again when StringOptionsListStrings next fills its list.
void TLongTermMemoryView::ResetForm()
{
    Sites().SetCurrentItem(nullptr);
    ComboMonoblockOptionsString->clear();
    ListboxMonoblockOptionsMonoblocks->clear();
    {
        // Unticking the box would otherwise run SelectAllChanged through its toggled signal.
        const QSignalBlocker blocker(CheckBoxMonoblockOptionsSelectedAll);
        CheckBoxMonoblockOptionsSelectedAll->setChecked(false);
    }
    ComboBoxStringMeasurementType->clear();
    {
        const QSignalBlocker blocker(ListBoxMonoblockOptionsStrings);
        ListBoxMonoblockOptionsStrings->clear();
    }
    LTermChart1->ClearGraph();
    LTermChart2->ClearGraph();
}

// ---- The hyperlink ----

void TLongTermMemoryView::ShowDataFromParams(const std::string &params)
{
    // The link is parsed before anything is changed, so a malformed link raises its exception
    // while the view still shows what it showed before.
    const TTrendLink link = ParseTrendLink(params);
    // A link is drawn on graph 1 and replaces its traces whatever the auto clear box says. Graph 2
    // is not touched.
    LTermChart1->ClearGraph();
    SetID(link.Monitor);
    // MonoblockOptionsListMonoblocks carries ticks over from the rows it finds. Emptying the list
    // here leaves it no old ticks to carry over.
    ListboxMonoblockOptionsMonoblocks->clear();
    {
        const QSignalBlocker blocker(ListBoxMonoblockOptionsStrings);
        ListBoxMonoblockOptionsStrings->clear();
    }

    SelectSiteIDFromList(link.Monitor);
    FR3300ID = link.Monitor;
    DateSelect->SetToDate(link.End);
    // A range that matches a preset is set as that preset; otherwise the start date is set
    // directly. A link for the 30 days up to today gives preset 1, while the same span ending
    // yesterday gives -1 and takes the second branch.
    if (const int preset = TrendPresetForRange(link.Start, link.End, Now()); preset >= 0)
        DateSelect->Initialize(preset);
    else
        DateSelect->SetFromDate(link.Start);

    if (link.Level == BlockLevel) {
        {
            // The tab is switched silently, because the handler would load the list now, before
            // the link's type and string have been chosen.
            const QSignalBlocker blocker(PageControl);
            PageControl->setCurrentWidget(TabSheetMonoblocks);
        }
        // The radio buttons share a parent and are therefore exclusive, so checking one releases
        // the others. setChecked emits no clicked, so the blocks are loaded by the explicit call
        // below. If no button carries the link's type, the current choice stays.
        for (QRadioButton *button : FTypeButtons)
            if (button->property("tag").toInt() == link.Measurement)
                button->setChecked(true);
        MonoblockOptionsListStrings();
        // findData gives -1 for a string the system does not have. The combo box then has no
        // selection, the block list stays empty and nothing is drawn.
        ComboMonoblockOptionsString->setCurrentIndex(ComboMonoblockOptionsString->findData(link.String));
        MonoblockOptionsListMonoblocks();
        for (int row = 0; row < ListboxMonoblockOptionsMonoblocks->count(); ++row) {
            QListWidgetItem *item = ListboxMonoblockOptionsMonoblocks->item(row);
            // Both states are written, so rows that the Select All box ticked during the refill
            // are unticked again and just the link's block remains.
            item->setCheckState(item->text() == QString::number(link.Monoblock) ? Qt::Checked : Qt::Unchecked);
        }
    } else if (link.Level == StringLevel) {
        {
            const QSignalBlocker blocker(PageControl);
            PageControl->setCurrentWidget(TabSheetStrings);
        }
        // The index is set from code, which emits no activated, so the strings are listed by the
        // call that follows.
        ComboBoxStringMeasurementType->setCurrentIndex(ComboBoxStringMeasurementType->findData(link.Measurement));
        StringOptionsListStrings();
        for (int row = 0; row < ListBoxMonoblockOptionsStrings->count(); ++row) {
            QListWidgetItem *item = ListBoxMonoblockOptionsStrings->item(row);
            // The row text is the input's device name, and here it has to read as the string's
            // number. A name that does not raises EConvertError and ends the method before
            // anything is plotted.
            const std::string text = item->text().toStdString();
            int number = 0;
            if (!TryStrToInt(text, number))
                throw EConvertError("'" + text + "' is not a valid integer value");
            // Signals are not blocked at this point, so the tick also reaches FSelectedStrings
            // through StringListClicked.
            if (number == link.String)
                item->setCheckState(Qt::Checked);
        }
    }
    LTermChart1->Pages->setCurrentWidget(LTermChart1->GraphPage);

    const TWaitCursor wait;
    Add(1);
    // The legend has no row when the link's data produced no trace; there is then nothing to
    // select and no limits to show.
    if (LTermChart1->Legend->RootNodeCount() > 0) {
        LTermChart1->SelectLegendRow(0);
        LTermChart1->ShowLimitsBox->setChecked(true);
        LTermChart1->ShowLimits();
    }
}

// ---- "Block" tab ----

void TLongTermMemoryView::MonoblockOptionsListStrings()
{
    // Each string voltage input gives one entry: the device name is the text and the string number
    // is the data, which SelectedStringNumber returns and findData searches.
    ComboMonoblockOptionsString->clear();
    TDeviceInputs inputs;
    ServerCalls().GetDeviceInputsForR3300ByType(FR3300ID, StringVoltageType, inputs);
    for (const TDeviceInput *input : inputs.Records())
        ComboMonoblockOptionsString->addItem(QString::fromStdString(input->GetDeviceName()), input->GetMBStringNum());
    if (ComboMonoblockOptionsString->count() > 0)
        ComboMonoblockOptionsString->setCurrentIndex(0);
}

// Returns -1 when the combo box has no selection; the type query receives that value as it is.
int TLongTermMemoryView::SelectedStringNumber() const
{
    return ComboMonoblockOptionsString->currentIndex() < 0 ? -1 : ComboMonoblockOptionsString->currentData().toInt();
}

void TLongTermMemoryView::MonoblockOptionsListMeasurementTypes()
{
    // The buttons are deleted at once, so this method must not run from a radio button's own
    // click, which would destroy the sender. That is why the click handler refills the blocks and
    // not the types.
    while (!FTypeButtons.empty()) {
        delete FTypeButtons.back();
        FTypeButtons.pop_back();
    }
    TSupportedMeasurementTypes types;
    ServerCalls().GetSupportedMeasurementTypes(FR3300ID, SelectedStringNumber(), BlockLevel, types);
    for (const TSupportedMeasurementType *type : types.Records()) {
        // A type is offered when it is both downloaded for trends and graphable; one of the two is
        // not enough.
        if (!type->GetDoesTrendDownload() || !type->GetIsGraphable())
            continue;
        auto *button = new QRadioButton(QString::fromStdString(GetName(type->GetDeviceType())),
                                        PanelMonoblockOptionsTypes);
        button->setProperty("tag", type->GetDeviceType());
        button->setFixedHeight(TypeButtonHeight);
        FTypeLayout->addWidget(button);
        connect(button, &QRadioButton::clicked, this, [this] { Guarded([this] { MonoblockOptionsListMonoblocks(); }); });
        // Block voltage is the default choice. If the system does not offer it, no button is
        // checked and GetSelectedMonoblockType returns -1.
        if (type->GetDeviceType() == BlockVoltageType)
            button->setChecked(true);
        FTypeButtons.push_back(button);
    }
    // Three types give 3 * 19 + 4 = 61 pixels, the 4 being the layout's top and bottom margins of
    // 2 each.
    PanelMonoblockOptionsTypes->setFixedHeight(static_cast<int>(FTypeButtons.size()) * TypeButtonHeight + 4);
}

int TLongTermMemoryView::GetSelectedMonoblockType() const
{
    for (QRadioButton *button : FTypeButtons)
        if (button->isChecked())
            return button->property("tag").toInt();
    return -1;
}

// Refills the block list for the chosen string and type and keeps the user's ticks. Does nothing
// until a system has been set.
void TLongTermMemoryView::MonoblockOptionsListMonoblocks()
{
    if (FR3300ID <= 0)
        return;
    const TWaitCursor wait;
    // Ticks are remembered by block number, the row's text, and not by the device input id stored
    // with the row. With 3 and 5 ticked and a new list of 1 to 4, block 3 is ticked again and 5 is
    // forgotten.
    std::vector<QString> checked;
    for (int row = 0; row < ListboxMonoblockOptionsMonoblocks->count(); ++row)
        if (ListboxMonoblockOptionsMonoblocks->item(row)->checkState() == Qt::Checked)
            checked.push_back(ListboxMonoblockOptionsMonoblocks->item(row)->text());
    ListboxMonoblockOptionsMonoblocks->clear();
    // Without a selected string the query is skipped and the list stays empty.
    if (ComboMonoblockOptionsString->currentIndex() >= 0) {
        TDeviceInputs inputs;
        ServerCalls().GetDeviceInputsForMBString(FR3300ID, SelectedStringNumber(), GetSelectedMonoblockType(), inputs);
        inputs.SetSortFields("MBStringNum,MBNum");
        inputs.SetSortAscending(true);
        inputs.Sort();
        for (const TDeviceInput *input : inputs.Records()) {
            QListWidgetItem *item = CheckItem(*ListboxMonoblockOptionsMonoblocks, std::to_string(input->GetMBNum()),
                                              input->GetDeviceInputID());
            // While Select All is on, newly listed blocks come up ticked, whatever was ticked
            // before.
            if (CheckBoxMonoblockOptionsSelectedAll->isChecked())
                item->setCheckState(Qt::Checked);
        }
    }
    for (int row = 0; row < ListboxMonoblockOptionsMonoblocks->count(); ++row) {
        QListWidgetItem *item = ListboxMonoblockOptionsMonoblocks->item(row);
        if (std::find(checked.begin(), checked.end(), item->text()) != checked.end())
            item->setCheckState(Qt::Checked);
    }
}

// Writes the box's state to all rows, so switching it off also removes ticks the user set one by
// one. Ticking single rows does not change the box in return.
void TLongTermMemoryView::SelectAllChanged()
{
    const Qt::CheckState state = CheckBoxMonoblockOptionsSelectedAll->isChecked() ? Qt::Checked : Qt::Unchecked;
    for (int row = 0; row < ListboxMonoblockOptionsMonoblocks->count(); ++row)
        ListboxMonoblockOptionsMonoblocks->item(row)->setCheckState(state);
}

void TLongTermMemoryView::GotoMonoblock()
{
    QLineEdit &edit = *EditMonoblockOptionsGotoMonoblock;
    // Returns the focus to the edit field on each way out, exceptions included, so the user can go
    // on typing after the list has been refilled or searched.
    const struct TFocus {
        QLineEdit &Edit;
        ~TFocus() { Edit.setFocus(); }
    } focus{edit};
    const QString text = edit.text();
    if (text.isEmpty() || ComboMonoblockOptionsString->count() == 0)
        return;
    // toInt gives 0 for a number too large for an int, and the search then looks for block 0.
    const int number = text.toInt();
    TIntegerList stringNumbers;
    TIntegerList ranges;
    ServerCalls().GetStringsAndMonoblockForSite(FR3300ID, stringNumbers, ranges);
    int entry = -1;
    // The ranges are pairs of first and last block, one pair per string, both ends included. With
    // strings {2, 1} and ranges {1, 24, 25, 48}, block 30 lies in the second pair, so k is 1 and
    // the entry for string 1 is looked up. An odd count cannot be read as pairs and counts as not
    // found.
    if (ranges.Count() % 2 == 0)
        for (int k = 0; k < ranges.Count() / 2; ++k)
            if (ranges.Get(2 * k) <= number && number <= ranges.Get(2 * k + 1)) {
                // The ranges follow the reply's string list, whose order
                // need not be the drop-down's: the entry of that number.
                if (k < stringNumbers.Count())
                    entry = ComboMonoblockOptionsString->findData(stringNumbers.Get(k));
                break;
            }
    QPalette palette = edit.palette();
    // No range holds the number, or its string is not in the combo box. The field is coloured, and
    // the string and block list stay as they are.
    if (entry < 0) {
        palette.setColor(QPalette::Base, UnknownBlockColour);
        edit.setPalette(palette);
        return;
    }
    // Changing the index from code emits no activated, so the block list is refilled here; the
    // measurement types are not reloaded.
    ComboMonoblockOptionsString->setCurrentIndex(entry);
    MonoblockOptionsListMonoblocks();
    const QList<QListWidgetItem *> found = ListboxMonoblockOptionsMonoblocks->findItems(text, Qt::MatchExactly);
    // The row is highlighted and made current but not ticked, so the search does not change what
    // will be plotted.
    if (!found.isEmpty())
        ListboxMonoblockOptionsMonoblocks->setCurrentItem(found.front(), QItemSelectionModel::ClearAndSelect);
    palette.setColor(QPalette::Base, Qt::white);
    edit.setPalette(palette);
}

// ---- "String" tab ----

void TLongTermMemoryView::StringOptionsListMeasurementTypes()
{
    ComboBoxStringMeasurementType->clear();
    TSupportedMeasurementTypes types;
    // The String tab offers one list of types for the whole system, so no single string is named
    // in the query.
    ServerCalls().GetSupportedMeasurementTypes(FR3300ID, AllStrings, StringLevel, types);
    for (const TSupportedMeasurementType *type : types.Records())
        if (type->GetDoesTrendDownload() && type->GetIsGraphable())
            ComboBoxStringMeasurementType->addItem(QString::fromStdString(GetName(type->GetDeviceType())),
                                                   type->GetDeviceType());
    if (ComboBoxStringMeasurementType->count() > 0)
        ComboBoxStringMeasurementType->setCurrentIndex(0);
}

// Returns -1 when the system offers no type for strings and the combo box is therefore empty.
int TLongTermMemoryView::GetSelectedStringType() const
{
    return ComboBoxStringMeasurementType->currentIndex() < 0 ? -1
                                                              : ComboBoxStringMeasurementType->currentData().toInt();
}

void TLongTermMemoryView::StringOptionsListStrings()
{
    if (FR3300ID <= 0)
        return;
    const TWaitCursor wait;
    // Needed to keep the remembered ticks. With A and C remembered, ticking A would run
    // StringListClicked while C is not yet listed; FSelectedStrings would shrink to A, and C would
    // come up unticked.
    const QSignalBlocker blocker(ListBoxMonoblockOptionsStrings);
    ListBoxMonoblockOptionsStrings->clear();
    const int type = GetSelectedStringType();
    TCvServerModule calls = ServerCalls();
    TIntegerList stringNumbers;
    TIntegerList ranges;
    calls.GetStringsAndMonoblockForSite(FR3300ID, stringNumbers, ranges);
    std::vector<int> numbers;
    for (int k = 0; k < stringNumbers.Count(); ++k)
        numbers.push_back(stringNumbers.Get(k));
    // The strings are shown in ascending order of number, whatever order the server replies in.
    // Sorting breaks their pairing with the ranges by index, which does not matter here because
    // the ranges are not read.
    std::sort(numbers.begin(), numbers.end());
    for (const int number : numbers) {
        TDeviceInputs inputs;
        calls.GetDeviceInputsForMBString(FR3300ID, number, type, inputs);
        for (const TDeviceInput *input : inputs.Records()) {
            QListWidgetItem *item =
                    CheckItem(*ListBoxMonoblockOptionsStrings, input->GetDeviceName(), input->GetDeviceInputID());
            // Ticks are restored by device name. Remembered names that are not in this list stay
            // in FSelectedStrings until the user next changes a tick.
            if (std::find(FSelectedStrings.begin(), FSelectedStrings.end(), input->GetDeviceName()) !=
                FSelectedStrings.end())
                item->setCheckState(Qt::Checked);
        }
    }
}

// Rebuilds the selection from the rows now listed, so a remembered name without a row is dropped
// here.
void TLongTermMemoryView::StringListClicked()
{
    FSelectedStrings.clear();
    for (int row = 0; row < ListBoxMonoblockOptionsStrings->count(); ++row)
        if (ListBoxMonoblockOptionsStrings->item(row)->checkState() == Qt::Checked)
            FSelectedStrings.push_back(ListBoxMonoblockOptionsStrings->item(row)->text().toStdString());
}

bool TLongTermMemoryView::StringTabActive() const { return PageControl->currentWidget() == TabSheetStrings; }

// ---- Plotting ----

void TLongTermMemoryView::ButtonAdd1Click()
{
    // Clearing is left to the button handlers; Add itself appends to the traces already there.
    if (CheckBoxAutoClear->isChecked())
        LTermChart1->ClearGraph();
    Add(1);
}

// Brings graph 2 into view before plotting on it. FormResize runs after the ratio is set and makes
// the final decision on the close button, which it hides again when the graph is too low.
void TLongTermMemoryView::ButtonAdd2Click()
{
    LTermChart2->CloseButton->show();
    // A ratio of 0 means graph 2 is hidden, so it opens at half the height. A ratio the user
    // dragged is kept.
    if (FGraphHeightRatio == 0)
        FGraphHeightRatio = 0.5F;
    FormResize();
    update();
    if (CheckBoxAutoClear->isChecked())
        LTermChart2->ClearGraph();
    Add(2);
}

// Makes one request per ticked row of the visible tab's list, so ticks on the other tab have no
// effect. With nothing ticked the result is empty and Add draws nothing new.
std::vector<TSummarysContainer> TLongTermMemoryView::BuildRequests() const
{
    const QListWidget &list = StringTabActive() ? *ListBoxMonoblockOptionsStrings : *ListboxMonoblockOptionsMonoblocks;
    std::vector<TSummarysContainer> requests;
    for (int row = 0; row < list.count(); ++row) {
        const QListWidgetItem *item = list.item(row);
        if (item->checkState() != Qt::Checked)
            continue;
        TSummarysContainer &request = requests.emplace_back();
        // The id was stored with the row when CheckItem created it. It identifies the input for
        // the chosen type, so one block has different rows for different types.
        request.DeviceInputId = item->data(IdRole).toInt();
        request.StartDate = DateSelect->FromDate();
        request.EndDate = DateSelect->ToDate();
    }
    return requests;
}

// Fills each request in place with its device input and its summaries, already converted to
// display units. The progress bar moves one step per request.
void TLongTermMemoryView::LoadSummaries(std::vector<TSummarysContainer> &requests, QProgressBar &progress)
{
    progress.setRange(0, static_cast<int>(requests.size()));
    progress.setValue(0);
    progress.show();
    // Hides and resets the bar on each way out, so a server call that throws does not leave it on
    // the chart.
    const struct THide {
        QProgressBar &Bar;
        ~THide()
        {
            Bar.hide();
            Bar.setValue(0);
        }
    } hide{progress};
    TCvServerModule calls = ServerCalls();
    for (TSummarysContainer &request : requests) {
        TDeviceInputs holder;
        // The input is copied because holder ends with this turn of the loop, while the request
        // lives on. If the server returns no input, DeviceInput stays empty and Add skips the
        // request.
        if (const TDeviceInput *input = calls.GetDeviceInputByID(request.DeviceInputId, holder))
            request.DeviceInput = CopyInput(*input);
        TIntegerList ids;
        ids.Add(request.DeviceInputId);
        // The range is widened to whole days: from the 3rd at 14:00 to the 5th at 09:00 loads
        // everything from the start of the 3rd to the end of the 5th.
        calls.GetDeviceInputSummariesByDateRange(ids, StartOfTheDay(request.StartDate), EndOfTheDay(request.EndDate),
                                                 *request.Summarys);
        // Sorting by time puts the rows in order for the trace, whatever order the server used.
        request.Summarys->SetSortFields("InputTime");
        request.Summarys->SetSortAscending(true);
        request.Summarys->Sort();
        // The device type is held as text, and ConvertValue needs the number to choose the
        // conversion. Without an input the type is 0.
        const int type = request.DeviceInput ? std::atoi(request.DeviceInput->GetDeviceType().c_str()) : 0;
        // Invalid values keep the error codes they carry (ConvertValue leaves them).
        const auto shown = [type](float value) { return static_cast<float>(ConvertValue(type, value)); };
        // The values are overwritten, so from here on the summaries hold display units and must
        // not be converted a second time.
        for (TDeviceInputSummary *row : request.Summarys->Records()) {
            row->SetMin(shown(row->GetMin()));
            row->SetMax(shown(row->GetMax()));
            row->SetAverage(shown(row->GetAverage()));
            row->SetInstantaneous(shown(row->GetInstantaneous()));
        }
        progress.setValue(progress.value() + 1);
    }
}

// Appends the ticked rows to the given graph, 1 or 2. The zoom is undone first, the data is loaded
// next, and points, axis title and table are refreshed once after the last trace rather than for
// each one.
void TLongTermMemoryView::Add(int graph)
{
    const TWaitCursor wait;
    TTrendChart &chart = Graph(graph);
    chart.UndoZoom();
    if (graph == 1 && chart.Pages->currentWidget() == chart.HelpPage)
        chart.Pages->setCurrentWidget(chart.GraphPage);
    std::vector<TSummarysContainer> requests = BuildRequests();
    LoadSummaries(requests, *chart.ProgressBar);
    // Must follow the same tab test as BuildRequests, so that the rows and the kind of value come
    // from the same tab.
    const QComboBox &kinds = StringTabActive() ? *ComboBoxStringOptionsMeasurment : *ComboBoxMonoblockOptionsMeasurment;
    // The index maps directly to TTrendKind. A combo box without a selection gives -1, which the
    // clamp turns into 0, the instantaneous value.
    const auto kind = static_cast<TTrendKind>(std::clamp(kinds.currentIndex(), 0, 3));
    for (const TSummarysContainer &request : requests)
        if (request.DeviceInput)
            chart.AddTrace(request, kind);
    chart.ApplyPoints();
    chart.ChooseAxisTitle();
    chart.RebuildTable();
    UpdateActions();
}

// ---- The two charts' layout ----

void TLongTermMemoryView::FormResize()
{
    // Shares the splitter's height between the charts according to FGraphHeightRatio. The flag
    // tells the splitterMoved handler that the sizes are being set from here and must not be
    // stored as a new ratio.
    FSettingChartSizes = true;
    // Lowers the flag on each way out, including the early return below; if it stayed up, later
    // drags would be ignored.
    const struct TDone {
        bool &Flag;
        ~TDone() { Flag = false; }
    } done{FSettingChartSizes};
    if (FGraphHeightRatio <= 0) {
        LTermChart2->hide();
        return;
    }
    LTermChart2->show();
    const int content = PanelCharts->height();
    const int height2 = static_cast<int>(std::lround(content * FGraphHeightRatio));
    // With a height of 800, a ratio of 0.5 and a handle of 5 pixels, graph 2 gets 400 and graph 1
    // gets 395. The max keeps graph 1 from a negative size when the splitter is very low.
    PanelCharts->setSizes({std::max(0, content - height2 - PanelCharts->handleWidth()), height2});
    LTermChart2->CloseButton->setVisible(height2 > ShownCloseButtonHeight);
}

// The ratio is set to 0 before the graph is cleared, so CheckHideGraph2 would find nothing left to
// do if clearing led to it. The dragged height is given up, and the graph next opens at half.
void TLongTermMemoryView::HideGraph2Click()
{
    LTermChart2->CloseButton->hide();
    FGraphHeightRatio = 0;
    LTermChart2->ClearGraph();
    FormResize();
}

// Runs when a trace is removed from graph 2 and hides the graph once its last trace is gone,
// provided the setting asks for it. The test of the ratio spares a new layout when the graph is
// already hidden.
void TLongTermMemoryView::CheckHideGraph2()
{
    if (VeltoClientIniConsts().HideGraphWhenEmpty && LTermChart2->Traces().Count() == 0 && FGraphHeightRatio > 0) {
        FGraphHeightRatio = 0;
        FormResize();
    }
}

// ---- Outputs ----

int TLongTermMemoryView::ChooseChart(TTrendActionSource source, int menuTag)
{
    // The choice depends on where the command came from, on the chart whose menu was used and on
    // which charts hold traces. Callers treat a result other than 1 or 2 as no chart.
    return ChooseTrendChart(source, menuTag, LTermChart1->Traces().Count() > 0, LTermChart2->Traces().Count() > 0);
}

void TLongTermMemoryView::SaveToFile(TTrendActionSource source, int menuTag)
{
    const int graph = ChooseChart(source, menuTag);
    if (graph != 1 && graph != 2)
        return;
    // Keeps the button from starting a second save while the file dialog is open.
    ButtonSaveData->setEnabled(false);
    // Enables the button again on each way out: no dialogs, a cancelled dialog, a failed save or a
    // finished one.
    const struct TEnable {
        QToolButton &Button;
        ~TEnable() { Button.setEnabled(true); }
    } enable{*ButtonSaveData};
    const std::shared_ptr<platform::TDialogs> dialogs = ClientDialogs();
    if (!dialogs)
        return;
    platform::TFileDialogOptions options;
    options.Title = "Save to File";
    options.Folder = DocumentsVeltoFolder();
    options.FileName = TrendDataFileStem(Now());
    options.Filter = "CSV File (*.csv)";
    std::optional<std::string> chosen = dialogs->SaveFileName(options);
    // An empty result means the user cancelled, and nothing is written.
    if (!chosen)
        return;
    // "trend" becomes "trend.csv", while a name that already has an extension, such as
    // "trend.txt", is kept as typed.
    if (std::filesystem::path(*chosen).extension().empty())
        *chosen += ".csv";
    // A failed save is reported here with its reason, so the exception does not leave the method.
    try {
        SaveTrendTableToFile(*Graph(graph).Table, *chosen);
    } catch (const std::exception &e) {
        dialogs->MessageDlg(std::string(UnableToSaveFileText) + "\n" + e.what(), platform::TMsgDlgType::Error,
                            platform::TMsgDlgButtons::Ok);
    }
}

// Writes the chosen chart's report as a PDF into the documents folder and then opens it with the
// desktop's program. A chart without traces gives no report.
void TLongTermMemoryView::ViewReport(TTrendActionSource source, int menuTag)
{
    const int graph = ChooseChart(source, menuTag);
    if (graph != 1 && graph != 2)
        return;
    TTrendChart &chart = Graph(graph);
    if (chart.Traces().Count() == 0)
        return;
    TTrendReportOptions options;
    options.Unicode = VeltoClientIniConsts().UnicodeDefault;
    // The time is taken once, so the report and the file name made from it agree.
    options.PrintTime = Now();
    options.PdfPath = DocumentsVeltoFolder() + "/" + TrendReportFileName(options.PrintTime);
    options.SiteName = [](int id) { return TCvR3300GuiMgr::Singleton().GetSiteName(id); };
    TCvServerModule calls = ServerCalls();
    // A logo the server cannot give leaves the report without it.
    const auto logo = [&calls](const std::string &name) { return CompanyLogoOrNone(calls, name); };
    options.FooterLogo = logo("Logo");
    // The company logo is fetched for Unicode reports alone; the footer logo is fetched in both
    // cases.
    if (options.Unicode)
        options.CompanyLogo = logo("CompanyLogo");
    PrintTrendMeasurementsReport(*chart.Chart, chart.Traces(), options);
    // The report is written before this point, so without dialogs the file still exists and is
    // just not opened.
    if (const std::shared_ptr<platform::TDialogs> dialogs = ClientDialogs())
        dialogs->OpenWithDesktop(options.PdfPath);
}
