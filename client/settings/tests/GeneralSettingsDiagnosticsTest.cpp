#include "client/settings/uGeneralSettings.h"
#include "client/settings/uGeneralSettingsDiagnostics.h"

#include "KroShare/uCVLocalMessage.h"
#include "client/foundation/uCvRemoteProcClient.h"
#include "client/foundation/uVeltoClientIniConsts.h"
#include "client/settings/tests/SettingsWorld.h"
#include "platform/uSystemInformation.h"
#include "qtplatform/tests/WindowShot.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTreeWidget>

#include <cmath>
#include <cstdio>
#include <regex>

using namespace kroshare;

namespace {

// The diagnostic sections of the general settings dialog, started with
// "-debug" by an administrator, on the world's daemon. Every server flag
// a test may have switched is switched off again, and the settings are put
// back.
class GeneralSettingsDiagnostics : public SettingsWorld {
protected:
    void SetUp() override
    {
        SettingsWorld::SetUp();
        FSaved = VeltoClientIniConsts();
        TVeltoClientIniConsts settings = FSaved;
        settings.DebugEnabled = true;
        SetVeltoClientIniConsts(settings);
        Dialog = std::make_unique<TfrmGeneralSettings>();
        Diagnostics = Dialog->Diagnostics();
        ASSERT_NE(Diagnostics, nullptr);
    }
    void TearDown() override
    {
        Dialog.reset();
        LogInAs(Admin());
        TCvServerModule calls = ServerCalls();
        for (const std::string &flag : TGeneralSettingsDiagnostics::DebuggingFlags())
            calls.SetDebugFlag(flag, false);
        calls.SetDebugFlag("LOG_DEBUG", false);
        SetVeltoClientIniConsts(FSaved);
        SettingsWorld::TearDown();
    }

    static std::vector<std::string> Lines(const QPlainTextEdit &memo)
    {
        const QString text = memo.toPlainText();
        std::vector<std::string> lines;
        if (!text.isEmpty())
            for (const QString &line : text.split('\n'))
                lines.push_back(line.toStdString());
        return lines;
    }
    static std::vector<std::pair<std::string, std::string>> Rows(const QTreeWidget &list)
    {
        std::vector<std::pair<std::string, std::string>> rows;
        for (int i = 0; i < list.topLevelItemCount(); ++i)
            rows.emplace_back(list.topLevelItem(i)->text(0).toStdString(), list.topLevelItem(i)->text(1).toStdString());
        return rows;
    }
    // The section, and on "Debug" the inner page of that index.
    void Shot(const std::string &section, const std::string &name, int debugPage = 0)
    {
        Dialog->SelectPage(section);
        Diagnostics->pcDebug->setCurrentIndex(debugPage);
        Dialog->show();
        SaveWindowShot(*Dialog, name);
    }

    std::unique_ptr<TfrmGeneralSettings> Dialog;
    TGeneralSettingsDiagnostics *Diagnostics = nullptr;

private:
    TVeltoClientIniConsts FSaved;
};

// The flag boxes wait for "Enable Debugging Logging", which the server must
// accept; switched off again they are disabled with their ticks kept. A flag
// the server lacks is said so, the box keeping its tick.
TEST_F(GeneralSettingsDiagnostics, TheFlagBoxesFollowTheDebuggingSwitch)
{
    TGeneralSettingsDiagnostics &d = *Diagnostics;
    const auto flagStates = [&] {
        std::vector<std::pair<bool, bool>> states;  // enabled, ticked
        for (const QCheckBox *box : d.FlagBoxes)
            states.emplace_back(box->isEnabled(), box->isChecked());
        return states;
    };
    using TStates = std::vector<std::pair<bool, bool>>;
    ASSERT_EQ(d.FlagBoxes.size(), 11u);
    EXPECT_EQ(flagStates(), TStates(11, {false, false}));
    EXPECT_FALSE(d.cbEnableDebugLogging->isChecked());

    d.cbEnableDebugLogging->click();
    EXPECT_EQ(flagStates(), TStates(11, {true, false}));
    for (const int ticked : {5, 10}) {  // LOG_SOCKET, SUSPEND_ALARMS
        SCOPED_TRACE(d.FlagBoxes[ticked]->text().toStdString());
        d.FlagBoxes[ticked]->click();
    }
    EXPECT_TRUE(Dialogs->Messages().empty());

    QCheckBox &unknown = *d.FlagBoxes[0];
    unknown.setText("NO_SUCH_FLAG");
    unknown.click();
    EXPECT_EQ(Dialogs->Messages(), std::vector<std::string>{"NO_SUCH_FLAG flag not found on server"});
    EXPECT_TRUE(unknown.isChecked());

    d.cbEnableDebugLogging->click();
    TStates off(11, {false, false});
    for (const int ticked : {0, 5, 10})
        off[static_cast<std::size_t>(ticked)].second = true;
    EXPECT_EQ(flagStates(), off);
    EXPECT_FALSE(d.cbClientDebug->isEnabled());
    Shot("Debug", "GeneralSettingsDiagnosticsDebug");
}

// The two client boxes show and set the client's own debug settings, with
// no server call.
TEST_F(GeneralSettingsDiagnostics, TheClientBoxesSetTheClientsDebugSettings)
{
    TGeneralSettingsDiagnostics &d = *Diagnostics;
    EXPECT_TRUE(d.cbClientDebug->isChecked());
    EXPECT_EQ(d.cbClientPerformance->isChecked(), VeltoClientIniConsts().DebugPerformance);
    d.cbEnableDebugLogging->click();
    const bool performance = VeltoClientIniConsts().DebugPerformance;
    d.cbClientPerformance->click();
    EXPECT_EQ(VeltoClientIniConsts().DebugPerformance, !performance);
    d.cbClientDebug->click();
    EXPECT_FALSE(VeltoClientIniConsts().DebugEnabled);
}

// The probes of "TabSheet2" show the server's answers; its test error goes
// through the client's error display and leaves the date as it was.
TEST_F(GeneralSettingsDiagnostics, TheProbesShowTheServersAnswers)
{
    TGeneralSettingsDiagnostics &d = *Diagnostics;
    EXPECT_EQ(d.lbServerDateTime->text().toStdString(), "Date time unknown");
    EXPECT_TRUE(d.lbServerDateTime->font().bold());

    const TDateTime before = ServerCalls().GetServerDateTime();
    d.btnGetServerDateTime->click();
    const TDateTime after = ServerCalls().GetServerDateTime();
    const std::string shown = d.lbServerDateTime->text().toStdString();
    EXPECT_TRUE(shown == DateTimeToStr(before) || shown == DateTimeToStr(after)) << shown;

    d.btnRaiseException->click();
    EXPECT_EQ(Dialogs->Messages(),
              std::vector<std::string>{"Velto error: Intentional exception raised from RPC call."});
    EXPECT_EQ(d.lbServerDateTime->text().toStdString(), shown);

    Dialogs->Clear();
    std::string zone;
    int bias = 0;
    ServerCalls().GetServerTimeZone(zone, bias);
    d.btnGetTimezone->click();
    EXPECT_EQ(Dialogs->Messages(), std::vector<std::string>{"Timezone:" + zone + ", Bias:" + std::to_string(bias)});

    // The restart is only recorded for the server's operator: the daemon
    // goes on answering.
    Dialogs->Clear();
    d.btnRestartServer->click();
    EXPECT_EQ(Dialogs->Messages(), std::vector<std::string>{"Restart Requested"});
    EXPECT_TRUE(ServerCalls().GetServerState(false));
    Shot("Debug", "GeneralSettingsDiagnosticsProbes", 1);
    Shot("Debug", "GeneralSettingsDiagnosticsSystemIds", 2);
    Shot("Debug", "GeneralSettingsDiagnosticsClientMessages", 4);
}

// The traffic test times 50 date requests and the server's test block of
// 2,097,152 bytes; a block within the clock's resolution counts as 1 ms.
TEST_F(GeneralSettingsDiagnostics, TheTrafficTestReportsTheServersBlock)
{
    Diagnostics->btnTrafficTest->click();
    const auto messages = Dialogs->Messages();
    ASSERT_EQ(messages.size(), 1u);
    std::smatch parts;
    ASSERT_TRUE(std::regex_match(messages[0], parts,
                                 std::regex("(\\d+)ms to process 50 server date requests\\. (\\d+)ms per request\n"
                                            "(\\d+)ms to download large packet size 2097152 bytes\\. (\\S+)kb/s")))
        << messages[0];
    EXPECT_EQ(std::stoll(parts[2]), std::stoll(parts[1]) / 50);
    const long long download = std::max(std::stoll(parts[3]), 1LL);
    std::array<char, 64> rate{};
    std::snprintf(rate.data(), rate.size(), "%g", std::round(2048.0 / (download / 1000.0) * 100) / 100);
    EXPECT_EQ(parts[4].str(), rate.data());
}

// The 250 ms timer calls the server only while "RPC Test" is ticked, each
// call between a stamped request and return line.
TEST_F(GeneralSettingsDiagnostics, TheRpcTestTimerCallsOnlyWhenTicked)
{
    TGeneralSettingsDiagnostics &d = *Diagnostics;
    // A witness of the same interval, made later, runs just before the
    // dialog's timer in each pass of the soft timers.
    int ticks = 0;
    TVCTimer witness;
    witness.SetInterval(250);
    witness.SetOnTimer([&](TVCTimer &) { ++ticks; });
    ASSERT_TRUE(Client->RunUntil([&] { return ticks >= 3; }));
    EXPECT_TRUE(Lines(*d.mmRpcTest).empty());

    d.cbRpcTest->setChecked(true);
    ASSERT_TRUE(Client->RunUntil([&] { return Lines(*d.mmRpcTest).size() >= 4; }));
    d.cbRpcTest->setChecked(false);
    const std::vector<std::string> lines = Lines(*d.mmRpcTest);
    const std::regex stamped("\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d(RPC Request|RPC Return)");
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::smatch kind;
        ASSERT_TRUE(std::regex_match(lines[i], kind, stamped)) << lines[i];
        EXPECT_EQ(kind[1].str(), i % 2 == 0 ? "RPC Request" : "RPC Return") << i;
    }
    EXPECT_EQ(lines.size() % 2, 0u);
    EXPECT_TRUE(Dialogs->Messages().empty());
    Shot("Debug", "GeneralSettingsDiagnosticsRpcTest", 3);
}

// A system line becomes a row only when one "=" splits it.
TEST_F(GeneralSettingsDiagnostics, SystemRowsAreTheLinesWithOneEquals)
{
    using TRow = std::optional<std::pair<std::string, std::string>>;
    const std::vector<std::pair<std::string, TRow>> cases = {
        {"CPU Vendor=GenuineIntel", std::pair{"CPU Vendor", "GenuineIntel"}},
        {"Computer Info= ", std::pair{"Computer Info", " "}},
        {"Windows User=", std::pair{"Windows User", ""}},
        {"Path=a=b", std::nullopt},
        {"no separator", std::nullopt},
    };
    for (const auto &[line, row] : cases)
        EXPECT_EQ(TGeneralSettingsDiagnostics::SystemInformationRow(line), row) << line;

    // The server's figures move on between two fetches; its names do not.
    Diagnostics->btnFetchSystem->click();
    std::vector<std::string> served;
    ServerCalls().FetchSystemInformation(served);
    std::vector<std::string> expected;
    for (const std::string &line : served)
        if (const TRow row = TGeneralSettingsDiagnostics::SystemInformationRow(line))
            expected.push_back(row->first);
    const auto rows = Rows(*Diagnostics->lvSystem);
    std::vector<std::string> names;
    for (const auto &row : rows)
        names.push_back(row.first);
    EXPECT_EQ(names, expected);
    EXPECT_NE(std::ranges::find(rows, std::pair<std::string, std::string>{
                                          "Processors", std::to_string(platform::ProcessorCount())}),
              rows.end());
    Shot("System", "GeneralSettingsDiagnosticsSystem");
}

// "Count" adds the table's name and row count, a line per press.
TEST_F(GeneralSettingsDiagnostics, CountAddsTheTablesRowCount)
{
    TGeneralSettingsDiagnostics &d = *Diagnostics;
    EXPECT_EQ(d.seTableNumber->value(), 11);
    EXPECT_EQ(d.seTableNumber->minimum(), 1);
    EXPECT_EQ(d.seTableNumber->maximum(), 79);
    // A table that holds rows beside the one at start.
    TCvServerModule calls = ServerCalls();
    int filled = 1;
    while (filled < 79 && calls.GetTableCount("C_" + std::to_string(filled)) == 0)
        ++filled;
    ASSERT_GT(calls.GetTableCount("C_" + std::to_string(filled)), 0);
    d.btnCount->click();
    d.seTableNumber->setValue(filled);
    d.btnCount->click();
    const std::string table = "C_" + std::to_string(filled);
    EXPECT_EQ(Lines(*d.mmCount), (std::vector<std::string>{"C_11=" + std::to_string(calls.GetTableCount("C_11")),
                                                          table + "=" + std::to_string(calls.GetTableCount(table))}));
    Shot("Count", "GeneralSettingsDiagnosticsCount");
}

// "Fetch" lists the six processes, the database server's as "firebird";
// "Get" adds the typed name. Sizes are the server's through the byte
// formatter: a running process has one, an unknown name none.
TEST_F(GeneralSettingsDiagnostics, MemoryListsTheProcessesSizes)
{
    TGeneralSettingsDiagnostics &d = *Diagnostics;
    EXPECT_EQ(d.edServiceName->text().toStdString(), "ServiceName");
    d.btnFetchMemory->click();
    d.edServiceName->setText("NoSuchProcess");
    d.btnGetMemory->click();
    const auto rows = Rows(*d.lvMemory);
    std::vector<std::string> names;
    for (const auto &row : rows)
        names.push_back(row.first);
    EXPECT_EQ(names, (std::vector<std::string>{"CvMonitorServer.exe", "CvReportServer.exe", "CvImporter.exe",
                                               "CvExporter.exe", "CvMonitorGuardian.exe", "firebird",
                                               "NoSuchProcess"}));
    // The formatter writes no digits for 0.
    const std::regex size("(\\d+(\\.\\d\\d?)?)? (bytes|KB|MB|GB)");
    for (const auto &[name, shown] : rows)
        EXPECT_TRUE(std::regex_match(shown, size)) << name << ": " << shown;
    EXPECT_NE(rows[0].second, platform::FormatByteSize(0)) << "the daemon runs";
    EXPECT_NE(rows[5].second, platform::FormatByteSize(0)) << "the database server runs";
    EXPECT_EQ(rows[6].second, platform::FormatByteSize(0));
    EXPECT_TRUE(Dialogs->Messages().empty());
    Shot("Memory", "GeneralSettingsDiagnosticsMemory");
}

// The dialog's listener shows each message it is subscribed to, the
// server's test message first among them.
TEST_F(GeneralSettingsDiagnostics, LocalMessagesAreShownAsTheyArrive)
{
    TGeneralSettingsDiagnostics &d = *Diagnostics;
    const std::string rule(49, '-');
    ASSERT_EQ(d.lbLocalMessages->count(), 1);
    EXPECT_EQ(d.lbLocalMessages->item(0)->text().toStdString(), "MLEVENT_TESTLOCALMESSAGE");

    d.btnTestLocalMessage->click();
    ASSERT_TRUE(Client->RunUntil([&] { return Lines(*d.mmLocalMessages).size() >= 2; }));
    EXPECT_EQ(Lines(*d.mmLocalMessages), (std::vector<std::string>{"MLEVENT_TESTLOCALMESSAGE=Test", rule}));

    TCVLocalMessage::SendMessage("GS_UNSUBSCRIBED", "none");
    d.edLocalMessage->setText("GS_SUBSCRIBED");
    d.btnSubscribe->click();
    ASSERT_EQ(d.lbLocalMessages->count(), 2);
    EXPECT_EQ(d.lbLocalMessages->item(1)->text().toStdString(), "GS_SUBSCRIBED");
    TCVLocalMessage::SendMessage("GS_SUBSCRIBED", "a=b");
    EXPECT_EQ(Lines(*d.mmLocalMessages),
              (std::vector<std::string>{"MLEVENT_TESTLOCALMESSAGE=Test", rule, "GS_SUBSCRIBED=a=b", rule}));
    Shot("Local Message", "GeneralSettingsDiagnosticsLocalMessage");
}

// A User started with "-debug" is offered none of the sections, and the
// server refuses the logging switch forced past the dialog.
TEST_F(GeneralSettingsDiagnostics, AUserIsOfferedNoneAndRefusedTheFlags)
{
    Dialog.reset();
    LogInAs(User());
    const TfrmGeneralSettings dialog;
    EXPECT_EQ(dialog.Diagnostics(), nullptr);
    EXPECT_EQ(dialog.lvLogFiles, nullptr);
    EXPECT_EQ(dialog.tvSections->topLevelItemCount(), 3);
    try {
        ServerCalls().SetDebugFlag("SUSPEND_ALARMS", true);
        ADD_FAILURE() << "switched";
    } catch (const std::exception &e) {
        EXPECT_EQ(std::string(e.what()), "Access denied: RPC_SETLOGGINGFLAG");
    }
}

} // namespace
