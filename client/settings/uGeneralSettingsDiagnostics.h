#pragma once

#include "KroShare/uCVLocalMessage.h"
#include "client/foundation/uVeltoClientTimer.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace kroshare;

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QTreeWidget;
class QWidget;

// The server's diagnostics in the general settings dialog: its logging
// flags, probes of the server and the link, its system information, table
// counts and process memory, and a watch on the local message bus. The
// dialog builds the pages it shows; each control calls one server call on
// the main connection, whose errors go to the client's exception report.
// The 250 ms test timer runs for the object's life. Window thread only, like
// its timer; its listener writes to the page as a message arrives, so the
// messages it watches are sent on the window thread (the server's come
// through the notification drain there).
class TGeneralSettingsDiagnostics {
public:
    // The server flags of the "Debugging" group, each box captioned with
    // its flag.
    static const std::vector<std::string> &DebuggingFlags();
    // The processes the "Memory" page reads.
    static const std::vector<std::string> &MemoryProcessNames();
    // A line of the server's system information as a row: the two parts of
    // a line holding exactly one "=", nothing for any other line.
    static std::optional<std::pair<std::string, std::string>> SystemInformationRow(const std::string &line);

    TGeneralSettingsDiagnostics();
    TGeneralSettingsDiagnostics(const TGeneralSettingsDiagnostics &) = delete;
    TGeneralSettingsDiagnostics &operator=(const TGeneralSettingsDiagnostics &) = delete;

    // The pages, each built once and owned by the widget it is put into.
    QWidget *DebugPage();
    QWidget *SystemPage();
    QWidget *CountPage();
    QWidget *MemoryPage();
    QWidget *LocalMessagePage();

    // Debug
    QTabWidget *pcDebug = nullptr;
    // "TabSheet1"
    QCheckBox *cbEnableDebugLogging = nullptr;
    QGroupBox *gbDebugging = nullptr;
    std::vector<QCheckBox *> FlagBoxes;  // in the order of DebuggingFlags()
    QCheckBox *cbClientDebug = nullptr;
    QCheckBox *cbClientPerformance = nullptr;
    // "TabSheet2"
    QPushButton *btnGetServerDateTime = nullptr;
    QLabel *lbServerDateTime = nullptr;
    QPushButton *btnGetTimezone = nullptr;
    QPushButton *btnRaiseException = nullptr;
    QPushButton *btnTrafficTest = nullptr;
    QPushButton *btnRestartServer = nullptr;
    // "TabSheet3"
    QSpinBox *seR3300ID = nullptr;
    QPushButton *btnClearConnectionStrings = nullptr;
    QPushButton *btnForceMonoblockLimits = nullptr;
    QPushButton *btnRtRpc = nullptr;
    QPushButton *btnRpcTimeout = nullptr;
    // "TabSheet4"
    QPushButton *btnWriteDeviceInputs = nullptr;
    QCheckBox *cbRpcTest = nullptr;
    QRadioButton *rbRpcTest = nullptr;
    QRadioButton *rbRealTime = nullptr;
    QPlainTextEdit *mmRpcTest = nullptr;
    // "TabSheet5"
    QPushButton *btnGetNewClientMessages = nullptr;
    QPlainTextEdit *mmClientMessages = nullptr;
    // System
    QTreeWidget *lvSystem = nullptr;
    QPushButton *btnFetchSystem = nullptr;
    // Count
    QPlainTextEdit *mmCount = nullptr;
    QSpinBox *seTableNumber = nullptr;
    QPushButton *btnCount = nullptr;
    // Memory
    QTreeWidget *lvMemory = nullptr;
    QPushButton *btnFetchMemory = nullptr;
    QPushButton *btnMemorySnapshot = nullptr;
    QLineEdit *edServiceName = nullptr;
    QPushButton *btnGetMemory = nullptr;
    // Local Message
    QListWidget *lbLocalMessages = nullptr;
    QPlainTextEdit *mmLocalMessages = nullptr;
    QLineEdit *edLocalMessage = nullptr;
    QPushButton *btnSubscribe = nullptr;
    QPushButton *btnTestLocalMessage = nullptr;

private:
    QWidget *FlagsSheet();
    QWidget *DiagnosticsSheet();
    QWidget *SystemSheet();
    QWidget *RpcTestSheet();
    QWidget *ClientMessagesSheet();

    void FlagClick(QCheckBox &box);
    void EnableDebugLoggingClick();
    // Sends the flag; false, after saying so, when the server lacks it or
    // the call failed.
    bool SendFlag(const std::string &flag, bool value);
    void ShowServerDateTime(bool raiseTestError);
    void ShowTimeZone();
    void TrafficTest();
    void RpcTestTick();
    void FetchSystem();
    void CountTable();
    void AddMemoryRow(const std::string &name);
    void LocalMessage(const std::string &name, const std::string &data);

    TCVLocalMessage FListener{"TfrmGeneralSettings"};
    TVCTimer FRpcTestTimer;
};
