/*
 * Builds the server diagnostics pages of the settings dialog and runs the calls behind their
 * buttons. Each page method creates its controls, keeps pointers to those needed later and
 * connects them to handlers. Server calls made by a click go through Guarded, so a failure is
 * reported and the window carries on; the RPC test timer's tick lets its errors out instead. The
 * timer and the local message listener work without a click and are set up in the constructor,
 * before the pages exist. The flag boxes change the server's switches, the two client boxes the
 * shared in-memory settings.
 */
#include "client/settings/uGeneralSettingsDiagnostics.h"

#include "KroShare/uKroClock.h"
#include "KroShare/uKroDateTime.h"
#include "client/foundation/uClientDialogs.h"
#include "client/foundation/uClientExceptionReport.h"
#include "client/foundation/uCvRemoteProcClient.h"
#include "client/foundation/uVeltoClientIniConsts.h"
#include "model/measurements/uDataPointWithLimit.h"
#include "platform/uSystemInformation.h"
#include "protocol/uCvServerModule.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>

using namespace kroshare;
using namespace model;
using namespace protocol;

namespace {

// Subscribed in the constructor, so it is already among the listener's names when LocalMessagePage
// lists them.
constexpr const char *TestMessageName = "MLEVENT_TESTLOCALMESSAGE";
constexpr std::uint32_t RpcTestInterval = 250;
// TrafficTest's message spells out 50 as well, so the two have to change together.
constexpr int DateRequests = 50;

void Inform(const std::string &text)
{
    if (const auto dialogs = ClientDialogs())
        dialogs->MessageDlg(text, platform::TMsgDlgType::Information, platform::TMsgDlgButtons::Ok);
}

// Runs one control's server call; its failure goes to the client's error
// display and changes nothing else.
template <typename TAction>
void Guarded(TAction &&action)
{
    // Catches std::exception and what derives from it; anything else goes on to the caller. A
    // throw skips the rest of the action, so an action that calls first and shows its result
    // afterwards shows nothing on failure.
    try {
        action();
    } catch (const std::exception &e) {
        ReportClientException(e);
    }
}

// The parent owns the button and the layout just places it, which allows a row layout to be filled
// before it has been added to the page.
QPushButton *Button(const QString &caption, QWidget *parent, QLayout *layout)
{
    auto *button = new QPushButton(caption, parent);
    layout->addWidget(button);
    return button;
}

QTreeWidget *NameValueList(QWidget *parent, int nameWidth, int valueWidth)
{
    auto *list = new QTreeWidget(parent);
    list->setRootIsDecorated(false);
    list->setHeaderLabels({"Name", "Value"});
    list->setColumnWidth(0, nameWidth);
    list->setColumnWidth(1, valueWidth);
    return list;
}

// The start of a test line: the client's date and time, the text directly
// after it.
std::string Stamp()
{
    return DateTimeToStr(Now());
}

} // namespace

// These names serve as captions and also go to the server unchanged, because FlagClick reads them
// back from the box. Rewording a caption would therefore change the flag sent. Their order sets
// their places in the grid.
const std::vector<std::string> &TGeneralSettingsDiagnostics::DebuggingFlags()
{
    static const std::vector<std::string> flags = {
        "AUTO_CLEAR_LOGGING", "SHUTDOWN_LOGGING", "DETAIL_RESPONSE_TIME_LOGGING", "GET_CALL_STACK_ENABLED",
        "LOG_MEMORIES", "LOG_SOCKET", "LOG_CONNECT", "LOG_DASHBOARD", "LOG_CONNECT_MGR", "LOG_CONNECT_MGR_TICK",
        "SUSPEND_ALARMS"};
    return flags;
}

// Fetch on the memory page asks for these in this order, with one server call for each.
const std::vector<std::string> &TGeneralSettingsDiagnostics::MemoryProcessNames()
{
    // The server ignores ".exe"; the database server's process here is
    // "firebird".
    static const std::vector<std::string> names = {"CvMonitorServer.exe", "CvReportServer.exe", "CvImporter.exe",
                                                   "CvExporter.exe", "CvMonitorGuardian.exe", "firebird"};
    return names;
}

// Splits a line at its single equals sign. "OS=Linux" gives "OS" and "Linux", and "OS=" gives an
// empty value. A line with no sign, or with more than one such as "a=b=c", gives nothing.
std::optional<std::pair<std::string, std::string>>
TGeneralSettingsDiagnostics::SystemInformationRow(const std::string &line)
{
    const std::size_t equals = line.find('=');
    // When the sign is the last character, equals + 1 is the length of the line; find accepts that
    // and reports no match.
    if (equals == std::string::npos || line.find('=', equals + 1) != std::string::npos)
        return std::nullopt;
    return std::pair{line.substr(0, equals), line.substr(equals + 1)};
}

// Ties the listener and the timer to this object. No page exists yet, which is why LocalMessage
// tests for its text field before writing.
TGeneralSettingsDiagnostics::TGeneralSettingsDiagnostics()
{
    FListener.SetOnMessage(
        [this](TCVLocalMessage &, const std::string &name, const std::string &data) { LocalMessage(name, data); });
    FListener.Messages().Add(TestMessageName);
    FRpcTestTimer.SetInterval(RpcTestInterval);
    FRpcTestTimer.SetOnTimer([this](TVCTimer &) { RpcTestTick(); });
}

QWidget *TGeneralSettingsDiagnostics::DebugPage()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    pcDebug = new QTabWidget(page);
    pcDebug->setObjectName("pcDebug");
    pcDebug->addTab(FlagsSheet(), "TabSheet1");
    pcDebug->addTab(DiagnosticsSheet(), "TabSheet2");
    pcDebug->addTab(SystemSheet(), "TabSheet3");
    pcDebug->addTab(RpcTestSheet(), "TabSheet4");
    pcDebug->addTab(ClientMessagesSheet(), "TabSheet5");
    layout->addWidget(pcDebug);
    return page;
}

// Builds the logging switch, the server flags and the two client switches. The boxes below the
// switch start disabled until EnableDebugLoggingClick enables them. The server flags start
// unticked because their state on the server is not read.
QWidget *TGeneralSettingsDiagnostics::FlagsSheet()
{
    auto *sheet = new QWidget;
    auto *layout = new QVBoxLayout(sheet);
    cbEnableDebugLogging = new QCheckBox("Enable Debugging Logging", sheet);
    cbEnableDebugLogging->setObjectName("cbEnableDebugLogging");
    layout->addWidget(cbEnableDebugLogging);
    QObject::connect(cbEnableDebugLogging, &QCheckBox::clicked, [this] { EnableDebugLoggingClick(); });

    gbDebugging = new QGroupBox("Debugging", sheet);
    auto *boxes = new QGridLayout(gbDebugging);
    // Fills columns of seven from the top. The count before adding is the new box's index:
    // LOG_DASHBOARD has index 7 and lands in row 0 of column 1, Client.Performance has index 12
    // and lands in row 5 of that column.
    const auto place = [boxes](QCheckBox *box) {
        const int index = boxes->count();
        boxes->addWidget(box, index % 7, index / 7);
    };
    for (const std::string &flag : DebuggingFlags()) {
        auto *box = new QCheckBox(QString::fromStdString(flag), gbDebugging);
        box->setObjectName(QString::fromStdString("cb" + flag));
        box->setEnabled(false);
        // The pointer is captured by value, so each connection keeps its own box after the loop
        // has moved on.
        QObject::connect(box, &QCheckBox::clicked, [this, box] { FlagClick(*box); });
        FlagBoxes.push_back(box);
        place(box);
    }
    const TVeltoClientIniConsts settings = VeltoClientIniConsts();
    cbClientDebug = new QCheckBox("Client.Debug", gbDebugging);
    cbClientDebug->setObjectName("cbClientDebug");
    cbClientDebug->setChecked(settings.DebugEnabled);
    cbClientPerformance = new QCheckBox("Client.Performance", gbDebugging);
    cbClientPerformance->setObjectName("cbClientPerformance");
    cbClientPerformance->setChecked(settings.DebugPerformance);
    // These two are not put in FlagBoxes and send nothing to the server. As children of
    // gbDebugging they are still enabled and disabled together with the flags.
    for (QCheckBox *box : {cbClientDebug, cbClientPerformance}) {
        box->setEnabled(false);
        place(box);
    }
    // Reads the settings anew at each click. The copy taken above may be out of date by then, and
    // storing it would undo later changes. The same holds for the next switch.
    QObject::connect(cbClientDebug, &QCheckBox::clicked, [](bool ticked) {
        TVeltoClientIniConsts now = VeltoClientIniConsts();
        now.DebugEnabled = ticked;
        SetVeltoClientIniConsts(now);
    });
    QObject::connect(cbClientPerformance, &QCheckBox::clicked, [](bool ticked) {
        TVeltoClientIniConsts now = VeltoClientIniConsts();
        now.DebugPerformance = ticked;
        SetVeltoClientIniConsts(now);
    });
    layout->addWidget(gbDebugging);
    layout->addStretch();
    return sheet;
}

QWidget *TGeneralSettingsDiagnostics::DiagnosticsSheet()
{
    auto *sheet = new QWidget;
    auto *layout = new QVBoxLayout(sheet);
    auto *heading = new QLabel("Diagnostics", sheet);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    layout->addWidget(heading);
    btnGetServerDateTime = Button("Get Velto Server date/time", sheet, layout);
    lbServerDateTime = new QLabel("Date time unknown", sheet);
    lbServerDateTime->setObjectName("lbServerDateTime");
    lbServerDateTime->setFont(bold);
    layout->addWidget(lbServerDateTime);
    btnGetTimezone = Button("Get Velto Timezone", sheet, layout);
    btnRaiseException = Button("Raise Velto Server exception on get date/time", sheet, layout);
    btnTrafficTest = Button("Perform Network Traffic Test", sheet, layout);
    btnRestartServer = Button("Restart Velto Server", sheet, layout);
    layout->addStretch();
    QObject::connect(btnGetServerDateTime, &QPushButton::clicked, [this] { ShowServerDateTime(false); });
    QObject::connect(btnGetTimezone, &QPushButton::clicked, [this] { ShowTimeZone(); });
    QObject::connect(btnRaiseException, &QPushButton::clicked, [this] { ShowServerDateTime(true); });
    QObject::connect(btnTrafficTest, &QPushButton::clicked, [this] { TrafficTest(); });
    QObject::connect(btnRestartServer, &QPushButton::clicked, [] {
        // The restart is asked for through GetServerState with true. The message follows the call,
        // so it appears once the request has returned and not when it failed.
        Guarded([] {
            ServerCalls().GetServerState(true);
            Inform("Restart Requested");
        });
    });
    return sheet;
}

QWidget *TGeneralSettingsDiagnostics::SystemSheet()
{
    auto *sheet = new QWidget;
    auto *layout = new QVBoxLayout(sheet);
    auto *idRow = new QHBoxLayout;
    idRow->addWidget(new QLabel("R3300ID", sheet));
    seR3300ID = new QSpinBox(sheet);
    seR3300ID->setObjectName("seR3300ID");
    // A spin box stops at 99 by default and starts at 0; the full int range lets larger and
    // negative numbers be entered.
    seR3300ID->setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    idRow->addWidget(seR3300ID);
    idRow->addStretch();
    layout->addLayout(idRow);
    btnClearConnectionStrings = Button("Clear Connection Strings", sheet, layout);
    btnForceMonoblockLimits = Button("Force Monoblock Limits Update", sheet, layout);
    btnRtRpc = Button("RT RPC", sheet, layout);
    btnRpcTimeout = Button("RPC Timeout", sheet, layout);
    layout->addStretch();
    // The number is read at the click, not when the sheet is built, so the call gets what the box
    // shows at that moment.
    QObject::connect(btnClearConnectionStrings, &QPushButton::clicked,
                     [this] { Guarded([this] { ServerCalls().ResetConnectionStrings(seR3300ID->value()); }); });
    QObject::connect(btnForceMonoblockLimits, &QPushButton::clicked,
                     [this] { Guarded([this] { ServerCalls().ForceMonoblockLimitUpdate(seR3300ID->value()); }); });
    QObject::connect(btnRtRpc, &QPushButton::clicked,
                     [] { Guarded([] { ServerCalls().SetDebugFlag("modbus", true); }); });
    QObject::connect(btnRpcTimeout, &QPushButton::clicked,
                     [] { Guarded([] { ServerCalls().SetDebugFlag("RPC_TIMEOUT", true); }); });
    return sheet;
}

QWidget *TGeneralSettingsDiagnostics::RpcTestSheet()
{
    auto *sheet = new QWidget;
    auto *layout = new QVBoxLayout(sheet);
    auto *controls = new QHBoxLayout;
    // Kept for its place on the sheet; writing the inputs is not offered.
    btnWriteDeviceInputs = Button("Write Device Inputs To CSV", sheet, controls);
    // Has no handler of its own: RpcTestTick reads the box at each tick, so a change takes effect
    // with the next one.
    cbRpcTest = new QCheckBox("RPC Test", sheet);
    cbRpcTest->setObjectName("cbRpcTest");
    // The two radio buttons share a parent and so exclude each other, which is why RpcTestTick
    // tests just one of them.
    rbRpcTest = new QRadioButton("RPC_TEST", sheet);
    rbRpcTest->setChecked(true);
    rbRealTime = new QRadioButton("RealTime", sheet);
    controls->addWidget(cbRpcTest);
    controls->addWidget(rbRpcTest);
    controls->addWidget(rbRealTime);
    controls->addStretch();
    mmRpcTest = new QPlainTextEdit(sheet);
    mmRpcTest->setObjectName("mmRpcTest");
    mmRpcTest->setReadOnly(true);
    layout->addLayout(controls);
    layout->addWidget(mmRpcTest, 1);
    return sheet;
}

QWidget *TGeneralSettingsDiagnostics::ClientMessagesSheet()
{
    auto *sheet = new QWidget;
    auto *layout = new QVBoxLayout(sheet);
    btnGetNewClientMessages = new QPushButton("Get New Client Messages", sheet);
    mmClientMessages = new QPlainTextEdit(sheet);
    mmClientMessages->setObjectName("mmClientMessages");
    mmClientMessages->setReadOnly(true);
    auto *row = new QHBoxLayout;
    row->addWidget(btnGetNewClientMessages);
    row->addStretch();
    layout->addLayout(row);
    layout->addWidget(mmClientMessages, 1);
    QObject::connect(btnGetNewClientMessages, &QPushButton::clicked, [this] {
        Guarded([this] {
            // The answer is appended, so the text of earlier requests stays above it; a failed
            // call adds nothing.
            mmClientMessages->appendPlainText(QString::fromStdString(ServerCalls().GetNewClientMessages()));
        });
    });
    return sheet;
}

QWidget *TGeneralSettingsDiagnostics::SystemPage()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    lvSystem = NameValueList(page, 150, 382);
    lvSystem->setObjectName("lvSystem");
    auto *row = new QHBoxLayout;
    btnFetchSystem = Button("Fetch", page, row);
    row->addStretch();
    layout->addWidget(lvSystem, 1);
    layout->addLayout(row);
    QObject::connect(btnFetchSystem, &QPushButton::clicked, [this] { FetchSystem(); });
    return page;
}

QWidget *TGeneralSettingsDiagnostics::CountPage()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    mmCount = new QPlainTextEdit(page);
    mmCount->setObjectName("mmCount");
    mmCount->setReadOnly(true);
    seTableNumber = new QSpinBox(page);
    seTableNumber->setObjectName("seTableNumber");
    // Bounds what CountTable can ask for: C_1 to C_79, with C_11 offered first.
    seTableNumber->setRange(1, 79);
    seTableNumber->setValue(11);
    auto *row = new QHBoxLayout;
    row->addWidget(seTableNumber);
    btnCount = Button("Count", page, row);
    row->addStretch();
    layout->addWidget(mmCount, 1);
    layout->addLayout(row);
    QObject::connect(btnCount, &QPushButton::clicked, [this] { CountTable(); });
    return page;
}

QWidget *TGeneralSettingsDiagnostics::MemoryPage()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    lvMemory = NameValueList(page, 200, 150);
    lvMemory->setObjectName("lvMemory");
    auto *row = new QHBoxLayout;
    btnFetchMemory = Button("Fetch", page, row);
    btnMemorySnapshot = Button("FastMM Snapshot", page, row);
    edServiceName = new QLineEdit("ServiceName", page);
    edServiceName->setObjectName("edServiceName");
    row->addWidget(edServiceName, 1);
    btnGetMemory = Button("Get", page, row);
    layout->addWidget(lvMemory, 1);
    layout->addLayout(row);
    // Each name gets a guarded call of its own, so one that fails is reported and has no row,
    // while the others are still fetched.
    QObject::connect(btnFetchMemory, &QPushButton::clicked, [this] {
        lvMemory->clear();
        for (const std::string &name : MemoryProcessNames())
            AddMemoryRow(name);
    });
    // Adds a row below those already shown, where Fetch clears the list first.
    QObject::connect(btnGetMemory, &QPushButton::clicked,
                     [this] { AddMemoryRow(edServiceName->text().toStdString()); });
    QObject::connect(btnMemorySnapshot, &QPushButton::clicked,
                     [] { Guarded([] { ServerCalls().TakeMemorySnapshot(); }); });
    return page;
}

QWidget *TGeneralSettingsDiagnostics::LocalMessagePage()
{
    auto *page = new QWidget;
    auto *layout = new QGridLayout(page);
    lbLocalMessages = new QListWidget(page);
    lbLocalMessages->setObjectName("lbLocalMessages");
    for (const std::string &name : FListener.Messages().Names())
        lbLocalMessages->addItem(QString::fromStdString(name));
    mmLocalMessages = new QPlainTextEdit(page);
    mmLocalMessages->setObjectName("mmLocalMessages");
    mmLocalMessages->setReadOnly(true);
    edLocalMessage = new QLineEdit(page);
    edLocalMessage->setObjectName("edLocalMessage");
    auto *row = new QHBoxLayout;
    row->addWidget(edLocalMessage, 1);
    btnSubscribe = Button("Subscribe", page, row);
    btnTestLocalMessage = Button("Test", page, row);
    layout->addWidget(lbLocalMessages, 0, 0);
    layout->addWidget(mmLocalMessages, 0, 1);
    // Wide enough for the names, which are long.
    layout->setColumnStretch(0, 1);
    layout->setColumnStretch(1, 1);
    layout->addLayout(row, 1, 0, 1, 2);
    // An empty field is ignored. Otherwise the listener and the visible list are extended
    // together, so a name added here is also shown as subscribed.
    QObject::connect(btnSubscribe, &QPushButton::clicked, [this] {
        const std::string name = edLocalMessage->text().toStdString();
        if (name.empty())
            return;
        FListener.Messages().Add(name);
        lbLocalMessages->addItem(QString::fromStdString(name));
    });
    QObject::connect(btnTestLocalMessage, &QPushButton::clicked,
                     [] { Guarded([] { ServerCalls().TestLocalMessage("Test"); }); });
    return page;
}

// Returns true when the server knew the flag. A call that throws is reported by Guarded and leaves
// known at false, so the caller cannot tell an unknown flag from a failed call.
bool TGeneralSettingsDiagnostics::SendFlag(const std::string &flag, bool value)
{
    bool known = false;
    Guarded([&] {
        known = ServerCalls().SetDebugFlag(flag, value);
        if (!known)
            Inform(flag + " flag not found on server");
    });
    return known;
}

void TGeneralSettingsDiagnostics::FlagClick(QCheckBox &box)
{
    // The box keeps its new state whatever the server answers.
    SendFlag(box.text().toStdString(), box.isChecked());
}

// The other boxes follow this switch once the server has taken LOG_DEBUG. After an unknown flag or
// a failed call they stay as they were, enabled or not.
void TGeneralSettingsDiagnostics::EnableDebugLoggingClick()
{
    const bool on = cbEnableDebugLogging->isChecked();
    if (!SendFlag("LOG_DEBUG", on))
        return;
    // Switched off, the boxes keep their ticks for the next time.
    for (QCheckBox *box : gbDebugging->findChildren<QCheckBox *>())
        box->setEnabled(on);
}

// The label is set from the call's result, so when the call fails it keeps its last text and
// Guarded reports the error.
void TGeneralSettingsDiagnostics::ShowServerDateTime(bool raiseTestError)
{
    Guarded([&] {
        lbServerDateTime->setText(
            QString::fromStdString(DateTimeToStr(ServerCalls().GetServerDateTime(raiseTestError))));
    });
}

void TGeneralSettingsDiagnostics::ShowTimeZone()
{
    Guarded([] {
        std::string name;
        int bias = 0;
        ServerCalls().GetServerTimeZone(name, bias);
        Inform("Timezone:" + name + ", Bias:" + std::to_string(bias));
    });
}

// Times a run of date requests, one after another, and then one bulk download, and shows both in a
// single message. The calls run inside the click handler, which does not return until they are
// done.
void TGeneralSettingsDiagnostics::TrafficTest()
{
    using std::chrono::steady_clock;
    // A steady clock is not moved by changes to the system time, which would falsify the
    // difference.
    const auto elapsedMs = [](steady_clock::time_point since) {
        return static_cast<long long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(steady_clock::now() - since).count());
    };
    Guarded([&] {
        // One module object serves the whole run and is obtained before the clock starts, so
        // getting it is not part of the measured time.
        TCvServerModule calls = ServerCalls();
        auto start = steady_clock::now();
        for (int i = 0; i < DateRequests; ++i)
            calls.GetServerDateTime(false);
        const long long requests = elapsedMs(start);
        start = steady_clock::now();
        const std::size_t bytes = calls.GetBulkPacket().size();
        // The rate worked out from this is in kilobytes per second, rounded to two decimals:
        // 100,000 bytes in 300 ms are 97.65625 kb in 0.3 s, or 325.5208; times 100 and rounded
        // that is 32552, shown as 325.52.
        const long long download = elapsedMs(start);
        // A block fetched within the clock's resolution counts as 1 ms.
        const double rate = std::round(static_cast<double>(bytes) / 1024 /
                                       (static_cast<double>(std::max(download, 1LL)) / 1000) * 100) /
                            100;
        std::array<char, 256> text{};
        // Writes at most the array's size, ending zero included. The time per request is a
        // whole-number division: 1240 ms for 50 requests shows as 24.
        std::snprintf(text.data(), text.size(),
                      "%lldms to process 50 server date requests. %lldms per request\n"
                      "%lldms to download large packet size %zu bytes. %gkb/s",
                      requests, requests / DateRequests, download, bytes, rate);
        Inform(text.data());
    });
}

// A failed call goes, like every timer's, to the client's exception report.
void TGeneralSettingsDiagnostics::RpcTestTick()
{
    if (!cbRpcTest->isChecked())
        return;
    // Written before the call, so a request that fails leaves a "RPC Request" line without the
    // matching "RPC Return".
    mmRpcTest->appendPlainText(QString::fromStdString(Stamp() + "RPC Request"));
    TCvServerModule calls = ServerCalls();
    if (rbRpcTest->isChecked()) {
        calls.Test();
    } else {
        // The points received are not looked at; what the log shows is that the call came back,
        // and when.
        TDataPointWithLimits points;
        calls.GetRealTimeWithLimits(1, 1, 2, points);
    }
    mmRpcTest->appendPlainText(QString::fromStdString(Stamp() + "RPC Return"));
}

// The list is cleared before the call, so a failure leaves it empty and old values cannot pass for
// new ones. Lines that SystemInformationRow rejects are left out.
void TGeneralSettingsDiagnostics::FetchSystem()
{
    lvSystem->clear();
    Guarded([this] {
        std::vector<std::string> lines;
        ServerCalls().FetchSystemInformation(lines);
        for (const std::string &line : lines)
            if (const auto row = SystemInformationRow(line))
                new QTreeWidgetItem(lvSystem, QStringList{QString::fromStdString(row->first),
                                                          QString::fromStdString(row->second)});
    });
}

// The number picks the table: 11 gives C_11, and a count of 250 adds the line "C_11=250". A failed
// call adds no line.
void TGeneralSettingsDiagnostics::CountTable()
{
    Guarded([this] {
        const std::string table = "C_" + std::to_string(seTableNumber->value());
        const int count = ServerCalls().GetTableCount(table);
        mmCount->appendPlainText(QString::fromStdString(table + "=" + std::to_string(count)));
    });
}

void TGeneralSettingsDiagnostics::AddMemoryRow(const std::string &name)
{
    Guarded([&] {
        const int size = ServerCalls().GetMemoryUsage(name);
        // A negative size is shown as 0. Cast directly to the unsigned type, -1 would become
        // 18446744073709551615.
        new QTreeWidgetItem(lvMemory, QStringList{QString::fromStdString(name),
                                                  QString::fromStdString(platform::FormatByteSize(
                                                      static_cast<std::uint64_t>(std::max(size, 0))))});
    });
}

void TGeneralSettingsDiagnostics::LocalMessage(const std::string &name, const std::string &data)
{
    // The subscription begins in the constructor, before LocalMessagePage has created the field; a
    // message that finds no field is dropped.
    if (!mmLocalMessages)
        return;
    mmLocalMessages->appendPlainText(QString::fromStdString(name + "=" + data));
    mmLocalMessages->appendPlainText(QString(49, '-'));
}
