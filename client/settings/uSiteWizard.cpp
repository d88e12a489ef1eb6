/*
 * Leads the operator through seven steps to add a battery monitoring system: battery, kind of
 * connection, connection test, configuration, details and the adding itself. FWizard walks a list
 * of page names per route, and after each move Arrived prepares the page now showing and, where
 * needed, the Next button. A passed test leaves its connection in FTestedConnection, which the
 * configuration step reads the monitor with and Bundle copies into the request. The network test
 * and the adding run on the server, and two timers poll for their progress. Any step that drops
 * FTestedConnection therefore also takes away what the later pages depend on.
 */
#include "client/settings/uSiteWizard.h"

#include "KroShare/uCVLocalMessage.h"
#include "KroShare/uKroClock.h"
#include "KroShare/uKroLog.h"
#include "client/foundation/uClientDialogs.h"
#include "client/foundation/uCvFloatSpinEdit.h"
#include "client/foundation/uCvRemoteProcClient.h"
#include "client/foundation/uDateEdit.h"
#include "client/foundation/uVeltoClientIniConsts.h"
#include "client/foundation/uVeltoConsts.h"
#include "client/shell/uVeltoClientFormConsts.h"
#include "model/sites/uConnectionInfoComPort.h"
#include "model/sites/uConnectionInfoSocket.h"
#include "model/sites/uCvR3300.h"
#include "model/sites/uR3300AndConnection.h"
#include "platform/uDialogs.h"
#include "protocol/uCvServerModule.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <date/tz.h>

#include <cmath>
#include <fstream>
#include <sstream>

using namespace kroshare;
using namespace model;
using namespace protocol;

namespace {

// Intervals of the two polls: a network test is asked about each second, an adding 2.5 seconds
// after the previous answer.
constexpr int TestPollMs = 1000;
constexpr int AddPollMs = 2500;
// Marks a search row whose controller did not give its name.
constexpr int ErrorRowRole = Qt::UserRole + 1;
// A number to sort a grid cell by.
constexpr int SortRole = Qt::UserRole + 2;

// Keys of the three page sequences. The constructor registers them, the radio buttons choose among
// them and ArriveMonitorConfig compares against RouteOffline, so all must use these constants.
const char *const RouteSerial = "SerialPort";
const char *const RouteTCPIP = "TCPIP";
const char *const RouteOffline = "Offline";

struct TSpeed {
    const char *Text;
    int Baud;
};
// The position counts: BuildSerialPort preselects index 3, which is "9600 (Default)". A speed
// inserted before it would move the default.
constexpr TSpeed Speeds[] = {{"1200", 1200},   {"2400", 2400},   {"4800", 4800},   {"9600 (Default)", 9600},
                             {"19200", 19200}, {"28800", 28800}, {"38400", 38400}, {"57600", 57600}};

// Sorts text cells without regard to case and cells with a SortRole number
// as numbers.
class TGridRow : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    bool operator<(const QTreeWidgetItem &other) const override
    {
        // A row that belongs to no grid has no sort column, and column 0 is used.
        const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
        const QVariant mine = data(column, SortRole), theirs = other.data(column, SortRole);
        // The number is compared when both cells carry one, so 2 comes before 12; as text "12"
        // would come before "2". If either lacks it, the texts decide.
        if (mine.isValid() && theirs.isValid())
            return mine.toDouble() < theirs.toDouble();
        return text(column).compare(other.text(column), Qt::CaseInsensitive) < 0;
    }
};

// Draws the red square in front of an error row's system cell.
class TSearchErrorDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        if (!index.data(ErrorRowRole).toBool()) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        // The text starts past the square, which the leading blanks alone
        // would not clear in this font.
        QStyleOptionViewItem text = option;
        // Shifts the text in a copy of the option, since the one passed in is constant and its own
        // left edge is still needed to place the square.
        text.rect.setLeft(option.rect.left() + 16);
        QStyledItemDelegate::paint(painter, text, index);
        // Drawn after the base class, which would otherwise paint the background or selection
        // colour over the square.
        painter->fillRect(QRect(option.rect.left() + 8, option.rect.top() + 2, 12, 14), Qt::red);
    }
};

// Column widths are matched to captions by position; a shorter width list leaves the remaining
// columns at Qt's default.
QTreeWidget *Grid(QWidget *parent, const char *name, const QStringList &captions, const std::vector<int> &widths)
{
    auto *grid = new QTreeWidget(parent);
    grid->setObjectName(name);
    grid->setRootIsDecorated(false);
    grid->setHeaderLabels(captions);
    for (std::size_t i = 0; i < widths.size(); ++i)
        grid->setColumnWidth(static_cast<int>(i), widths[i]);
    return grid;
}

QLineEdit *ReadOnly(QWidget *parent, const char *name)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setReadOnly(true);
    return edit;
}

QLineEdit *Edit(QWidget *parent, const char *name, int maxLength)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setMaxLength(maxLength);
    return edit;
}

// Makes the 16 by 16 place for a result symbol. It stays hidden until ShowImage gives it one.
QLabel *Image(QWidget *parent, const char *name)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setFixedSize(16, 16);
    label->hide();
    return label;
}

// Up to ten significant digits without trailing zeros: 12.0 is shown as "12" and 12.5 as "12.5".
QString Number(double value)
{
    return QString::number(value, 'g', 10);
}

// "h:nn", preceded by "-" when negative.
QString OffsetText(int minutes)
{
    // The sign is taken off first because division and remainder would each carry it. For example,
    // -75 gives 1 and 15 and so "-1:15", and 5 gives "0:05".
    const int magnitude = std::abs(minutes);
    return QString("%1%2:%3").arg(minutes < 0 ? "-" : "").arg(magnitude / 60).arg(magnitude % 60, 2, 10, QChar('0'));
}

// Shows the hourglass for as long as the object lives, also when a server call throws.
class TWaitCursor {
public:
    TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
    // Copying is ruled out because each copy would take one more cursor off Qt's stack than was
    // put on.
    TWaitCursor(const TWaitCursor &) = delete;
    TWaitCursor &operator=(const TWaitCursor &) = delete;
};

// Copies a connection without knowing whether it is a serial port or a socket: the item class of
// the source creates an item of the same kind. A fixed class here would lose the fields of the
// other.
std::unique_ptr<TConnectionInfo> CopyConnection(const TConnectionInfo &source)
{
    std::unique_ptr<TItem> copy = source.ItemClass()->Create();
    copy->Assign(source);
    copy->EndUpdate();
    // Ownership goes from the general item pointer to the connection pointer. The cast is valid
    // because the item was created by the class of a TConnectionInfo.
    return std::unique_ptr<TConnectionInfo>(static_cast<TConnectionInfo *>(copy.release()));
}

// Puts the text in place of %1 in the pattern. A "%1" within the text itself is not replaced
// again, as there is just one arg call.
std::string Format(const char *pattern, const std::string &text)
{
    return QString(pattern).arg(QString::fromStdString(text)).toStdString();
}

} // namespace

// Translates the server's state into the status line and the bar. The percentages are fixed marks
// per stage and not a measure of time.
std::optional<TAddSiteProgress> AddSiteProgress(std::uint8_t state)
{
    switch (state) {
    case ADD_SITE_STATE_SAVE_NEW_R3300: return TAddSiteProgress{"Establishing Connection...", 20};
    case ADD_SITE_STATE_PRE_STAGE: return TAddSiteProgress{"Begin Adding System...", 30};
    case ADD_SITE_STATE_CREATE_DEVICE_INPUTS: return TAddSiteProgress{"Downloading Monitor Configuration...", 40};
    case ADD_SITE_STATE_UPDATE_VERSION_INFO: return TAddSiteProgress{"Fetching Monitor Version...", 80};
    case ADD_SITE_STATE_POST_STAGE: return TAddSiteProgress{"Finalizing System...", 90};
    case ADD_SITE_STATE_CHECK_MEMORY: return TAddSiteProgress{"Preparing Downloads...", 100};
    // For a state not listed here PollAdd leaves the last text and percentage standing.
    default: return std::nullopt;
    }
}

// The pages must exist before FWizard gets the page control, and the routes before one of them is
// chosen.
TSiteWizard::TSiteWizard(QWidget *parent) : TVeltoDialog(parent), FSiteInfo(TSiteInfo::Create())
{
    FSiteInfo->EndUpdate();
    setWindowTitle("Add Battery Monitoring System");
    setObjectName("SiteWizard");
    resize(720, 560);
    ShowTitleBar("Step 1 of 7", QPixmap());

    // Both timers stay off until a test or an adding has been started on the server.
    FTestTimer.SetEnabled(false);
    FTestTimer.SetInterval(TestPollMs);
    FTestTimer.SetOnTimer([this](TVCTimer &) { PollNetworkTest(); });
    FAddTimer.SetEnabled(false);
    FAddTimer.SetInterval(AddPollMs);
    // Works as a one-shot: the timer stops itself and PollAdd turns it on again while the server
    // is still processing. A slow answer thus delays the next request instead of piling up further
    // ones.
    FAddTimer.SetOnTimer([this](TVCTimer &timer) {
        timer.SetEnabled(false);
        PollAdd();
    });

    btnCancel = AddCommandButton("Cancel", "btnCancel");
    btnBack = AddCommandButton("Back", "btnBack");
    btnNext = AddCommandButton("Next", "btnNext");
    btnFinish = AddCommandButton("Finish", "btnFinish");
    connect(btnCancel, &QPushButton::clicked, this, [this] { reject(); });
    BuildPages();

    FWizard.SetPageControl(pcPages);
    FWizard.SetBackButton(btnBack);
    FWizard.SetNextButton(btnNext);
    // Finish is the window's own: enabled by a successful add only.
    connect(btnFinish, &QPushButton::clicked, this, [this] { accept(); });
    // Each route is three pages, one page of its own and three more, which makes the seven steps
    // named in the title. The strings must equal the names given to AddPage.
    const std::vector<std::string> head{"tabIntro", "tabBattery", "tabCommunicationType"};
    const std::vector<std::string> tail{"tabMonitorConfig", "tabSiteDetails", "tabFinish"};
    for (const auto &[route, page] : {std::pair{RouteSerial, "tabSerialPort"}, std::pair{RouteTCPIP, "tabTCPIP"},
                                      std::pair{RouteOffline, "tabOffline"}}) {
        std::vector<std::string> pages = head;
        pages.push_back(page);
        pages.insert(pages.end(), tail.begin(), tail.end());
        FWizard.Routes.Add(route).SheetList = std::move(pages);
    }
    // Both directions lead to the same method, so a page is prepared again when the operator comes
    // back to it.
    FWizard.OnAfterNext = [this](TQMTWizard &) { Arrived(); };
    FWizard.OnAfterBack = [this](TQMTWizard &) { Arrived(); };
    // Must agree with the radio button that BuildCommunicationType checks at the start, as its
    // clicked signal does not fire for that.
    FWizard.SetCurrentRoute(RouteTCPIP);
    FWizard.First();
    // Gives the first page its step title through the same method that the two hooks use.
    Arrived();
    btnFinish->setEnabled(false);
}

TSiteWizard::~TSiteWizard() = default;

// ---- the pages ----

QWidget *TSiteWizard::AddPage(const char *name, const QString &heading)
{
    // Makes a page with a bold heading and returns it for the Build methods to fill. The object
    // name is the page's identity: the routes, PageName and Arrived all go by it.
    auto *page = new QWidget(pcPages);
    page->setObjectName(name);
    // Always a vertical box layout, which the Build methods rely on when they cast page->layout()
    // to QVBoxLayout.
    auto *layout = new QVBoxLayout(page);
    auto *title = new QLabel(heading, page);
    title->setObjectName(QString(name) + "Heading");
    QFont font = title->font();
    font.setBold(true);
    // Qt reports -1 for a font whose size was set in pixels; the heading then gets 12 points.
    // Otherwise it is three points larger than the normal text, for example 12 for 9.
    font.setPointSize(font.pointSize() > 0 ? font.pointSize() + 3 : 12);
    title->setFont(font);
    layout->addWidget(title);
    pcPages->addWidget(page);
    return page;
}

void TSiteWizard::BuildPages()
{
    pcPages = new QStackedWidget(pnBody);
    pcPages->setObjectName("pcPages");
    auto *body = new QVBoxLayout(pnBody);
    body->addWidget(pcPages);
    BuildIntro();
    BuildBattery();
    BuildCommunicationType();
    BuildSerialPort();
    BuildTCPIP();
    BuildOffline();
    BuildMonitorConfig();
    BuildSiteDetails();
    BuildFinish();
}

QWidget *TSiteWizard::BuildIntro()
{
    QWidget *page = AddPage("tabIntro", "Add System Wizard");
    auto *text = new QLabel(
        "This Wizard will take you through the steps for adding a battery monitoring system to Velto software.\n"
        "\n"
        "Before adding the battery monitoring system make sure you have:\n"
        "  - fully configured the battery monitoring system\n"
        "  - added the battery used at this site to the Velto Battery Type database",
        page);
    text->setObjectName("lblIntro");
    text->setWordWrap(true);
    page->layout()->addWidget(text);
    static_cast<QVBoxLayout *>(page->layout())->addStretch();
    return page;
}

QWidget *TSiteWizard::BuildBattery()
{
    QWidget *page = AddPage("tabBattery", "Battery Selection");
    auto *layout = static_cast<QVBoxLayout *>(page->layout());
    layout->addWidget(new QLabel("Select battery:", page));
    grdBattery = Grid(page, "grdBattery", {"Manufacturer", "Voltage", "Model", "Capacity"}, {150, 75, 150, 75});
    grdBattery->setSortingEnabled(true);
    connect(grdBattery, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *row) {
        // The battery type ID was stored with column 0 when the row was made, so the choice does
        // not depend on the sort order or on the clicked column.
        FBatteryType = row->data(0, Qt::UserRole).toInt();
        EvaluateBatteryNext();
    });
    layout->addWidget(grdBattery);
    auto *form = new QFormLayout;
    dtInstallation = new TDateEdit(page);
    dtInstallation->setObjectName("dtInstallation");
    form->addRow("Battery Installation Date:", dtInstallation);
    edBatteryAge = new TCvFloatSpinEdit(page);
    edBatteryAge->setObjectName("edBatteryAge");
    edBatteryAge->SetPrecision(0);
    edBatteryAge->SetMaxValue(10000);
    form->addRow("Battery Age (at battery installation date):", edBatteryAge);
    layout->addLayout(form);
    auto *link = new QLabel("If the battery is not listed, add it to the Velto Battery Type database. "
                            "<a href=\"battery\">Go to Battery Type editor</a>",
                            page);
    link->setObjectName("lblBatteryTypeLink");
    link->setCursor(Qt::PointingHandCursor);
    connect(link, &QLabel::linkActivated, this, [this] {
        // Tells the rest of the client to show the battery type editor, then ends the wizard,
        // which is modal to its result and would have to be started anew.
        TCVLocalMessage::SendMessage("CLEVENT_HYPERLINK_BATTERYTYPE_SCREEN", "");
        done(QDialog::Rejected);
    });
    layout->addWidget(link);
    chkIgnoreBattery =
        new QCheckBox("Ignore battery type  (this will result in reduced functionality in some reports )", page);
    chkIgnoreBattery->setObjectName("chkIgnoreBattery");
    // Ticking the box allows Next without a battery; unticking it takes Next away again if no row
    // was chosen.
    connect(chkIgnoreBattery, &QCheckBox::toggled, this, [this] { EvaluateBatteryNext(); });
    layout->addWidget(chkIgnoreBattery);
    return page;
}

QWidget *TSiteWizard::BuildCommunicationType()
{
    QWidget *page = AddPage("tabCommunicationType", "Select Communication Type");
    auto *layout = static_cast<QVBoxLayout *>(page->layout());
    layout->addWidget(new QLabel("Select communication type between velto computer and battery monitor:", page));
    rbSerial = new QRadioButton("Serial port", page);
    rbNetwork = new QRadioButton("Network", page);
    rbOffline = new QRadioButton("Offline", page);
    rbSerial->setObjectName("rbSerial");
    rbNetwork->setObjectName("rbNetwork");
    rbOffline->setObjectName("rbOffline");
    rbNetwork->setChecked(true);
    // The offline choice is built and connected but not shown, so the operator chooses between the
    // other two.
    rbOffline->hide();
    for (auto [button, route] : {std::pair{rbSerial, RouteSerial}, std::pair{rbNetwork, RouteTCPIP},
                                 std::pair{rbOffline, RouteOffline}}) {
        layout->addWidget(button);
        // The route can change here because the pages before this one are the same in all three
        // sequences.
        connect(button, &QRadioButton::clicked, this, [this, route] { FWizard.SetCurrentRoute(route); });
    }
    layout->addStretch();
    return page;
}

QWidget *TSiteWizard::BuildSerialPort()
{
    QWidget *page = AddPage("tabSerialPort", "Serial Port Settings");
    auto *layout = static_cast<QVBoxLayout *>(page->layout());
    auto *form = new QFormLayout;
    lbSerialPorts = new QListWidget(page);
    lbSerialPorts->setObjectName("lbSerialPorts");
    // A test needs a chosen port, so the button waits for a click on the list.
    // ArriveCommunicationType disables it again when it refills the list.
    connect(lbSerialPorts, &QListWidget::itemClicked, this, [this] { btnTestSerial->setEnabled(true); });
    form->addRow("Serial Port number:", lbSerialPorts);
    cbSpeed = new QComboBox(page);
    cbSpeed->setObjectName("cbSpeed");
    for (const TSpeed &speed : Speeds)
        cbSpeed->addItem(speed.Text, speed.Baud);
    // Index 3 of the Speeds table, the entry marked as default.
    cbSpeed->setCurrentIndex(3);
    form->addRow("Speed:", cbSpeed);
    layout->addLayout(form);
    btnTestSerial = new QPushButton("Test connection", page);
    btnTestSerial->setObjectName("btnTestSerial");
    btnTestSerial->setEnabled(false);
    connect(btnTestSerial, &QPushButton::clicked, this, [this] { TestSerial(); });
    layout->addWidget(btnTestSerial);
    auto *result = new QHBoxLayout;
    result->addWidget(new QLabel("Test result:", page));
    edSerialResult = ReadOnly(page, "edSerialResult");
    imgSerial = Image(page, "imgSerial");
    result->addWidget(edSerialResult);
    result->addWidget(imgSerial);
    layout->addLayout(result);
    layout->addStretch();
    return page;
}

QWidget *TSiteWizard::BuildTCPIP()
{
    QWidget *page = AddPage("tabTCPIP", "TCP/IP communication settings");
    auto *layout = static_cast<QVBoxLayout *>(page->layout());
    rbAutoSearch = new QRadioButton("Auto network search", page);
    rbManual = new QRadioButton("Manual", page);
    rbAutoSearch->setObjectName("rbAutoSearch");
    rbManual->setObjectName("rbManual");
    rbAutoSearch->setChecked(true);
    auto *choice = new QHBoxLayout;
    choice->addWidget(rbAutoSearch);
    choice->addWidget(rbManual);
    choice->addStretch();
    layout->addLayout(choice);
    pcNetwork = new QStackedWidget(page);
    layout->addWidget(pcNetwork);
    // Going from one way of testing to the other drops the earlier result, so Next needs a new
    // test that belongs to the visible half.
    connect(rbAutoSearch, &QRadioButton::clicked, this, [this] {
        pcNetwork->setCurrentIndex(0);
        ResetNetworkTest();
    });
    connect(rbManual, &QRadioButton::clicked, this, [this] {
        pcNetwork->setCurrentIndex(1);
        ResetNetworkTest();
    });

    auto *automatic = new QWidget(pcNetwork);
    auto *autoLayout = new QVBoxLayout(automatic);
    auto *searchRow = new QHBoxLayout;
    searchRow->addWidget(new QLabel("Select Monitor:", automatic));
    searchRow->addStretch();
    btnSearch = new QPushButton("Search", automatic);
    btnSearch->setObjectName("btnSearch");
    connect(btnSearch, &QPushButton::clicked, this, [this] { Search(); });
    searchRow->addWidget(btnSearch);
    autoLayout->addLayout(searchRow);
    grdSearch = Grid(automatic, "grdSearch", {"IP Address", "System", "Monitor Type", "Protocol"}, {160, 250, 130, 90});
    // Column 1 is also where Search puts the error mark that the delegate looks for. The grid is
    // the delegate's parent and frees it.
    grdSearch->setItemDelegateForColumn(1, new TSearchErrorDelegate(grdSearch));
    grdSearch->setSortingEnabled(true);
    // Chosen before there are rows. Search switches sorting off and on again, and the grid then
    // sorts by the column selected at that time.
    grdSearch->sortByColumn(0, Qt::AscendingOrder);
    connect(grdSearch, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *row) { SearchRowClicked(row); });
    autoLayout->addWidget(grdSearch);
    pnLegend = new QWidget(automatic);
    pnLegend->setObjectName("pnLegend");
    auto *legend = new QFormLayout(pnLegend);
    legend->setRowWrapPolicy(QFormLayout::DontWrapRows);
    legend->addRow("Failed to connect",
                   new QLabel("Message may occur if the monitor has a connection with Ostrel or another Velto "
                              "application or the device is not a battery monitor.",
                              pnLegend));
    legend->addRow("Cannot retrieve system name", new QLabel(pnLegend));
    legend->addRow("Not on same subnet", new QLabel("Battery monitor on a different subnet to Velto computer.", pnLegend));
    legend->addRow("Invalid response", new QLabel("Invalid reply.", pnLegend));
    // The form layout makes its captions as labels of the same panel, so this reaches both the
    // captions and the explanations.
    for (QLabel *text : pnLegend->findChildren<QLabel *>())
        text->setWordWrap(true);
    pnLegend->hide();
    autoLayout->addWidget(pnLegend);
    auto *autoResult = new QHBoxLayout;
    autoResult->addWidget(new QLabel("Test result:", automatic));
    edAutoResult = ReadOnly(automatic, "edAutoResult");
    imgAuto = Image(automatic, "imgAuto");
    autoResult->addWidget(edAutoResult);
    autoResult->addWidget(imgAuto);
    autoLayout->addLayout(autoResult);
    pcNetwork->addWidget(automatic);

    auto *manual = new QWidget(pcNetwork);
    auto *manualLayout = new QVBoxLayout(manual);
    auto *systemType = new QHBoxLayout;
    rbTarvik = new QRadioButton("Tarvik/R3400", manual);
    rbController = new QRadioButton("Controller", manual);
    rbTarvik->setObjectName("rbTarvik");
    rbController->setObjectName("rbController");
    rbController->setChecked(true);
    systemType->addWidget(new QLabel("System Type", manual));
    systemType->addWidget(rbTarvik);
    systemType->addWidget(rbController);
    systemType->addStretch();
    manualLayout->addLayout(systemType);
    auto *form = new QFormLayout;
    edHost = new QLineEdit(manual);
    edHost->setObjectName("edHost");
    // A test result holds for the host it was made with; once the name is edited, the tested
    // connection no longer describes what is in the box.
    connect(edHost, &QLineEdit::textChanged, this, [this] { FTestedConnection.reset(); });
    // Enter goes through the button's click, so it does nothing while the button is disabled.
    connect(edHost, &QLineEdit::returnPressed, this, [this] { btnTestManual->click(); });
    form->addRow("Monitor IP Address or Hostname:", edHost);
    lblProtocol = new QLabel("Protocol:", manual);
    cbProtocol = new QComboBox(manual);
    cbProtocol->setObjectName("cbProtocol");
    cbProtocol->addItems({"HTTP", "HTTPS"});
    form->addRow(lblProtocol, cbProtocol);
    lblPort = new QLabel("Port Number:", manual);
    edPort = new QLineEdit("80", manual);
    edPort->setObjectName("edPort");
    edPort->setMaxLength(5);
    // Lets digits through and nothing else; together with the length limit of five the text stays
    // a plain number for toInt. An empty box is accepted too and gives 0.
    edPort->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), edPort));
    connect(edPort, &QLineEdit::returnPressed, this, [this] { btnTestManual->click(); });
    form->addRow(lblPort, edPort);
    lblPort->hide();
    edPort->hide();
    // For this type the port is typed in, starting at 10001, and the protocol does not apply.
    connect(rbTarvik, &QRadioButton::clicked, this, [this] {
        edPort->setText("10001");
        lblPort->show();
        edPort->show();
        lblProtocol->hide();
        cbProtocol->hide();
    });
    // For a controller the port follows from the protocol, so TestManual does not read this hidden
    // box. Resetting it keeps a typed port from coming back later.
    connect(rbController, &QRadioButton::clicked, this, [this] {
        edPort->setText("80");
        lblPort->hide();
        edPort->hide();
        lblProtocol->show();
        cbProtocol->show();
    });
    manualLayout->addLayout(form);
    btnTestManual = new QPushButton("Test connection", manual);
    btnTestManual->setObjectName("btnTestManual");
    connect(btnTestManual, &QPushButton::clicked, this, [this] { TestManual(); });
    manualLayout->addWidget(btnTestManual);
    auto *manualResult = new QHBoxLayout;
    manualResult->addWidget(new QLabel("Test result:", manual));
    edManualResult = ReadOnly(manual, "edManualResult");
    imgManual = Image(manual, "imgManual");
    manualResult->addWidget(edManualResult);
    manualResult->addWidget(imgManual);
    manualLayout->addLayout(manualResult);
    manualLayout->addStretch();
    pcNetwork->addWidget(manual);

    // Belongs to the whole page and not to either half, as both ways of testing can end with too
    // many downloads.
    lblDownloadWarning = new QLabel("An excess of downloads may overload Velto and cause slow operation. It is "
                                    "recommended that unwanted memories are cleared from the Controller before "
                                    "proceeding.",
                                    page);
    lblDownloadWarning->setObjectName("lblDownloadWarning");
    lblDownloadWarning->setFrameShape(QFrame::Box);
    lblDownloadWarning->setWordWrap(true);
    lblDownloadWarning->hide();
    layout->addWidget(lblDownloadWarning);
    return page;
}

QWidget *TSiteWizard::BuildOffline()
{
    QWidget *page = AddPage("tabOffline", "Offline Settings");
    auto *layout = static_cast<QVBoxLayout *>(page->layout());
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel("Sitename:", page));
    edOfflineResult = ReadOnly(page, "edOfflineResult");
    row->addWidget(edOfflineResult);
    auto *open = new QPushButton("Open File", page);
    open->setObjectName("btnOpenFile");
    connect(open, &QPushButton::clicked, this, [this] { OpenOfflineFile(); });
    row->addWidget(open);
    layout->addLayout(row);
    layout->addStretch();
    return page;
}

QWidget *TSiteWizard::BuildMonitorConfig()
{
    QWidget *page = AddPage("tabMonitorConfig", "System Configuration");
    auto *layout = static_cast<QVBoxLayout *>(page->layout());
    auto *nameRow = new QHBoxLayout;
    nameRow->addWidget(new QLabel("System:", page));
    edConfigName = ReadOnly(page, "edConfigName");
    imgConfig = Image(page, "imgConfig");
    nameRow->addWidget(edConfigName);
    nameRow->addWidget(imgConfig);
    layout->addLayout(nameRow);
    lblNotConfigured = new QLabel("This site is not configured", page);
    lblNotConfigured->setObjectName("lblNotConfigured");
    lblTooManyStrings = new QLabel("Velto does not support more than 16 strings", page);
    lblTooManyStrings->setObjectName("lblTooManyStrings");
    // Both notes start hidden; ArriveMonitorConfig shows one at most, depending on the strings the
    // monitor reports.
    for (QLabel *note : {lblNotConfigured, lblTooManyStrings}) {
        note->setStyleSheet("color: red; font-weight: bold");
        note->hide();
        layout->addWidget(note);
    }
    grdStrings = Grid(page, "grdStrings", {"String", "Voltage", "First MB", "Last MB", "MB Count"}, {340, 75, 75, 75, 75});
    layout->addWidget(grdStrings);
    chkSingleSystem = new QCheckBox("All the above strings are for the same UPS/DC system", page);
    chkSingleSystem->setObjectName("chkSingleSystem");
    chkSingleSystem->setChecked(true);
    layout->addWidget(chkSingleSystem);

    pnTimeSync = new QWidget(page);
    pnTimeSync->setObjectName("pnTimeSync");
    auto *sync = new QGridLayout(pnTimeSync);
    auto *syncText = new QLabel("The Monitor date and time can be auto-synchronised with Velto. Please select the "
                                "time-zone the monitor is in.",
                                pnTimeSync);
    syncText->setWordWrap(true);
    sync->addWidget(syncText, 0, 0, 1, 2);
    chkTimeSync = new QCheckBox("Enable Automatic Time Synchronisation", pnTimeSync);
    chkTimeSync->setObjectName("chkTimeSync");
    sync->addWidget(chkTimeSync, 1, 0);
    lblOffset = new QLabel("0:00", pnTimeSync);
    lblOffset->setObjectName("lblOffset");
    lblOffset->setFrameShape(QFrame::Panel);
    lblOffset->setFixedWidth(60);
    lblOffset->setAlignment(Qt::AlignCenter);
    auto *offset = new QHBoxLayout;
    offset->addWidget(lblOffset);
    udOffset = new QSpinBox(pnTimeSync);
    udOffset->setObjectName("udOffset");
    // The value counts minutes, so the range of 5760 each way is 96 hours and is shown as "-96:00"
    // to "96:00". The arrows move by a quarter of an hour.
    udOffset->setRange(-5760, 5760);
    udOffset->setSingleStep(15);
    // The panel shows the hours and minutes, while the spin box beside it holds the number that
    // Bundle sends. The panel's first text "0:00" fits the box's starting value of 0.
    connect(udOffset, &QSpinBox::valueChanged, this, [this](int minutes) { lblOffset->setText(OffsetText(minutes)); });
    // An up-down beside the panel: its arrows only.
    udOffset->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    udOffset->setFixedWidth(22);
    offset->addWidget(udOffset);
    offset->addStretch();
    sync->addLayout(offset, 1, 1);
    chkTimeZoneSync = new QCheckBox("Enable Automatic Time-zone Synchronisation", pnTimeSync);
    chkTimeZoneSync->setObjectName("chkTimeZoneSync");
    chkTimeZoneSync->setChecked(true);
    chkTimeZoneSync->hide();
    cbTimeZone = new QComboBox(pnTimeSync);
    cbTimeZone->setObjectName("cbTimeZone");
    // The list of zones follows the check box. The box is ticked before this connection is made,
    // and the list is enabled by default, so the two agree from the start.
    connect(chkTimeZoneSync, &QCheckBox::toggled, cbTimeZone, &QComboBox::setEnabled);
    sync->addWidget(chkTimeZoneSync, 2, 0);
    sync->addWidget(cbTimeZone, 2, 1);
    layout->addWidget(pnTimeSync);
    FillTimeZones();
    return page;
}

QWidget *TSiteWizard::BuildSiteDetails()
{
    QWidget *page = AddPage("tabSiteDetails", "Enter System Details");
    auto *form = new QFormLayout;
    // The name is read-only because it comes from the monitor; Arrived fills it in from
    // FSystemName on reaching this page.
    edDetailsName = ReadOnly(page, "edDetailsName");
    form->addRow("System:", edDetailsName);
    edDescription = Edit(page, "edDescription", 100);
    form->addRow("Description:", edDescription);
    edReference = Edit(page, "edReference", 100);
    form->addRow("Reference:", edReference);
    edAddress = Edit(page, "edAddress", 100);
    form->addRow("Address:", edAddress);
    edRating = Edit(page, "edRating", 32);
    form->addRow("Battery System Rating:", edRating);
    edChargerMaker = Edit(page, "edChargerMaker", 100);
    form->addRow("Charger/UPS Manufacturer:", edChargerMaker);
    edChargerModel = Edit(page, "edChargerModel", 100);
    form->addRow("Charger/UPS Model:", edChargerModel);
    edMisc1 = Edit(page, "edMisc1", 100);
    form->addRow("Misc. 1:", edMisc1);
    edMisc2 = Edit(page, "edMisc2", 100);
    form->addRow("Misc. 2:", edMisc2);
    edWarranty = new TCvFloatSpinEdit(page);
    edWarranty->setObjectName("edWarranty");
    edWarranty->SetPrecision(0);
    edWarranty->SetMaxValue(10000);
    form->addRow("Battery Warranty Period:", edWarranty);
    static_cast<QVBoxLayout *>(page->layout())->addLayout(form);
    static_cast<QVBoxLayout *>(page->layout())->addStretch();
    return page;
}

QWidget *TSiteWizard::BuildFinish()
{
    QWidget *page = AddPage("tabFinish", "Add System to Velto");
    auto *layout = static_cast<QVBoxLayout *>(page->layout());
    auto *nameRow = new QHBoxLayout;
    nameRow->addWidget(new QLabel("System:", page));
    edFinishName = ReadOnly(page, "edFinishName");
    QFont bold = edFinishName->font();
    bold.setBold(true);
    edFinishName->setFont(bold);
    nameRow->addWidget(edFinishName);
    btnAdd = new QPushButton("Add", page);
    btnAdd->setObjectName("btnAdd");
    // The adding starts with this button and not on arrival, so the operator can still go back
    // from the last page.
    connect(btnAdd, &QPushButton::clicked, this, [this] { Add(); });
    nameRow->addWidget(btnAdd);
    layout->addLayout(nameRow);
    auto *statusRow = new QHBoxLayout;
    statusRow->addWidget(new QLabel("Status:", page));
    lblStatus = new QLabel("Creating connection details", page);
    lblStatus->setObjectName("lblStatus");
    statusRow->addWidget(lblStatus, 1);
    imgFinish = Image(page, "imgFinish");
    statusRow->addWidget(imgFinish);
    layout->addLayout(statusRow);
    pbProgress = new QProgressBar(page);
    pbProgress->setObjectName("pbProgress");
    // The range is in percent, to match the values from AddSiteProgress.
    pbProgress->setRange(0, 100);
    layout->addWidget(pbProgress);
    lblHasAlarms = new QLabel("System has alarms", page);
    lblHasAlarms->setObjectName("lblHasAlarms");
    lblHasAlarms->setFont(bold);
    lblHasAlarms->hide();
    layout->addWidget(lblHasAlarms);
    layout->addStretch();
    return page;
}

void TSiteWizard::FillTimeZones()
{
    // The system's zone database names every link as a zone of its own.
    QStringList names;
    const date::tzdb &db = date::get_tzdb();
    for (const date::time_zone &zone : db.zones)
        names.push_back(QString::fromStdString(std::string(zone.name())));
    // Sorted here because the drop-down keeps the order in which the names are added.
    names.sort();
    cbTimeZone->addItems(names);
    cbTimeZone->setCurrentIndex(0);
    try {
        // The lookup may throw, or give a name that is not in the list and so index -1; in both
        // cases the first zone stays selected.
        const int own = cbTimeZone->findText(QString::fromStdString(std::string(date::current_zone()->name())));
        if (own >= 0)
            cbTimeZone->setCurrentIndex(own);
    } catch (const std::exception &) {
        // A machine without a known zone of its own keeps the first.
    }
}

// ---- moving between the pages ----

std::string TSiteWizard::PageName() const
{
    // The object name set by AddPage serves as the page's key, so renaming a page means changing
    // the routes and Arrived with it.
    return pcPages->currentWidget()->objectName().toStdString();
}

void TSiteWizard::SetNextEnabled(bool enabled)
{
    btnNext->setEnabled(enabled);
}

// Runs after each move and must leave the page usable on a first visit as well as on a return.
// Entered values are kept, while results that depend on the monitor are fetched anew.
void TSiteWizard::Arrived()
{
    // The pages for the serial port and the network share step 4, since a route contains just one
    // of them.
    static const std::pair<const char *, int> steps[] = {
        {"tabIntro", 1},         {"tabBattery", 2},     {"tabCommunicationType", 3}, {"tabSerialPort", 4},
        {"tabTCPIP", 4},         {"tabMonitorConfig", 5}, {"tabSiteDetails", 6},     {"tabFinish", 7}};
    const std::string page = PageName();
    int step = 1;
    for (const auto &[name, number] : steps)
        if (page == name)
            step = number;
    lbTitle->setText(QString("Step %1 of 7").arg(step));

    if (page == "tabBattery") {
        // The battery types are loaded on the first visit only. Coming back keeps the list, the
        // selected row and the installation date as the operator left them.
        if (!FBatteryTypesLoaded) {
            ServerCalls().GetBatteryTypes(FBatteryTypes);
            FBatteryTypesLoaded = true;
            grdBattery->clear();
            for (const TBatteryType *type : FBatteryTypes.Records()) {
                // Giving the grid to the constructor adds the row to it and hands over its
                // ownership.
                auto *row = new TGridRow(grdBattery);
                row->setText(0, QString::fromStdString(type->GetManufacturer()));
                row->setText(1, Number(type->GetVm()));
                // The number is stored beside its text for TGridRow, which would otherwise sort
                // the voltages as words. Column 3 does the same for the capacity.
                row->setData(1, SortRole, type->GetVm());
                row->setText(2, QString::fromStdString(type->GetModel()));
                row->setText(3, Number(type->GetCapStd()));
                row->setData(3, SortRole, type->GetCapStd());
                row->setData(0, Qt::UserRole, type->GetBatteryTypeID());
            }
            grdBattery->sortByColumn(0, Qt::AscendingOrder);
            // Set along with the first load, so a date entered by the operator is not put back to
            // today when the page is visited again.
            dtInstallation->SetDateTime(Now());
        }
        // Outside the load block because Next has to be worked out again on a return, when
        // FBatteryType may already be set.
        EvaluateBatteryNext();
    } else if (page == "tabCommunicationType") {
        ArriveCommunicationType();
    } else if (page == "tabSerialPort") {
        lbSerialPorts->setFocus();
        SetNextEnabled(FTestedConnection != nullptr);
    } else if (page == "tabTCPIP") {
        ResetNetworkTest();
    } else if (page == "tabOffline") {
        SetNextEnabled(false);
    } else if (page == "tabMonitorConfig") {
        ArriveMonitorConfig();
    } else if (page == "tabSiteDetails") {
        edDetailsName->setText(QString::fromStdString(FSystemName));
    } else if (page == "tabFinish") {
        ArriveFinish();
    }
}

// The page is checked because Next is shared by all pages; away from the battery page its state is
// not this method's to change.
void TSiteWizard::EvaluateBatteryNext()
{
    if (PageName() == "tabBattery")
        SetNextEnabled(FBatteryType != 0 || chkIgnoreBattery->isChecked());
}

void TSiteWizard::ArriveCommunicationType()
{
    // The ports are those of the server, which makes the connection, and not those of the machine
    // the wizard runs on. They come as one text, so "COM1, COM2" gives "COM1" and "COM2" after
    // trimming.
    const std::string names = ServerCalls().GetSerialPortNames();
    QStringList ports = QString::fromStdString(names).split(',', Qt::SkipEmptyParts);
    for (QString &port : ports)
        port = port.trimmed();
    // Without any port the serial choice cannot be made and the network remains.
    rbSerial->setEnabled(!ports.isEmpty());
    if (!ports.isEmpty()) {
        lbSerialPorts->clear();
        lbSerialPorts->addItems(ports);
        // No port is preselected, in keeping with the test button, which stays disabled until one
        // is clicked.
        lbSerialPorts->setCurrentRow(-1);
        btnTestSerial->setEnabled(false);
    }
}

// ---- the serial route ----

void TSiteWizard::TestSerial()
{
    // Dropped first, so that each way out except a success leaves no connection and Next ends up
    // disabled.
    FTestedConnection.reset();
    QListWidgetItem *chosen = lbSerialPorts->currentItem();
    if (!chosen)
        return;
    auto port = TConnectionInfoComPort::Create();
    // The connection holds the port as a number, so "COM3" becomes 3. The removal ignores case and
    // works on a copy, leaving the list entry as it is.
    port->SetPort(QString(chosen->text()).remove("COM", Qt::CaseInsensitive).trimmed().toInt());
    port->SetBaudRate(cbSpeed->currentData().toInt());
    port->SetParity(1);
    port->SetStopBits(1);
    // The test makes do with one retry; Bundle raises this to three for the connection that is
    // kept.
    port->SetRetries(1);
    port->SetConnectTimeOut(1500);
    port->SetTimeOut(1000);
    port->SetEnabled(true);
    port->SetMonitorType(1);
    port->EndUpdate();
    try {
        std::string message;
        int code = 0;
        {
            // The inner block ends the hourglass as soon as the server has answered, before the
            // result is shown.
            TWaitCursor wait;
            code = ServerCalls().CheckConnection(*port, message);
        }
        switch (code) {
        case 1:
            // Only a success moves the connection into the member; in the other cases it ends with
            // this method. The pages that follow take it from there.
            FTestedConnection = std::move(port);
            ShowImage(*imgSerial, TImage::Pass);
            edSerialResult->setText(QString::fromStdString(Format("Successful connection - %1", message)));
            break;
        case 2:
            ShowImage(*imgSerial, TImage::Fail);
            edSerialResult->setText(QString::fromStdString(Format("Connection failed - %1", message)));
            break;
        case 3:
            ShowImage(*imgSerial, TImage::Fail);
            edSerialResult->setText(QString::fromStdString(Format("System name \"%1\" already exists in Velto.", message)));
            break;
        case 4:
            ShowImage(*imgSerial, TImage::Fail);
            edSerialResult->setText("Communication parameters already in use by another System");
            break;
        default:
            ShowImage(*imgSerial, TImage::Fail);
            break;
        }
    } catch (const std::exception &e) {
        edSerialResult->setText(QString::fromStdString(e.what()));
    }
    // The one place where this test decides about Next, for answers and exceptions alike.
    SetNextEnabled(FTestedConnection != nullptr);
}

// ---- the network route ----

void TSiteWizard::ResetNetworkTest()
{
    // The timer is stopped first, as a poll for the old test could otherwise write its result over
    // the fields cleared here. Only the polling ends; the server is not told.
    FTestTimer.SetEnabled(false);
    FTestedConnection.reset();
    for (QLabel *image : {imgAuto, imgManual})
        ShowImage(*image, TImage::None);
    edAutoResult->clear();
    edManualResult->clear();
    // Each caller's Next belongs to the network page, and the check keeps this method from
    // disabling it for any other page.
    if (PageName() == "tabTCPIP")
        SetNextEnabled(false);
    // A running test disables the grid, so the reset has to give it back.
    grdSearch->setEnabled(true);
    lblDownloadWarning->hide();
}

void TSiteWizard::Search()
{
    // The old test refers to a row that is about to go, so its connection and result are dropped
    // before the new search.
    ResetNetworkTest();
    TWaitCursor wait;
    pnLegend->hide();
    FSearchResults.Clear();
    ServerCalls().MonitorSearch(FSearchResults);
    grdSearch->clear();
    // With sorting on, filling in a cell of the sort column may move the row at once. Sorting is
    // held off until all rows are complete.
    grdSearch->setSortingEnabled(false);
    for (const TMonitorSearchResult *result : FSearchResults.Records()) {
        const std::string &name = result->GetSitename();
        // The server reports a failed lookup in place of the name, and the text ".Error" anywhere
        // in it marks the row. One such row is enough to bring up the legend.
        const bool error = name.find(".Error") != std::string::npos;
        if (error)
            pnLegend->show();
        auto *row = new TGridRow(grdSearch);
        row->setText(0, QString::fromStdString(result->GetHost()));
        // The blanks, together with the shift in TSearchErrorDelegate, keep the message clear of
        // the red square.
        row->setText(1, QString::fromStdString(error ? "   " + SearchErrorAsString(name) : name));
        if (error) {
            QFont font = row->font(1);
            font.setBold(true);
            font.setItalic(true);
            row->setFont(1, font);
            row->setData(1, ErrorRowRole, true);
        }
        const int type = result->GetMonitorType();
        row->setText(2, type == 1   ? "Tarvik/R3400"
                        : type == 2 ? (result->GetPlatformId() == 300 ? "Controller TQ" : "Controller TZ")
                                    : "?");
        const int port = result->GetPort();
        // The protocol is read off the port for display; the port itself is kept as data below, as
        // "Unknown" could not be turned back into a number.
        row->setText(3, port == 10001 ? "TCP" : port == 80 ? "HTTP" : port == 443 ? "HTTPS" : "Unknown");
        row->setData(0, Qt::UserRole, result->GetMonitorSearchResultID());
        // Type and port travel with their row, so SearchRowClicked reads them from there and needs
        // no lookup by position, which sorting would upset.
        row->setData(2, Qt::UserRole, type);
        row->setData(3, Qt::UserRole, port);
    }
    // Turning sorting on again sorts the finished rows by the current column and direction.
    grdSearch->setSortingEnabled(true);
}

void TSiteWizard::SearchRowClicked(QTreeWidgetItem *row)
{
    // An error row has no monitor to test; clicking it drops the connection of the row chosen
    // before.
    if (!row || row->data(1, ErrorRowRole).toBool()) {
        FTestedConnection.reset();
        return;
    }
    auto socket = TConnectionInfoSocket::Create();
    socket->SetHost(row->text(0).toStdString());
    const int type = row->data(2, Qt::UserRole).toInt();
    // A row of another type keeps the type and port that Create gave the connection, as its own
    // are not ones this method can use.
    if (type == 1 || type == 2) {
        socket->SetMonitorType(type);
        socket->SetPort(row->data(3, Qt::UserRole).toInt());
    }
    socket->SetRetries(1);
    // Has to come after SetMonitorType, because the time-outs are chosen by the type.
    SetTimeOuts(*socket);
    socket->SetEnabled(true);
    socket->EndUpdate();
    FTestedConnection = std::move(socket);
    StartNetworkTest();
}

void TSiteWizard::TestManual()
{
    // Dropped before the fields are read, so an earlier result cannot outlive the start of a new
    // test.
    FTestedConnection.reset();
    auto socket = TConnectionInfoSocket::Create();
    socket->SetHost(edHost->text().toStdString());
    if (rbTarvik->isChecked()) {
        socket->SetMonitorType(1);
        socket->SetPort(edPort->text().toInt());
    } else {
        socket->SetMonitorType(2);
        // The port follows from the protocol: 443 for HTTPS and 80 for HTTP. The port box is
        // hidden for this type and is not consulted.
        socket->SetPort(cbProtocol->currentText() == "HTTPS" ? 443 : 80);
    }
    socket->SetRetries(1);
    SetTimeOuts(*socket);
    socket->SetEnabled(true);
    socket->EndUpdate();
    // Set after the host, whose change drops the tested connection.
    FTestedConnection = std::move(socket);
    StartNetworkTest();
}

// Takes the time-outs from the client's settings, with a separate pair for monitor type 2. The
// settings are read on each call, and the type must already be set in the connection.
void TSiteWizard::SetTimeOuts(TConnectionInfo &connection) const
{
    const TVeltoClientIniConsts settings = VeltoClientIniConsts();
    const bool r3302 = connection.GetMonitorType() == 2;
    connection.SetTimeOut(r3302 ? settings.R3302SiteTimeout : settings.SiteTimeout);
    connection.SetConnectTimeOut(r3302 ? settings.R3302SiteConnect : settings.SiteConnect);
}

// Asks the server to begin the test and returns at once; PollNetworkTest brings the outcome. Both
// the search and the manual half come through here, with the connection already in
// FTestedConnection.
void TSiteWizard::StartNetworkTest()
{
    if (!FTestedConnection) {
        ShowNetworkStatus(TImage::Fail, "TConnectionInfo not assigned", false);
        return;
    }
    auto bundle = TR3300AndConnection::Create();
    auto r3300 = TCvR3300::Create();
    r3300->SetMonitorType(FTestedConnection->GetMonitorType());
    r3300->EndUpdate();
    // A copy goes into the bundle, because the bundle takes ownership and the original is still
    // needed by the later pages if the test succeeds.
    auto socket = TConnectionInfoSocket::Create();
    socket->Assign(*FTestedConnection);
    socket->EndUpdate();
    bundle->SetR3300(std::move(r3300));
    bundle->SetConnectionInfo(std::move(socket));
    bundle->EndUpdate();
    // Shown before the call, so that the grid and Next are already disabled while the server is
    // being asked.
    ShowNetworkStatus(TImage::None, "Testing...", false, true);
    try {
        if (!ServerCalls().SiteCheckStart(*bundle)) {
            // A test that did not start proves nothing about the connection, so it must not stay
            // behind as a tested one.
            FTestedConnection.reset();
            ShowNetworkStatus(TImage::Fail, "Failed to start test", false);
            return;
        }
    } catch (const std::exception &e) {
        FTestedConnection.reset();
        ShowNetworkStatus(TImage::Fail, std::string("Exception:") + e.what(), false);
        return;
    }
    // Started last, once the server has accepted the test. The timer repeats by itself until
    // PollNetworkTest sees a final state.
    FTestTimer.SetEnabled(true);
}

// Asks for the state of the running test. The final states handled here stop the timer, and the
// connection is kept for a success and for a download warning.
void TSiteWizard::PollNetworkTest()
{
    int code = 0, count = 0;
    std::string first, second;
    int state = 0;
    try {
        state = ServerCalls().SiteCheckGetResult(code, first, second, count);
    } catch (const std::exception &e) {
        // An exception ends the test for good instead of being tried again on the next tick.
        FTestTimer.SetEnabled(false);
        FTestedConnection.reset();
        ShowNetworkStatus(TImage::Fail, std::string("Exception:") + e.what(), false);
        return;
    }
    switch (state) {
    case SITE_CHECK_RESULT_PROCESSING:
        // The second text carries the system's name once the server knows it. Until then it is
        // empty, which tells the two phases of the test apart.
        ShowNetworkStatus(TImage::None, second.empty() ? "Checking System Name" : "Checking Downloads for " + second,
                          false, true);
        break;
    case SITE_CHECK_RESULT_SUCCESS:
        FTestTimer.SetEnabled(false);
        // FTestedConnection stays as it is and is now what the configuration step will connect
        // with.
        ShowNetworkStatus(TImage::Pass, "Success", true);
        break;
    case SITE_CHECK_RESULT_COMMS_ERROR: {
        FTestTimer.SetEnabled(false);
        FTestedConnection.reset();
        std::string text;
        // Codes 2, 3 and 4 mean the same as in TestSerial. A code not listed leaves the text
        // empty, with just the symbol for a failure.
        switch (code) {
        case 6: text = "Unsupported firmware version. Please upgrade firmware"; break;
        case 3: text = Format("System name \"%1\" already exists in Velto.", second); break;
        case 4: text = "Communication parameters already in use by another System"; break;
        case 2: text = Format("Connection failed - %1", second); break;
        case 5: text = "A system with the same IP address is currently enabled"; break;
        default: break;
        }
        ShowNetworkStatus(TImage::Fail, text, false);
        break;
    }
    case SITE_CHECK_RESULT_DOWNLOADS_ERROR: {
        FTestTimer.SetEnabled(false);
        // Too many downloads are a warning and no failure: the connection is kept and Next is
        // enabled. A count of 1200 adds " (1200)" to the text; zero adds nothing.
        std::string text = "Warning: This system contains too many download events";
        if (count > 0)
            text += " (" + std::to_string(count) + ")";
        ShowNetworkStatus(TImage::Warning, text, true, false, true);
        break;
    }
    default: break;
    }
}

// Writes the state to both halves of the page, so the visible one is right without asking which it
// is. While a test runs the grid is disabled, as a click on a row would start a second one.
void TSiteWizard::ShowNetworkStatus(TImage image, const std::string &text, bool next, bool testing,
                                    bool downloadWarning)
{
    for (QLabel *label : {imgAuto, imgManual})
        ShowImage(*label, image);
    for (QLineEdit *box : {edAutoResult, edManualResult})
        box->setText(QString::fromStdString(text));
    SetNextEnabled(next);
    grdSearch->setEnabled(!testing);
    lblDownloadWarning->setVisible(downloadWarning);
}

// ---- the offline route ----

void TSiteWizard::OpenOfflineFile()
{
    // The strings of an earlier file go before the dialog opens, so two files cannot mix.
    FOfflineStrings.Clear();
    edOfflineResult->clear();
    const std::optional<std::string> file = ClientDialogs()->OpenFileName({"Open File", "", "", ""});
    if (!file)
        return;
    try {
        // Read in binary mode, so the server gets the bytes as they are in the file. The client
        // does not interpret them; the server returns the name and fills in the strings.
        std::ifstream in(*file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        FOfflineName = ServerCalls().GetR3302ConfigurationFromFile(text.str(), FOfflineStrings);
        edOfflineResult->setText(QString::fromStdString(FOfflineName));
        SetNextEnabled(true);
    } catch (const std::exception &e) {
        edOfflineResult->setText(QString("Error: ") + e.what());
        SetNextEnabled(false);
    }
}

// ---- the configuration step ----

void TSiteWizard::ArriveMonitorConfig()
{
    // Reads the configuration anew on each arrival, since the operator may have gone back and
    // tested another monitor. What the last visit left is emptied before the first call can fail.
    FStrings.Clear();
    FStringDetails.Clear();
    grdStrings->clear();
    edConfigName->clear();
    ShowImage(*imgConfig, TImage::None);
    // Next is taken away first and given back on one path alone: some string is configured and
    // there are no more than 16.
    SetNextEnabled(false);
    TWaitCursor wait;
    // The panel needs a tested connection of monitor type 1 and is hidden in laptop mode. The
    // order of the conditions keeps a missing connection from being asked for its type.
    pnTimeSync->setVisible(FTestedConnection && FTestedConnection->GetMonitorType() == 1 && !LaptopModeEnabled());
    try {
        if (FWizard.CurrentRoute() != RouteOffline) {
            if (!FTestedConnection)
                throw Exception("TConnectionInfo not assigned");
            TCvServerModule calls = ServerCalls();
            FSystemName = calls.GetR3300ConfigurationFromHardware(*FTestedConnection, FStrings);
            // Names for the strings are fetched for monitor type 2 only; for others the list stays
            // empty and the rows below show numbers.
            if (FTestedConnection->GetMonitorType() == 2)
                calls.GetStringDetailsForMonitorFromHardware(*FTestedConnection, FStringDetails);
        } else {
            // The offline file has already been read, so its name and strings are copied and no
            // monitor is contacted.
            FSystemName = FOfflineName;
            for (const TR3300MBString *string : FOfflineStrings.Records())
                static_cast<TR3300MBString *>(FStrings.Add())->Assign(*string);
        }
        lblNotConfigured->hide();
        lblTooManyStrings->hide();
        // One string with a cell type above 0 is enough to count the system as configured; an
        // empty list does not.
        bool configured = false;
        for (const TR3300MBString *string : FStrings.Records())
            configured = configured || string->GetCellType() > 0;
        // The first fault found decides the note. With 17 configured strings the limit applies,
        // while 16 still pass.
        if (!configured)
            lblNotConfigured->show();
        else if (FStrings.Count() > 16)
            lblTooManyStrings->show();
        else
            SetNextEnabled(true);
        edConfigName->setText(QString::fromStdString(FSystemName));
        if (!FSystemName.empty())
            ShowImage(*imgConfig, configured ? TImage::Pass : TImage::Fail);
    } catch (const std::exception &e) {
        edConfigName->setText(QString::fromStdString(e.what()));
        ShowImage(*imgConfig, TImage::Fail);
        SetNextEnabled(false);
    }
    // Stands after the try block, so strings that arrived before an error are listed too.
    for (const TR3300MBString *string : FStrings.Records()) {
        QString name = QString::number(string->GetNumber());
        // The number serves as the name until a detail with the same string number replaces it.
        for (const TStringDetail *detail : FStringDetails.Records())
            if (detail->GetStringNumber() == string->GetNumber())
                name = QString::fromStdString(detail->GetStringName());
        auto *row = new TGridRow(grdStrings);
        row->setText(0, name);
        row->setText(1, QString::number(string->GetCellType()) + "V");
        row->setText(2, QString::number(string->GetMBFirst()));
        row->setText(3, QString::number(string->GetMBLast()));
        // Both ends count, hence the 1: a string from block 25 to 48 has 24 blocks.
        row->setText(4, QString::number(string->GetMBLast() - string->GetMBFirst() + 1));
    }
}

// ---- the adding ----

void TSiteWizard::ArriveFinish()
{
    // Collects the entries of the earlier pages into a new FSiteInfo on each arrival, so changes
    // made after going back are taken over.
    edFinishName->setText(QString::fromStdString(FSystemName));
    lblStatus->setText("Add Site");
    ShowImage(*imgFinish, TImage::None);
    pbProgress->setValue(0);
    FSiteInfo = TSiteInfo::Create();
    FSiteInfo->SetDescription(edDescription->text().toStdString());
    FSiteInfo->SetUserDefined1(edReference->text().toStdString());
    FSiteInfo->SetUserDefined2(edAddress->text().toStdString());
    // The battery system rating is kept in the Longitude field; code that reads this field from a
    // site added here gets the rating text.
    FSiteInfo->SetLongitude(edRating->text().toStdString());
    // Fields 3 and 4 are where the log entry dialog looks for the charger's manufacturer and
    // model, so the two must stay in step.
    FSiteInfo->SetUserDefined3(edChargerMaker->text().toStdString());
    FSiteInfo->SetUserDefined4(edChargerModel->text().toStdString());
    FSiteInfo->SetUserDefined5(edMisc1->text().toStdString());
    FSiteInfo->SetUserDefined6(edMisc2->text().toStdString());
    FSiteInfo->SetBatteryWarrantyPeriod(static_cast<float>(edWarranty->Value()));
    FSiteInfo->SetDateOfInstallation(dtInstallation->DateTime());
    FSiteInfo->SetBatteryAge(static_cast<float>(edBatteryAge->Value()));
    // With no battery chosen, as the ignore box allows, the type is left as Create set it.
    if (FBatteryType > 0)
        FSiteInfo->SetBatteryTypeID(FBatteryType);
    FSiteInfo->EndUpdate();
}

// Puts together what the server needs to add the system. Everything goes in as a new item or a
// copy, so the wizard keeps its own and a failed adding can be tried again. FTestedConnection must
// be set, which Add checks before calling.
std::unique_ptr<TR3300AndConnection> TSiteWizard::Bundle() const
{
    auto r3300 = TCvR3300::Create();
    r3300->SetSiteName(FSystemName);
    r3300->SetConfigUpdating(true);
    r3300->SetReadingStatusEnabled(true);
    r3300->SetReadingStatusTimeInterval(15);
    r3300->SetTimeSync(chkTimeSync->isChecked());
    // The offset is in minutes, as in the spin box: "1:30" on the panel is sent as 90.
    r3300->SetTimeOffset(static_cast<float>(udOffset->value()));
    r3300->SetTimeZoneSyncEnabled(false);
    r3300->SetTimeZone(cbTimeZone->currentText().toStdString());
    r3300->SetSingleSystem(chkSingleSystem->isChecked());
    r3300->SetMonitorType(FTestedConnection->GetMonitorType());
    r3300->EndUpdate();
    std::unique_ptr<TConnectionInfo> connection = CopyConnection(*FTestedConnection);
    {
        // The copy was finished by CopyConnection, so the changes are made under a new bracket
        // that ends with this block, before the connection goes into the bundle.
        TItemUpdate bracket(*connection);
        connection->SetKeepOpen(true);
        // The connection for regular use gets three retries and is kept open, unlike the one-retry
        // settings used for testing.
        connection->SetRetries(3);
        SetTimeOuts(*connection);
    }
    auto bundle = TR3300AndConnection::Create();
    bundle->SetR3300(std::move(r3300));
    bundle->SetConnectionInfo(std::move(connection));
    auto site = TSiteInfo::Create();
    site->Assign(*FSiteInfo);
    site->EndUpdate();
    bundle->SetSiteInfo(std::move(site));
    bundle->EndUpdate();
    return bundle;
}

// Starts the adding and leaves the rest to PollAdd. Every error inside the try block, the missing
// connection included, ends in ShowAddFailed, which makes the page usable again.
void TSiteWizard::Add()
{
    ShowImage(*imgFinish, TImage::None);
    pbProgress->setValue(0);
    TWaitCursor wait;
    // Going back during the adding would change the data it was started with. ShowAddFailed
    // enables the button again.
    btnBack->setEnabled(false);
    lblHasAlarms->hide();
    lblStatus->setText("Adding site...");
    pbProgress->setValue(10);
    try {
        if (!FTestedConnection)
            throw Exception("TConnectionInfo not assigned");
        if (VeltoClientIniConsts().DebugEnabled)
            KroLog("FillR3300AndConnection", kltDebug);
        // The server handles one adding at a time and answers false when it is busy. The timer
        // starts only after it has accepted this one.
        if (ServerCalls().BeginAddSite(*Bundle()))
            FAddTimer.SetEnabled(true);
        else
            ShowAddFailed("System add already in progress");
    } catch (const std::exception &e) {
        ShowAddFailed(e.what());
    }
}

// Runs once per tick, with the timer already stopped. Processing turns it on again; the final
// results and an exception leave it off.
void TSiteWizard::PollAdd()
{
    std::uint8_t result = 0, state = 0;
    int r3300 = 0;
    try {
        TCvServerModule calls = ServerCalls();
        calls.GetAddSiteStatus(result, state, r3300);
        switch (result) {
        case ADD_SITE_RESULT_PROCESSING:
            if (const std::optional<TAddSiteProgress> progress = AddSiteProgress(state)) {
                lblStatus->setText(progress->Text);
                pbProgress->setValue(progress->Percent);
            }
            // Outside the check above, because the polling has to go on even for a state that has
            // no text of its own.
            FAddTimer.SetEnabled(true);
            break;
        case ADD_SITE_RESULT_COMPLETE:
            // Stored before the success is shown and announced, so that the ID of the new system
            // is already there for whoever reacts to either.
            FNewSystemID = r3300;
            ShowAddSucceeded();
            TCVLocalMessage::SendMessage("CLEVENT_SITE_ENABLED", std::to_string(r3300));
            break;
        // The status carries no error text, so it is asked for separately once the adding has
        // failed.
        case ADD_SITE_RESULT_FAIL: ShowAddFailed(calls.GetLastAddSiteError()); break;
        case ADD_SITE_RESULT_CANCEL: ShowAddFailed("Monitor add cancelled"); break;
        default: break;
        }
    } catch (const std::exception &e) {
        ShowAddFailed(e.what());
    }
}

// The system now exists on the server, so the ways to add it again, go back or cancel are closed
// and Finish, which accepts the dialog, is the one button opened.
void TSiteWizard::ShowAddSucceeded()
{
    lblStatus->setText("System successfully created");
    ShowImage(*imgFinish, TImage::Pass);
    pbProgress->setValue(100);
    btnAdd->setEnabled(false);
    btnBack->setEnabled(false);
    btnCancel->setEnabled(false);
    btnFinish->setEnabled(true);
}

// Shows the error and opens Add and Back again, for another try with the same or changed entries.
void TSiteWizard::ShowAddFailed(const std::string &text)
{
    lblStatus->setText(QString::fromStdString(Format("Monitor add failed. Error message \"%1\"", text)));
    ShowImage(*imgFinish, TImage::Fail);
    pbProgress->setValue(0);
    btnAdd->setEnabled(true);
    btnBack->setEnabled(true);
}

// Reached by the Cancel button as well as by Escape, since Qt sends both through this virtual
// method.
void TSiteWizard::reject()
{
    // While the adding runs, Cancel asks the server to stop it; the next
    // poll reports the end and the window stays.
    if (PageName() == "tabFinish" && FAddTimer.Enabled()) {
        // The request does not end the adding by itself. The timer keeps running, and PollAdd
        // shows the result once the server reports the cancellation.
        ServerCalls().CancelAddSite();
        return;
    }
    // A window closing mid-add (Escape, the window's close) keeps polling
    // no more.
    FTestTimer.SetEnabled(false);
    FAddTimer.SetEnabled(false);
    TVeltoDialog::reject();
}

// Sets a result symbol and records its name in the "image" property, which lets the state be read
// without comparing pictures.
void TSiteWizard::ShowImage(QLabel &label, TImage image)
{
    // Indexed by the value of TImage, so the names must stand in the order of the enumeration. The
    // empty name belongs to None.
    static const char *const names[] = {"", "pass", "warning", "fail"};
    label.setProperty("image", names[static_cast<int>(image)]);
    if (image == TImage::None) {
        label.hide();
        return;
    }
    const QStyle::StandardPixmap pixmap = image == TImage::Pass      ? QStyle::SP_DialogApplyButton
                                          : image == TImage::Warning ? QStyle::SP_MessageBoxWarning
                                                                     : QStyle::SP_MessageBoxCritical;
    // The symbols come from the current widget style, so they follow the look of the platform. The
    // size matches the fixed size given by Image.
    label.setPixmap(label.style()->standardIcon(pixmap).pixmap(16, 16));
    label.show();
}
