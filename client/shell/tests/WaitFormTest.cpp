#include "client/shell/tests/StatusOverviewWorld.h"

#include "client/shell/uWaitForm.h"
#include "qtplatform/tests/WindowShot.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <set>

// The wait form against the simulator systems: progress per string, the
// empty system, Cancel during a slow fetch and a failing call.
namespace {

using namespace std::chrono_literals;
using namespace overview;

using WaitForm = StatusOverviewWorld;

// The server reads the controller again once its real-time readings are a
// second old; a test that holds the controller's replies waits that long.
void LetServerCacheAge()
{
    std::this_thread::sleep_for(1100ms);
}

} // namespace

// Four strings: the bar moves to 1, 2, 3 and 4 of 4, and the dialog closes
// by itself with the readings of every string.
TEST_F(WaitForm, FourStringsReachFourOfFourAndCloseWithTheReadings)
{
    TFormWait wait;
    EXPECT_EQ(wait.lblMessage->text(), "Wait. Generating Data...");
    EXPECT_EQ(wait.Title(), "Please Wait");
    std::vector<std::pair<int, int>> steps;
    QObject::connect(wait.FProgressBar, &QProgressBar::valueChanged, [&](int value) {
        if (value > 0)
            steps.emplace_back(value, wait.FProgressBar->maximum());
        if (value == 2)
            SaveShot(wait.grab(), "status-overview-wait");
    });
    wait.GetMBStat(West());
    EXPECT_EQ(steps, (std::vector<std::pair<int, int>>{{1, 4}, {2, 4}, {3, 4}, {4, 4}}));
    EXPECT_EQ(wait.result(), QDialog::Accepted);
    EXPECT_FALSE(wait.HasCancelled());
    EXPECT_FALSE(wait.HasFailed());
    std::set<int> strings;
    for (const TDataPointWithLimit *reading : wait.Data().Records())
        strings.insert(reading->GetStringNumber());
    EXPECT_EQ(strings, (std::set<int>{1, 2, 3, 4}));
    EXPECT_TRUE(Dialogs->Messages().empty());
}

// A system without strings closes at once with an empty list.
TEST_F(WaitForm, ASystemWithoutStringsClosesAtOnceWithNothing)
{
    TFormWait wait;
    const auto start = std::chrono::steady_clock::now();
    wait.GetMBStat(Bare());
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    EXPECT_EQ(wait.result(), QDialog::Accepted);
    EXPECT_EQ(wait.Data().Count(), 0);
    EXPECT_FALSE(wait.HasCancelled());
}

// Cancel while the controller is slow: the dialog closes only once the
// fetch under way has ended, and keeps nothing.
TEST_F(WaitForm, CancelDuringASlowFetchClosesAfterItAndKeepsNothing)
{
    LetServerCacheAge();
    World().R3300Simulator().Script({.Slave = WestSlave, .Count = -1, .DelayMs = 700});
    TFormWait wait;
    std::chrono::steady_clock::time_point cancelled;
    OnNextModal([&](QWidget &modal) {
        QTimer::singleShot(200, &modal, [&] {
            cancelled = std::chrono::steady_clock::now();
            wait.btnCancel->click();
        });
    });
    wait.GetMBStat(West());
    const auto closed = std::chrono::steady_clock::now();
    World().R3300Simulator().ClearScripts();
    EXPECT_TRUE(wait.HasCancelled());
    EXPECT_EQ(wait.result(), QDialog::Rejected);
    EXPECT_EQ(wait.Data().Count(), 0);
    EXPECT_GE(closed - cancelled, 300ms) << "the fetch under way ran to its end";
    EXPECT_TRUE(Dialogs->Messages().empty());
}

// A call that fails closes the dialog as failed and shows the error; the
// caller has nothing to save.
TEST_F(WaitForm, AFailingCallClosesTheDialogAsFailedWithTheError)
{
    LetServerCacheAge();
    World().R3300Simulator().Script({.Slave = stringdetail::Slave, .Count = -1, .ExceptionCode = 2});
    TFormWait wait;
    // A dialog left waiting for the operator is cancelled, and fails below.
    QTimer::singleShot(10000, &wait, [&] { wait.reject(); });
    const auto start = std::chrono::steady_clock::now();
    wait.GetMBStat(Seed().LeadAcid);
    World().R3300Simulator().ClearScripts();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 15s);
    EXPECT_TRUE(wait.HasFailed());
    EXPECT_FALSE(wait.HasCancelled());
    EXPECT_EQ(wait.result(), QDialog::Rejected);
    EXPECT_EQ(wait.Data().Count(), 0);
    ASSERT_EQ(Dialogs->Messages().size(), 1u);
    EXPECT_EQ(Dialogs->Messages()[0], wait.Error());
    EXPECT_NE(wait.Error().find("\r\n"), std::string::npos) << wait.Error();
}
