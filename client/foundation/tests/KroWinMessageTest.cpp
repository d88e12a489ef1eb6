/*
 * Checks message handlers found by number, messages posted from another thread, deferred frees and
 * the reporting of client exceptions. Posting a message or a free only queues it, so the tests run
 * the Qt event loop through ProcessEventsUntil before they look at the outcome. Handler numbers,
 * the report hook, the server error handler and the dialogs are shared across the process. A test
 * that installs a hook therefore removes it again before the locals the hook refers to are gone.
 */
#include "client/foundation/uClientExceptionReport.h"
#include "client/foundation/uClientDialogs.h"
#include "client/foundation/uKroPostFree.h"
#include "client/foundation/uKroWinMessage.h"
#include "protocol/uCvProtocolErrors.h"
#include "qtplatform/tests/QtTestApplication.h"
#include "testing/uLogCapture.h"
#include "testing/uScriptedDialogs.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace protocol;

namespace {

using namespace std::chrono_literals;

// Runs the window thread's events until the condition holds; false after
// the limit.
bool ProcessEventsUntil(const std::function<bool()> &condition, std::chrono::milliseconds limit = 10s)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        // The condition is tested before the clock, so one that already holds returns true without
        // running any event, even with a limit of zero.
        if (std::chrono::steady_clock::now() > end)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Returns the text of the EKroWinMessage that act raises. Any other exception passes through and
// fails the test, and the marker for no exception matches none of the expected texts.
std::string RaisedBy(const std::function<void()> &act)
{
    try {
        act();
    } catch (const EKroWinMessage &e) {
        return e.what();
    }
    return "(nothing raised)";
}

TEST(KroWinMessage, MessageNumbersFollowTheirRules)
{
    struct TCase {
        std::int32_t Number;
        std::string Raised; // empty: accepted
    };
    // Both bounds are exclusive: 0x8000 is 32768 and 0xBFFF is 49151, and both are refused, so the
    // accepted numbers run from 32769 to 49150.
    const std::string outOfRange = "Message must be between 32768 and 49151";
    for (const TCase &c : std::vector<TCase>{{0x8001, ""},
                                             {0xBFFE, ""},
                                             {0x9000, ""},
                                             {0x8000, outOfRange},
                                             {0xBFFF, outOfRange},
                                             {1, outOfRange},
                                             {-5, outOfRange},
                                             {0xC000, outOfRange}}) {
        SCOPED_TRACE(c.Number);
        TKroWinMessage handler("Handler");
        if (c.Raised.empty()) {
            handler.SetWinMessage(c.Number);
            EXPECT_EQ(handler.WinMessage(), c.Number);
            EXPECT_EQ(FindMessageHandler(c.Number), &handler);
        } else {
            EXPECT_EQ(RaisedBy([&] { handler.SetWinMessage(c.Number); }), c.Raised);
            // A refused number leaves the handler as it was, without a number.
            EXPECT_EQ(handler.WinMessage(), 0);
        }
    }
    // The handler that held this number was destroyed at the end of its round, which also released
    // the number.
    EXPECT_EQ(FindMessageHandler(0x8001), nullptr);
}

TEST(KroWinMessage, ASecondHandlerOfANumberIsRefusedWithTheFirstsName)
{
    TKroWinMessage first("FirstHandler");
    first.SetWinMessage(0x9001);
    TKroWinMessage second("SecondHandler");
    EXPECT_EQ(RaisedBy([&] { second.SetWinMessage(0x9001); }),
              "FirstHandler Already uses Message " + std::to_string(0x9001));
    // The same number again, and 0, are no change to refuse.
    first.SetWinMessage(0x9001);
    second.SetWinMessage(0);
    EXPECT_EQ(FindMessageHandler(0x9001), &first);
    // 0 stands for no number, so a handler set to 0 cannot be found under it.
    EXPECT_EQ(FindMessageHandler(0), nullptr);

    // Numbers stored while loading are checked once loading ends.
    TKroWinMessage loading("LoadingHandler");
    loading.BeginLoading();
    loading.SetWinMessage(0x9001);
    // While loading, the setter neither raises on the clash nor shows the number; Loaded does the
    // check and raises.
    EXPECT_EQ(loading.WinMessage(), 0);
    EXPECT_EQ(RaisedBy([&] { loading.Loaded(); }), "FirstHandler Already uses Message " + std::to_string(0x9001));

    // Setting 0 gives the number up, so the handler refused above can now take it.
    first.SetWinMessage(0);
    second.SetWinMessage(0x9001);
    EXPECT_EQ(FindMessageHandler(0x9001), &second);
}

TEST(KroWinMessage, MessagesOfAWorkerReachTheirHandlersOnTheWindowThreadInPostingOrder)
{
    TKroWinMessage even("EvenHandler");
    even.SetWinMessage(0xA000);
    TKroWinMessage odd("OddHandler");
    odd.SetWinMessage(0xA001);
    std::vector<std::intptr_t> received;
    bool allOnWindowThread = true;
    // Both handlers append to one vector, so the order is checked across them and not just within
    // each. It needs no lock, as the worker only posts and the handlers run where the events are
    // processed.
    const auto onMessage = [&](TKroMessage &message) {
        allOnWindowThread = allOnWindowThread && QThread::currentThread() == qApp->thread();
        EXPECT_EQ(message.Result, 0);
        EXPECT_EQ(message.LParam, message.WParam * 2);
        received.push_back(message.WParam);
    };
    even.SetOnMessage(onMessage);
    odd.SetOnMessage(onMessage);

    constexpr int count = 500;
    std::thread worker([] {
        // Numbers alternate between the handlers: i = 3 goes to 0xA001 with WParam 3 and LParam 6.
        for (int i = 0; i < count; ++i)
            KroPostMessage(0xA000 + i % 2, i, i * 2);
        // Nobody answers this one; it is dropped.
        KroPostMessage(0xA002, -1, -2);
    });
    worker.join();
    EXPECT_TRUE(received.empty()); // nothing runs inside the posting call
    ASSERT_TRUE(ProcessEventsUntil([&] { return received.size() == count; }));
    // The unanswered message was posted last and may still be queued when the count is reached;
    // this lets it run, so a wrong delivery would show in the size.
    QCoreApplication::processEvents();
    EXPECT_TRUE(allOnWindowThread);
    ASSERT_EQ(received.size(), std::size_t{count});
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(received[i], i);
}

TEST(KroWinMessage, AHandlerThatRaisesReachesTheExceptionReport)
{
    std::vector<std::string> reported;
    SetClientExceptionReport([&](const std::exception &e) { reported.push_back(e.what()); });
    TKroWinMessage handler("RaisingHandler");
    handler.SetWinMessage(0xA100);
    handler.SetOnMessage([](TKroMessage &) { throw std::runtime_error("handler failed"); });
    KroPostMessage(0xA100, 0, 0);
    // EXPECT rather than ASSERT, because a return here would skip the reset below and leave the
    // hook with a reference to a dead local.
    EXPECT_TRUE(ProcessEventsUntil([&] { return !reported.empty(); }));
    SetClientExceptionReport({});
    EXPECT_EQ(reported, std::vector<std::string>{"handler failed"});
}

// Counts its destructions in the caller's variable, which must outlive the object.
struct TCounted {
    explicit TCounted(int &frees) : Frees(frees) {}
    ~TCounted() { ++Frees; }
    int &Frees;
};

TEST(KroPostFree, AnObjectIsFreedOnceTheWindowThreadRunsAgainAndOnlyOnce)
{
    int frees = 0;
    auto *object = new TCounted(frees);
    PostFree(object);
    // Posting the same pointer twice frees it once: with the other object the total is 2, not 3.
    PostFree(object);
    auto *other = new TCounted(frees);
    PostFree(other);
    EXPECT_EQ(frees, 0);
    ASSERT_TRUE(ProcessEventsUntil([&] { return frees == 2; }));
    // Another run of the events gives a surplus free the chance to show.
    QCoreApplication::processEvents();
    EXPECT_EQ(frees, 2);

    // An address freed and reused is a new object to wait for.
    int laterFrees = 0;
    PostFree(new TCounted(laterFrees));
    EXPECT_TRUE(ProcessEventsUntil([&] { return laterFrees == 1; }));
}

TEST(ClientExceptionReport, TheDefaultLogsTheClassAndShowsTheMessage)
{
    const auto dialogs = std::make_shared<TScriptedDialogs>();
    SetClientDialogs(dialogs);
    const TLogCapture capture;
    ReportClientException(ERPCServerException("The site is gone"));
    ReportClientException(std::runtime_error("plain failure"));
    // Done before the assertions, which may return early; the test's own pointer keeps the record
    // of what was shown.
    ClearClientDialogs();

    const auto lines = TLogCapture::Containing("The site is gone");
    ASSERT_EQ(lines.size(), 1U);
    // The class name goes to the log only; the dialog shows the bare message.
    EXPECT_NE(lines[0].Message.find("ERPCServerException: The site is gone"), std::string::npos);
    EXPECT_EQ(lines[0].Level, kltError);
    EXPECT_EQ(TLogCapture::Containing("plain failure").size(), 1U);
    ASSERT_EQ(dialogs->Shown().size(), 2U);
    EXPECT_EQ(dialogs->Shown()[0].Text, "The site is gone");
    EXPECT_EQ(dialogs->Shown()[0].Type, platform::TMsgDlgType::Error);
    EXPECT_EQ(dialogs->Shown()[1].Text, "plain failure");
}

TEST(ClientExceptionReport, TheServerErrorHandlerTakesServerErrorsWhileItsOwnerLives)
{
    std::vector<std::string> handled;
    std::vector<std::string> reported;
    SetClientExceptionReport([&](const std::exception &e) { reported.push_back(e.what()); });
    // Only the lifetime of this object matters, not its value. Registering the handler does not
    // keep it alive, or the reset below would have no effect.
    auto owner = std::make_shared<int>(0);
    SetServerErrorHandler(owner, [&](const std::exception &e) { handled.push_back(CvExceptionClassName(e) + ": " + e.what()); });

    ReportClientException(ERPCServerException("refused"));
    ReportClientException(std::runtime_error("local"));
    EXPECT_EQ(handled, std::vector<std::string>{"ERPCServerException: refused"});
    EXPECT_EQ(reported, std::vector<std::string>{"local"});

    // With its owner gone the handler is not called.
    owner.reset();
    // Without a live handler a server error is not lost: it falls back to the general report, as
    // it does after the handler is cleared.
    ReportClientException(ERPCServerException("after owner"));
    ClearServerErrorHandler();
    ReportClientException(ERPCServerException("after clear"));
    SetClientExceptionReport({});
    EXPECT_EQ(handled.size(), 1U);
    EXPECT_EQ(reported, (std::vector<std::string>{"local", "after owner", "after clear"}));
}

} // namespace
