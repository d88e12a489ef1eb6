/*
 * These tests click through the wizard that adds a monitored system: introduction, battery type,
 * kind of communication, network or serial page, configuration, details and the adding itself.
 * Widgets are found by object name, and simulators play the controllers, with scenario calls
 * changing their name, firmware or strings or making them stop answering. A connection test has to
 * succeed, or end in a mere warning, before the later steps open. The network test and the adding
 * go on after the click, so the tests wait for them with RunUntil and then check the widgets and,
 * for a created system, the server's records.
 */
#include "client/settings/uSiteWizard.h"

#include "KroShare/uCVLocalMessage.h"
#include "client/settings/tests/SettingsWorld.h"
#include "client/testkit/CallSideLogin.h"
#include "client/testkit/SimulatorScenarios.h"
#include "model/sites/uConnectionInfoComPort.h"
#include "qtplatform/tests/WindowShot.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace kroshare;
using namespace model;

namespace {

// AddSiteProgress yields an empty optional for a state that leaves the display alone. That covers
// idle, the three end states and a number outside the list, 200.
TEST(SiteWizardAddStates, EachStateGivesItsTextAndProgress)
{
    // A real add may pass several states between two polls: each poll shows
    // the state it finds.
    const struct {
        std::uint8_t State;
        const char *Text;  // nullptr: the state changes nothing
        int Percent;
    } cases[] = {
        {ADD_SITE_STATE_IDLE, nullptr, 0},
        {ADD_SITE_STATE_SAVE_NEW_R3300, "Establishing Connection...", 20},
        {ADD_SITE_STATE_PRE_STAGE, "Begin Adding System...", 30},
        {ADD_SITE_STATE_CREATE_DEVICE_INPUTS, "Downloading Monitor Configuration...", 40},
        {ADD_SITE_STATE_UPDATE_VERSION_INFO, "Fetching Monitor Version...", 80},
        {ADD_SITE_STATE_POST_STAGE, "Finalizing System...", 90},
        {ADD_SITE_STATE_CHECK_MEMORY, "Preparing Downloads...", 100},
        {ADD_SITE_STATE_COMPLETE, nullptr, 0},
        {ADD_SITE_STATE_FAIL, nullptr, 0},
        {ADD_SITE_STATE_CANCEL, nullptr, 0},
        {200, nullptr, 0},
    };
    for (const auto &c : cases) {
        // Cast to int because a std::uint8_t would be printed as a character.
        SCOPED_TRACE(static_cast<int>(c.State));
        const std::optional<TAddSiteProgress> progress = AddSiteProgress(c.State);
        // The text decides whether a result is expected at all. Percent is compared for rows with
        // a text, so the 0 in the other rows is a mere filler.
        ASSERT_EQ(progress.has_value(), c.Text != nullptr);
        if (progress) {
            EXPECT_STREQ(progress->Text, c.Text);
            EXPECT_EQ(progress->Percent, c.Percent);
        }
    }
}

// Each test gets a new window on the introduction page and a bus that collects the messages about
// enabled systems.
class SiteWizard : public SettingsWorld {
protected:
    void SetUp() override
    {
        SettingsWorld::SetUp();
        Bus.SetOnMessage([this](TCVLocalMessage &, const std::string &name, const std::string &data) {
            if (name == "CLEVENT_SITE_ENABLED")
                EnabledMessages.push_back(data);
        });
        // Registered before the window exists, so no message it causes can come too early to be
        // collected.
        Bus.RegisterMessage("CLEVENT_SITE_ENABLED");
        Window = std::make_unique<TSiteWizard>();
        Window->show();
    }
    void TearDown() override
    {
        // The window goes first, while the world set up by the base class is still there for it.
        Window.reset();
        Bus.DeRegister("CLEVENT_SITE_ENABLED");
        SettingsWorld::TearDown();
    }

    // Searches the window's whole tree by type and object name, so a control on a hidden page is
    // found as well. A panel can be asked for as plain QWidget.
    template <typename T>
    T &Find(const char *name)
    {
        T *widget = Window->findChild<T *>(name);
        // A reference cannot be null, so a wrong name throws; the test framework reports that as a
        // failure of the test.
        if (!widget)
            throw std::runtime_error(std::string("no control ") + name);
        return *widget;
    }
    std::string Page() { return Find<QStackedWidget>("pcPages").currentWidget()->objectName().toStdString(); }
    // click() on a disabled button does nothing. A step that is not complete therefore keeps its
    // page, and callers notice it by checking Page().
    void Next() { Find<QPushButton>("btnNext").click(); }
    QTreeWidgetItem *BatteryRow(const QString &model)
    {
        QTreeWidget &grid = Find<QTreeWidget>("grdBattery");
        // Column 2 holds the model and column 0 the manufacturer. An unknown model gives null,
        // which the callers check.
        for (int i = 0; i < grid.topLevelItemCount(); ++i)
            if (grid.topLevelItem(i)->text(2) == model)
                return grid.topLevelItem(i);
        return nullptr;
    }
    void ClickBattery(const QString &model)
    {
        QTreeWidget &grid = Find<QTreeWidget>("grdBattery");
        QTreeWidgetItem *row = BatteryRow(model);
        ASSERT_NE(row, nullptr);
        // The row has to be in view first, as the click lands on a point of the viewport. The
        // viewport is also the widget that receives an item view's mouse events.
        grid.scrollToItem(row);
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualItemRect(row).center());
    }
    // From the introduction to the network page, ignoring the battery type
    // (and choosing one too, when given).
    void ToNetworkPage(const QString &batteryModel = {})
    {
        // Expects the introduction page. The three steps lead to the battery types, the kind of
        // communication, where the preset choice is kept, and the network page.
        Next();
        if (!batteryModel.isEmpty())
            ClickBattery(batteryModel);
        Find<QCheckBox>("chkIgnoreBattery").setChecked(true);
        Next();
        Next();
        ASSERT_EQ(Page(), "tabTCPIP");
    }
    // The network test's end: its text once no longer testing.
    std::string NetworkResult()
    {
        QLineEdit &box = Find<QLineEdit>("edAutoResult");
        // An empty box counts as not ended, as do "Testing..." and texts that begin with
        // "Checking". Starting a test must therefore have replaced an older result before this is
        // called, or that one would be returned at once.
        const bool ended = Client->RunUntil(
            [&] {
                const QString text = box.text();
                return !text.isEmpty() && text != "Testing..." && !text.startsWith("Checking");
            },
            std::chrono::seconds(60));
        EXPECT_TRUE(ended) << box.text().toStdString();
        // Both boxes show the same result whichever route started the test, so this method serves
        // the search and the manual entry alike.
        EXPECT_EQ(box.text(), Find<QLineEdit>("edManualResult").text());
        return box.text().toStdString();
    }
    QTreeWidgetItem *SearchRow(const std::string &host)
    {
        QTreeWidget &grid = Find<QTreeWidget>("grdSearch");
        // Column 0 is the host, so a controller is found by its address even when its name could
        // not be read.
        for (int i = 0; i < grid.topLevelItemCount(); ++i)
            if (grid.topLevelItem(i)->text(0).toStdString() == host)
                return grid.topLevelItem(i);
        return nullptr;
    }
    void ClickRow(QTreeWidgetItem *row)
    {
        QTreeWidget &grid = Find<QTreeWidget>("grdSearch");
        // The row must not be null; the tests assert that before they call this.
        const QRect cell = grid.visualItemRect(row);
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cell.center());
    }
    void TestManual(bool r3300, const std::string &host, int port = 0)
    {
        Find<QRadioButton>("rbManual").click();
        Find<QRadioButton>(r3300 ? "rbTarvik" : "rbController").click();
        Find<QLineEdit>("edHost").setText(QString::fromStdString(host));
        // The port field is filled for this kind alone. For the other kind the port comes from the
        // protocol, and the argument can be left out.
        if (r3300)
            Find<QLineEdit>("edPort").setText(QString::number(port));
        Find<QPushButton>("btnTestManual").click();
    }
    static std::unique_ptr<TConnectionInfoSocket> NorthConnection()
    {
        std::unique_ptr<TConnectionInfo> info = ServerCalls().GetConnectionInfo(NorthLink());
        // Hands ownership over to a pointer of the derived type. The cast is not checked, so
        // North's connection has to be a socket connection.
        return std::unique_ptr<TConnectionInfoSocket>(static_cast<TConnectionInfoSocket *>(info.release()));
    }

    TCVLocalMessage Bus;
    // The data of each CLEVENT_SITE_ENABLED message in order of arrival: the new system's ID as
    // text.
    std::vector<std::string> EnabledMessages;
    std::unique_ptr<TSiteWizard> Window;
};

TEST_F(SiteWizard, StepsShowTheirTitleAndTheBatteryStepNeedsAChoice)
{
    EXPECT_EQ(Page(), "tabIntro");
    EXPECT_EQ(Window->Title(), "Step 1 of 7");
    EXPECT_FALSE(Find<QPushButton>("btnFinish").isEnabled());
    EXPECT_FALSE(Find<QPushButton>("btnBack").isEnabled());
    Next();
    EXPECT_EQ(Window->Title(), "Step 2 of 7");
    QTreeWidget &types = Find<QTreeWidget>("grdBattery");
    // Sorted by manufacturer without regard to case.
    ASSERT_GE(types.topLevelItemCount(), 2);
    // Compares each row with the one before it, so equal manufacturers pass. The assertion above
    // makes sure that there is at least one pair.
    for (int i = 1; i < types.topLevelItemCount(); ++i)
        EXPECT_LE(types.topLevelItem(i - 1)->text(0).compare(types.topLevelItem(i)->text(0), Qt::CaseInsensitive), 0);
    ASSERT_NE(BatteryRow("AX-200"), nullptr);
    // The button belongs to the window and not to a page, so the reference stays good across the
    // steps.
    QPushButton &next = Find<QPushButton>("btnNext");
    EXPECT_FALSE(next.isEnabled());
    Find<QCheckBox>("chkIgnoreBattery").setChecked(true);
    EXPECT_TRUE(next.isEnabled());
    Find<QCheckBox>("chkIgnoreBattery").setChecked(false);
    EXPECT_FALSE(next.isEnabled());
    // Either condition opens the step: the ticked box without a choice, as above, or a chosen type
    // with the box unticked, as here.
    ClickBattery("AX-200");
    EXPECT_TRUE(next.isEnabled());
    Next();
    EXPECT_EQ(Window->Title(), "Step 3 of 7");
    EXPECT_EQ(Page(), "tabCommunicationType");
    Next();
    EXPECT_EQ(Page(), "tabTCPIP");
    EXPECT_EQ(Window->Title(), "Step 4 of 7");
    // On this page "Next" waits for a connection test.
    EXPECT_FALSE(next.isEnabled());
    Find<QPushButton>("btnBack").click();
    EXPECT_EQ(Page(), "tabCommunicationType");
}

TEST_F(SiteWizard, TheSearchListsTheControllersAndAnErrorRowStartsNoTest)
{
    ToNetworkPage();
    // Has to come before the search, which then finds the controller but gets no answer to its
    // questions and lists it with an error.
    scenario::Silence(HarbourSimulator());
    Find<QPushButton>("btnSearch").click();
    // The rows are read straight after the click, so the search has ended by the time the click
    // returns.
    QTreeWidgetItem *harbour = SearchRow(HarbourAddress());
    QTreeWidgetItem *hill = SearchRow(HillSimulator().Address());
    ASSERT_NE(harbour, nullptr);
    ASSERT_NE(hill, nullptr);
    EXPECT_EQ(hill->text(1), "Hill");
    EXPECT_EQ(hill->text(2), "Controller TZ");
    EXPECT_EQ(Find<QTreeWidget>("grdSearch").topLevelItemCount(), 2);

    // An error takes the place of the name: indented by three spaces, in bold italics and
    // explained by the legend.
    EXPECT_TRUE(harbour->text(1).startsWith("   ")) << harbour->text(1).toStdString();
    EXPECT_NE(harbour->text(1).trimmed(), "");
    EXPECT_TRUE(harbour->font(1).bold());
    EXPECT_TRUE(harbour->font(1).italic());
    SaveWindowShot(*Window, "system-wizard-search");
    EXPECT_TRUE(Find<QWidget>("pnLegend").isVisible());
    ClickRow(harbour);
    // A click on such a row must not start a test. There is no connection, no result text and no
    // way on.
    EXPECT_EQ(Window->TestedConnection(), nullptr);
    EXPECT_EQ(Find<QLineEdit>("edAutoResult").text(), "");
    EXPECT_FALSE(Find<QPushButton>("btnNext").isEnabled());
}

TEST_F(SiteWizard, AFoundControllerPassesTheSiteCheckAndIsAdded)
{
    // Chooses a type and then ticks the box to ignore it; the stored record at the end shows which
    // of the two counts.
    ToNetworkPage("AX-200");
    Find<QPushButton>("btnSearch").click();
    QTreeWidgetItem *harbour = SearchRow(HarbourAddress());
    ASSERT_NE(harbour, nullptr);
    EXPECT_EQ(harbour->text(1), "Harbour");
    EXPECT_EQ(harbour->text(2), "Tarvik/R3400");
    EXPECT_EQ(harbour->text(3), "TCP");
    EXPECT_FALSE(Find<QWidget>("pnLegend").isVisible());
    ClickRow(harbour);
    // The connection under test is there as soon as the test has started, before any result.
    ASSERT_NE(Window->TestedConnection(), nullptr);
    EXPECT_EQ(NetworkResult(), "Success");
    EXPECT_EQ(Find<QLabel>("imgAuto").property("image").toString(), "pass");
    EXPECT_TRUE(Find<QPushButton>("btnNext").isEnabled());

    Next();
    ASSERT_EQ(Page(), "tabMonitorConfig");
    EXPECT_EQ(Find<QLineEdit>("edConfigName").text(), "Harbour");
    QTreeWidget &strings = Find<QTreeWidget>("grdStrings");
    ASSERT_EQ(strings.topLevelItemCount(), settings::Strings);
    // Row 1 is the second string. Column 2 goes on counting where the first string ended, and
    // column 4 is the string's own number of blocks: with 4 blocks each they would read 5 and 4.
    EXPECT_EQ(strings.topLevelItem(1)->text(2), QString::number(settings::BlocksPerString + 1));
    EXPECT_EQ(strings.topLevelItem(1)->text(4), QString::number(settings::BlocksPerString));
    EXPECT_TRUE(Find<QWidget>("pnTimeSync").isVisible());
    EXPECT_TRUE(Find<QPushButton>("btnNext").isEnabled());
    EXPECT_FALSE(Find<QLabel>("lblNotConfigured").isVisible());
    EXPECT_FALSE(Find<QLabel>("lblTooManyStrings").isVisible());
    EXPECT_EQ(Find<QLabel>("imgConfig").property("image").toString(), "pass");
    // The machine's zone is preselected.
    const std::string zone = Find<QComboBox>("cbTimeZone").currentText().toStdString();
    EXPECT_FALSE(zone.empty());
    Find<QCheckBox>("chkTimeSync").setChecked(true);
    Find<QSpinBox>("udOffset").setValue(-75);
    // The offset is in minutes and the sign stands before the hours: 75 is one hour and 15
    // minutes, so -75 reads "-1:15".
    EXPECT_EQ(Find<QLabel>("lblOffset").text(), "-1:15");
    SaveWindowShot(*Window, "system-wizard-config-r3300");

    Next();
    ASSERT_EQ(Page(), "tabSiteDetails");
    Find<QLineEdit>("edDescription").setText("Harbour battery room");
    Next();
    ASSERT_EQ(Page(), "tabFinish");
    EXPECT_EQ(Window->Title(), "Step 7 of 7");
    EXPECT_EQ(Find<QLineEdit>("edFinishName").text(), "Harbour");
    // "Finish" stays off until the system has been created; on this page "Add" is the way forward.
    EXPECT_FALSE(Find<QPushButton>("btnFinish").isEnabled());
    EXPECT_FALSE(Find<QPushButton>("btnNext").isEnabled());
    Find<QPushButton>("btnAdd").click();
    QLabel &status = Find<QLabel>("lblStatus");
    // The add runs on after the click, so the loop has to be kept going until it ends. The status
    // text goes into the failure message to show where it stopped.
    ASSERT_TRUE(Client->RunUntil([&] { return !Window->Adding(); }, std::chrono::seconds(90)))
        << status.text().toStdString();
    EXPECT_EQ(status.text(), "System successfully created");
    EXPECT_EQ(Find<QProgressBar>("pbProgress").value(), 100);
    EXPECT_TRUE(Find<QPushButton>("btnFinish").isEnabled());
    // Once the system exists there is nothing left to repeat, go back to or cancel, so "Finish" is
    // the one button still on.
    for (const char *off : {"btnAdd", "btnBack", "btnCancel", "btnNext"})
        EXPECT_FALSE(Find<QPushButton>(off).isEnabled()) << off;

    const int added = Window->NewSystemID();
    ASSERT_GT(added, 0);
    // The message may arrive later than the end of the add. The outcome of the wait is not checked
    // here because the comparison below fails on an empty list, and on a second message too.
    Client->RunUntil([&] { return !EnabledMessages.empty(); });
    EXPECT_EQ(EnabledMessages, std::vector<std::string>{std::to_string(added)});
    TCvServerModule calls = ServerCalls();
    const std::unique_ptr<TCvR3300> r3300 = calls.GetR3300(added);
    EXPECT_EQ(r3300->GetSiteName(), "Harbour");
    EXPECT_EQ(r3300->GetTimeZone(), zone);
    EXPECT_TRUE(r3300->GetTimeSync());
    EXPECT_EQ(r3300->GetTimeOffset(), -75);
    // The connection has to be stored as enabled.
    EXPECT_TRUE(calls.GetConnectionInfo(r3300->GetConnectionInfoID())->GetEnabled());
    const std::unique_ptr<TSiteInfo> site = calls.GetSiteInfoForR3300(added);
    EXPECT_EQ(site->GetDescription(), "Harbour battery room");
    // Chosen and then ignored: the type is kept all the same.
    EXPECT_EQ(site->GetBatteryTypeID(), Seed().BatteryTypes[1]);

    Find<QPushButton>("btnFinish").click();
    EXPECT_FALSE(Window->isVisible());
    EXPECT_EQ(Window->result(), QDialog::Accepted);
}

TEST_F(SiteWizard, TheManualRoutesBuildTheirConnectionsAndShowRefusalsByCode)
{
    ToNetworkPage();
    // An address already stored for another system is what the first refusal needs.
    const std::unique_ptr<TConnectionInfoSocket> north = NorthConnection();
    TestManual(true, north->GetHost(), north->GetPort());
    ASSERT_NE(Window->TestedConnection(), nullptr);
    const auto *tested = static_cast<const TConnectionInfoSocket *>(Window->TestedConnection());
    EXPECT_EQ(tested->GetMonitorType(), 1);
    EXPECT_EQ(tested->GetPort(), north->GetPort());
    // The two kinds of monitor differ in their timeouts: 3000 here and 120000 for the controller
    // further down.
    EXPECT_EQ(tested->GetTimeOut(), 3000);
    EXPECT_EQ(NetworkResult(), "Communication parameters already in use by another System");
    // A refused test clears the connection, so `tested` is not read again until it has been
    // assigned anew.
    EXPECT_EQ(Window->TestedConnection(), nullptr);
    EXPECT_EQ(Find<QLabel>("imgManual").property("image").toString(), "fail");
    EXPECT_FALSE(Find<QPushButton>("btnNext").isEnabled());

    // Nothing listening.
    TestManual(true, HarbourAddress(), 1);
    const std::string failed = NetworkResult();
    // The reason after the prefix is left open, as this test is concerned with the kind of
    // failure.
    EXPECT_TRUE(failed.starts_with("Connection failed - ")) << failed;
    EXPECT_EQ(Window->TestedConnection(), nullptr);

    // Another controller calling itself by a stored name.
    scenario::SetName(HarbourSimulator(), "North");
    TestManual(true, HarbourAddress(), settings::FoundR3300Port);
    EXPECT_EQ(NetworkResult(), "System name \"North\" already exists in Velto.");
    EXPECT_EQ(Window->TestedConnection(), nullptr);
    EXPECT_FALSE(Find<QPushButton>("btnNext").isEnabled());

    EXPECT_EQ(Find<QLabel>("imgManual").property("image").toString(), "fail");

    // A controller: the protocol gives the port.
    Find<QRadioButton>("rbController").click();
    Find<QComboBox>("cbProtocol").setCurrentText("HTTPS");
    Find<QLineEdit>("edHost").setText(QString::fromStdString(HillSimulator().Address()));
    Find<QPushButton>("btnTestManual").click();
    ASSERT_NE(Window->TestedConnection(), nullptr);
    tested = static_cast<const TConnectionInfoSocket *>(Window->TestedConnection());
    EXPECT_EQ(tested->GetMonitorType(), 2);
    // HTTPS stands for its standard port 443; no port was typed for this route.
    EXPECT_EQ(tested->GetPort(), 443);
    EXPECT_EQ(tested->GetTimeOut(), 120000);
    EXPECT_EQ(NetworkResult(), "Success");

    // Firmware the server does not support.
    scenario::SetIdentity(HillSimulator(), {.Name = "Hill", .SoftwareVersion = scenario::UnsupportedR3302Version});
    // Host and protocol are still in their fields, so the click repeats the same test. What has
    // changed is the version that the simulator reports.
    Find<QPushButton>("btnTestManual").click();
    EXPECT_EQ(NetworkResult(), "Unsupported firmware version. Please upgrade firmware");
    EXPECT_EQ(Window->TestedConnection(), nullptr);
}

TEST_F(SiteWizard, SwitchingOrReturningToTheNetworkPageResetsTheTest)
{
    ToNetworkPage();
    // After a reset no trace of the earlier test may be left: no connection, empty result boxes on
    // both routes, no image and "Next" disabled.
    const auto expectReset = [&](const char *when) {
        SCOPED_TRACE(when);
        EXPECT_EQ(Window->TestedConnection(), nullptr);
        EXPECT_EQ(Find<QLineEdit>("edAutoResult").text(), "");
        EXPECT_EQ(Find<QLineEdit>("edManualResult").text(), "");
        EXPECT_FALSE(Find<QLabel>("imgManual").isVisible());
        EXPECT_FALSE(Find<QPushButton>("btnNext").isEnabled());
    };
    TestManual(true, HarbourAddress(), settings::FoundR3300Port);
    ASSERT_EQ(NetworkResult(), "Success");
    Find<QRadioButton>("rbAutoSearch").click();
    expectReset("switching to the search");

    TestManual(true, HarbourAddress(), settings::FoundR3300Port);
    ASSERT_EQ(NetworkResult(), "Success");
    // One extra digit makes it a different address. The success belonged to the old one, so an
    // edit alone must drop the connection.
    Find<QLineEdit>("edHost").setText(QString::fromStdString(HarbourAddress()) + "0");
    EXPECT_EQ(Window->TestedConnection(), nullptr);

    Find<QLineEdit>("edHost").setText(QString::fromStdString(HarbourAddress()));
    // The manual route and the port are still set from before, so restoring the host and clicking
    // is enough.
    Find<QPushButton>("btnTestManual").click();
    ASSERT_EQ(NetworkResult(), "Success");
    Next();
    ASSERT_EQ(Page(), "tabMonitorConfig");
    // Going back from a later step resets the test as well, so a connection has to be tested again
    // before the wizard goes on.
    Find<QPushButton>("btnBack").click();
    ASSERT_EQ(Page(), "tabTCPIP");
    expectReset("coming back");
}

TEST_F(SiteWizard, TooManyDownloadEventsWarnButLetTheOperatorGoOn)
{
    // Set before the search and the test, so that the test meets the stored downloads.
    scenario::SetStoredDownloads(HillSimulator(), 12);
    ToNetworkPage();
    Find<QPushButton>("btnSearch").click();
    QTreeWidgetItem *hill = SearchRow(HillSimulator().Address());
    ASSERT_NE(hill, nullptr);
    ClickRow(hill);
    const std::string result = NetworkResult();
    EXPECT_TRUE(result.starts_with("Warning: This system contains too many download events")) << result;
    EXPECT_EQ(Find<QLabel>("imgAuto").property("image").toString(), "warning");
    EXPECT_TRUE(Find<QLabel>("lblDownloadWarning").isVisible());
    EXPECT_TRUE(Find<QPushButton>("btnNext").isEnabled());
    // A warning is not a refusal: the connection is kept and "Next" stays enabled, with the image
    // "warning" in place of "pass".
    EXPECT_NE(Window->TestedConnection(), nullptr);
}

TEST_F(SiteWizard, TheConfigurationStepRefusesAnUnconfiguredControllerAndOverSixteenStrings)
{
    ToNetworkPage();
    scenario::SetNotConfigured(HarbourSimulator());
    TestManual(true, HarbourAddress(), settings::FoundR3300Port);
    // The network test still succeeds, because the missing configuration is judged on the next
    // step.
    ASSERT_EQ(NetworkResult(), "Success");
    Next();
    EXPECT_TRUE(Find<QLabel>("lblNotConfigured").isVisible());
    EXPECT_FALSE(Find<QLabel>("lblTooManyStrings").isVisible());
    EXPECT_FALSE(Find<QPushButton>("btnNext").isEnabled());
    EXPECT_EQ(Find<QLabel>("imgConfig").property("image").toString(), "fail");

    Find<QPushButton>("btnBack").click();
    ASSERT_EQ(Page(), "tabTCPIP");
    // 17 is the smallest number above the limit of sixteen. The 4 is passed on as the number of
    // blocks.
    scenario::SetStrings(HillSimulator(), {.Name = "Hill"}, 17, 4);
    TestManual(false, HillSimulator().Address());
    ASSERT_EQ(NetworkResult(), "Success");
    Next();
    // The limit does not cut the list: all 17 strings are shown, and the label and the disabled
    // "Next" do the refusing.
    EXPECT_EQ(Find<QTreeWidget>("grdStrings").topLevelItemCount(), 17);
    EXPECT_TRUE(Find<QLabel>("lblTooManyStrings").isVisible());
    EXPECT_FALSE(Find<QLabel>("lblNotConfigured").isVisible());
    EXPECT_FALSE(Find<QPushButton>("btnNext").isEnabled());
    // The panel for time synchronisation was visible for the other kind of monitor in the add
    // test, but it is hidden for this one.
    EXPECT_FALSE(Find<QWidget>("pnTimeSync").isVisible());
    SaveWindowShot(*Window, "system-wizard-config-too-many-strings");
}

} // namespace

namespace {

// Through the configuration and details steps to the adding, from a
// network page whose test passed.
void ToAddingPage(TSiteWizard &window)
{
    // From the network or serial page the three clicks lead to the configuration, the details and
    // the adding page. If a step refuses, its disabled button ignores the click and the window
    // stays there, so check the page afterwards.
    for (int i = 0; i < 3; ++i)
        window.findChild<QPushButton *>("btnNext")->click();
}

TEST_F(SiteWizard, TheBatteryTypeLinkAsksForTheEditorAndCloses)
{
    bool asked = false;
    // A second bus beside the fixture's, since that one is registered for another message.
    TCVLocalMessage bus;
    bus.SetOnMessage([&](TCVLocalMessage &, const std::string &name, const std::string &) {
        // Once set, the flag stays set, so a later message with another name cannot clear it.
        asked = asked || name == "CLEVENT_HYPERLINK_BATTERYTYPE_SCREEN";
    });
    bus.RegisterMessage("CLEVENT_HYPERLINK_BATTERYTYPE_SCREEN");
    Next();
    // Emits the label's signal directly, which spares finding the link's position within the text.
    emit Find<QLabel>("lblBatteryTypeLink").linkActivated("battery");
    EXPECT_FALSE(Window->isVisible());
    EXPECT_TRUE(Client->RunUntil([&] { return asked; }));
    // The handler refers to the local `asked`, so the message is deregistered before the test
    // ends.
    bus.DeRegister("CLEVENT_HYPERLINK_BATTERYTYPE_SCREEN");
}

TEST_F(SiteWizard, CancelWhileAddingEndsTheAddAndKeepsTheWindowOpen)
{
    ToNetworkPage();
    TestManual(true, HarbourAddress(), settings::FoundR3300Port);
    ASSERT_EQ(NetworkResult(), "Success");
    ToAddingPage(*Window);
    ASSERT_EQ(Page(), "tabFinish");
    EXPECT_EQ(Find<QLabel>("lblStatus").text(), "Add Site");
    // A controller that stops answering keeps the add running.
    Find<QPushButton>("btnAdd").click();
    // Comes after the click: the add has begun, and without answers it cannot finish before it is
    // cancelled.
    scenario::Silence(HarbourSimulator());
    ASSERT_TRUE(Window->Adding()) << Find<QLabel>("lblStatus").text().toStdString();
    // The starting value, below the 20 of the first state in the table above.
    EXPECT_EQ(Find<QProgressBar>("pbProgress").value(), 10);
    // While an add is running, "Cancel" ends the add and not the window. The end is reported
    // later, hence the wait.
    Find<QPushButton>("btnCancel").click();
    ASSERT_TRUE(Client->RunUntil([&] { return !Window->Adding(); }, std::chrono::seconds(90)));
    EXPECT_EQ(Find<QLabel>("lblStatus").text(), "Monitor add failed. Error message \"Monitor add cancelled\"");
    EXPECT_TRUE(Window->isVisible());
    EXPECT_EQ(Find<QLabel>("imgFinish").property("image").toString(), "fail");
    EXPECT_EQ(Find<QProgressBar>("pbProgress").value(), 0);
    // After a failure the operator may try again or go back, unlike after a success, where both
    // buttons are off.
    EXPECT_TRUE(Find<QPushButton>("btnAdd").isEnabled());
    EXPECT_TRUE(Find<QPushButton>("btnBack").isEnabled());
    EXPECT_TRUE(EnabledMessages.empty());
    // Now Cancel closes it.
    Find<QPushButton>("btnCancel").click();
    EXPECT_FALSE(Window->isVisible());
}

TEST_F(SiteWizard, AnotherClientsAddRunningRefusesTheAdd)
{
    ToNetworkPage();
    TestManual(true, HarbourAddress(), settings::FoundR3300Port);
    ASSERT_EQ(NetworkResult(), "Success");
    ToAddingPage(*Window);

    // Another operator adds Harbour, which then stops answering.
    TCvServerModule other(LogInCallSide(World(), Admin()));
    // The record and the connection are completed with EndUpdate before they are moved into the
    // bundle, which is then completed in turn.
    auto bundle = TR3300AndConnection::Create();
    auto r3300 = TCvR3300::Create();
    r3300->SetSiteName("Harbour");
    r3300->SetMonitorType(1);
    r3300->EndUpdate();
    auto socket = TConnectionInfoSocket::Create();
    socket->SetHost(HarbourAddress());
    socket->SetPort(settings::FoundR3300Port);
    socket->SetMonitorType(1);
    socket->SetEnabled(true);
    socket->EndUpdate();
    bundle->SetR3300(std::move(r3300));
    bundle->SetConnectionInfo(std::move(socket));
    bundle->EndUpdate();
    ASSERT_TRUE(other.BeginAddSite(*bundle));
    // Without answers the other add stays in progress, so the wizard's attempt is sure to meet it.
    scenario::Silence(HarbourSimulator());

    Find<QPushButton>("btnAdd").click();
    // The refusal comes with the click itself; there is no add to wait for.
    EXPECT_FALSE(Window->Adding());
    EXPECT_EQ(Find<QLabel>("lblStatus").text(), "Monitor add failed. Error message \"System add already in progress\"");
    EXPECT_TRUE(Find<QPushButton>("btnAdd").isEnabled());
    EXPECT_TRUE(Find<QPushButton>("btnBack").isEnabled());

    // Ends the other client's add and waits until the server no longer reports it as processing,
    // so that it does not run on beyond this test.
    other.CancelAddSite();
    // The status call fills all three variables; the wait looks at the result alone.
    std::uint8_t result = ADD_SITE_RESULT_PROCESSING, state = 0;
    int added = 0;
    EXPECT_TRUE(Client->RunUntil(
        [&] {
            other.GetAddSiteStatus(result, state, added);
            return result != ADD_SITE_RESULT_PROCESSING;
        },
        std::chrono::seconds(90)));
}

TEST_F(SiteWizard, TheSerialRouteTestsAndStoresTheChosenSpeed)
{
    // COM7 freed for a controller of another name.
    {
        std::unique_ptr<TConnectionInfo> west = ServerCalls().GetConnectionInfo(WestLink());
        TItemUpdate bracket(*west);
        // Moves the stored system to the next port number. Otherwise the chosen port would still
        // belong to it and could not serve for a new system.
        static_cast<TConnectionInfoComPort &>(*west).SetPort(settings::WestComPort + 1);
        ServerCalls().SaveConnectionInfo(*west);
    }
    // The name has to be new as well, since a name that is already stored is refused.
    scenario::SetName(WestSimulator(), "Westfield");
    Next();
    Find<QCheckBox>("chkIgnoreBattery").setChecked(true);
    Next();
    ASSERT_EQ(Page(), "tabCommunicationType");
    // Only a server with serial ports offers the route.
    const std::string names = ServerCalls().GetSerialPortNames();
    QRadioButton &serial = Find<QRadioButton>("rbSerial");
    // Checks both kinds of machine: the button is enabled exactly when the server names at least
    // one port.
    EXPECT_EQ(serial.isEnabled(), !names.empty()) << names;
    if (serial.isEnabled())
        serial.click();
    else
        Window->Wizard().SetCurrentRoute("SerialPort");
    Next();
    ASSERT_EQ(Page(), "tabSerialPort");
    EXPECT_EQ(Window->Title(), "Step 4 of 7");
    // The server lists the ports of the machine's tty class; the pseudo-
    // terminal that [SERIAL PORTS] maps COM7 to is none of them, so the
    // operator's pick is put in the list.
    QListWidget &ports = Find<QListWidget>("lbSerialPorts");
    const QString com = QString("COM%1").arg(settings::WestComPort);
    if (ports.findItems(com, Qt::MatchExactly).isEmpty())
        ports.addItem(com);
    const QList<QListWidgetItem *> found = ports.findItems(com, Qt::MatchExactly);
    // Guards front() below and also shows that the port was not listed twice.
    ASSERT_EQ(found.size(), 1);
    QPushButton &test = Find<QPushButton>("btnTestSerial");
    // The test needs a port, so its button waits for a row to be selected.
    EXPECT_FALSE(test.isEnabled());
    QTest::mouseClick(ports.viewport(), Qt::LeftButton, {}, ports.visualItemRect(found.front()).center());
    EXPECT_TRUE(test.isEnabled());
    Find<QComboBox>("cbSpeed").setCurrentText("28800");
    test.click();
    // Unlike the network test, this one has ended when the click returns, and its text includes
    // the name that the controller gave.
    EXPECT_EQ(Find<QLineEdit>("edSerialResult").text(), "Successful connection - Westfield");
    ASSERT_NE(Window->TestedConnection(), nullptr);
    // The chosen speed is checked twice: here in the tested connection and at the end in the
    // stored one.
    EXPECT_EQ(static_cast<const TConnectionInfoComPort *>(Window->TestedConnection())->GetBaudRate(), 28800);
    EXPECT_TRUE(Find<QPushButton>("btnNext").isEnabled());

    ToAddingPage(*Window);
    ASSERT_EQ(Page(), "tabFinish");
    Find<QPushButton>("btnAdd").click();
    ASSERT_TRUE(Client->RunUntil([&] { return !Window->Adding(); }, std::chrono::seconds(90)));
    ASSERT_EQ(Find<QLabel>("lblStatus").text(), "System successfully created");
    TCvServerModule calls = ServerCalls();
    const std::unique_ptr<TCvR3300> r3300 = calls.GetR3300(Window->NewSystemID());
    const std::unique_ptr<TConnectionInfo> stored = calls.GetConnectionInfo(r3300->GetConnectionInfoID());
    // The server returns the base type. The checked cast gives null for any other kind of
    // connection, so the assertion below also proves that a serial one was stored.
    const auto *port = dynamic_cast<const TConnectionInfoComPort *>(stored.get());
    ASSERT_NE(port, nullptr);
    EXPECT_EQ(port->GetPort(), settings::WestComPort);
    EXPECT_EQ(port->GetBaudRate(), 28800);
    // Nothing in this test enters the retries or the open port; the wizard supplies both values
    // itself.
    EXPECT_EQ(port->GetRetries(), 3);
    EXPECT_TRUE(port->GetKeepOpen());
}

} // namespace
