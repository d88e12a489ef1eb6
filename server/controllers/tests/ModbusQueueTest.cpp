/*
 * Checks how requests from several threads share the one queue thread of a connection: their
 * order, their errors, and what becomes of them when the link is inactive, stuck or destroyed.
 * Most tests follow one pattern: a TBusy request occupies the queue thread, the test waits for its
 * Started flag, and what it adds then is certain to queue up. TCallers supplies the blocked
 * callers and keeps their errors, while TPostedRead stands for requests that have no caller.
 * Several checks rest on time, so the durations have to keep their distance from the limits they
 * are compared with.
 */
#include "server/controllers/tests/ModbusLinkFixture.h"

#include "testing/uTestSupport.h"

#include <atomic>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include <sys/resource.h>

using namespace server;

namespace {

using namespace std::chrono_literals;

// Runs requests on threads of their own and keeps what each raised.
class TCallers {
public:
    // A std::thread destroyed while joinable ends the process, so the threads are joined even when
    // a failed ASSERT leaves the test early.
    ~TCallers() { Join(); }

    void Run(TCvModBSequence &request)
    {
        // Adding at the end of a deque leaves references to its elements valid, so a running
        // thread can still write to its own entry; a vector could move the strings. The request is
        // held by reference too and must outlive its thread.
        FErrors.emplace_back();
        std::string &error = FErrors.back();
        FThreads.emplace_back([&request, &error] { error = ErrorOf([&] { request.Read(); }); });
    }
    void Join()
    {
        for (std::thread &thread : FThreads)
            if (thread.joinable())
                thread.join();
    }
    // Entries stand in the order of the Run calls. Read them only after Join, since the threads
    // write them without a lock.
    const std::deque<std::string> &Errors() const { return FErrors; }

private:
    std::deque<std::string> FErrors;
    std::deque<std::thread> FThreads;
};

// A request that holds the queue thread for a while without the wire.
class TBusy : public TCvModBSequence {
public:
    TBusy(TCvModBConnection &connection, std::chrono::milliseconds duration)
        : TCvModBSequence(connection, 247, "TBusy"), FDuration(duration)
    {
    }
    std::atomic<bool> Started{false};

protected:
    void DoExecute() override
    {
        // Set once the request is running, so a test that has seen it knows the queue thread is
        // taken for the whole duration.
        Started = true;
        std::this_thread::sleep_for(FDuration);
    }

private:
    std::chrono::milliseconds FDuration;
};

// The processor time of the whole process, user and system.
std::chrono::microseconds ProcessCpuTime()
{
    // RUSAGE_SELF covers all threads of the process, so a busy wait shows up whichever side of the
    // hand-over it is on.
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto time = [](const timeval &value) {
        return std::chrono::seconds(value.tv_sec) + std::chrono::microseconds(value.tv_usec);
    };
    return time(usage.ru_utime) + time(usage.ru_stime);
}

// A posted read of one holding register that tells how it ended: "ran" with
// the value or the error, or "abandoned".
class TPostedRead : public TCvModBPostedRequest {
public:
    TPostedRead(TCvModBConnection &connection, std::uint16_t address, std::string &outcome, std::atomic<int> &ended)
        : TCvModBPostedRequest(connection, 247, "TPostedRead"), FAddress(address), FOutcome(outcome), FEnded(ended)
    {
    }

    // A null error means the read succeeded, and only then is FValues[0] used, as a failed read
    // may have left the vector empty.
    void Finished(std::exception_ptr error) noexcept override
    {
        FOutcome = error ? "ran: " + ErrorOf([&] { std::rethrow_exception(error); })
                         : "ran: " + std::to_string(FValues[0]) + (FOnQueue ? " on the queue thread" : "");
        // Counted last: a test that sees the atomic counter rise can then read the outcome string
        // without a race.
        ++FEnded;
    }
    void Abandoned() noexcept override
    {
        FOutcome = "abandoned";
        ++FEnded;
    }

protected:
    void DoExecute() override
    {
        // This runs inside a request already on the queue, so the inner read is carried out at
        // once instead of being queued behind it.
        TReadHolding read(Connection(), FAddress, 1);
        read.Read();
        FValues = read.Values;
        // TestThread raises nothing on the queue thread, so "no error" shows that the request ran
        // there.
        FOnQueue = ErrorOf([&] { Connection().TestThread(); }) == "no error";
    }

private:
    std::uint16_t FAddress;
    std::vector<std::uint16_t> FValues;
    bool FOnQueue = false;
    std::string &FOutcome;
    std::atomic<int> &FEnded;
};

} // namespace

// A posted request keeps no caller waiting: it runs in its turn on the queue
// thread and reports its end, and one still queued when the connection goes
// is told so instead of running.
TEST_F(ModbusLink, APostedRequestRunsInItsTurnWithoutACaller)
{
    Connect();
    FSimulator->SetHoldingRegisters(247, 0x0100, {0x0A0B});
    // Limited to address 0x0200, so the read of 0x0100 still succeeds. Its value 0x0A0B is 10 *
    // 256 + 11, the 2571 expected below.
    FSimulator->Script({.Function = 3, .Count = -1, .ExceptionCode = 2, .Address = 0x0200});
    std::string good, bad, late;
    std::atomic<int> ended{0};
    TBusy busy(*FConnection, 300ms);
    TCallers callers;
    callers.Run(busy);
    ASSERT_TRUE(WaitFor([&] { return busy.Started.load(); }));
    const auto posting = std::chrono::steady_clock::now();
    FConnection->Post(std::make_unique<TPostedRead>(*FConnection, 0x0100, good, ended));
    FConnection->Post(std::make_unique<TPostedRead>(*FConnection, 0x0200, bad, ended));
    // The queue is held for 300 ms, so a Post that waited its turn could not be back within 100
    // ms.
    EXPECT_LT(std::chrono::steady_clock::now() - posting, 100ms) << "Post waited for the queue";
    // The running request is not counted, only the two behind it.
    EXPECT_EQ(FConnection->QueueLength(), 2);
    ASSERT_TRUE(WaitFor([&] { return ended == 2; }));
    EXPECT_EQ(good, "ran: 2571 on the queue thread");
    EXPECT_EQ(bad, "ran: ECvModBHelper: Received invalid response from Battery Monitor");

    // The failed exchange closed the link.
    FConnection->Open();
    FConnection->SetActive(true);
    TBusy busyAgain(*FConnection, 300ms);
    callers.Run(busyAgain);
    ASSERT_TRUE(WaitFor([&] { return busyAgain.Started.load(); }));
    FConnection->Post(std::make_unique<TPostedRead>(*FConnection, 0x0100, late, ended));
    // Destroys the connection while busyAgain still holds the queue thread, so the posted read
    // gets no turn. Its end is then checked without a WaitFor: it must have been told by the time
    // reset and Join are back.
    FConnection.reset();
    callers.Join();
    EXPECT_EQ(late, "abandoned");
    EXPECT_EQ(ended, 3);
}

TEST_F(ModbusLink, AlarmRequestsJumpTheQueue)
{
    Connect();
    TBusy busy(*FConnection, 300ms);
    TReadHolding first(*FConnection, 0x10, 1), second(*FConnection, 0x20, 1), third(*FConnection, 0x30, 1);
    TReadHolding alarmA(*FConnection, 0x40, 1, true), alarmB(*FConnection, 0x50, 1, true);
    TCallers callers;
    callers.Run(busy);
    ASSERT_TRUE(WaitFor([&] { return busy.Started.load(); }));
    int queued = 0;
    for (TReadHolding *request : {&first, &second, &third, &alarmA, &alarmB}) {
        callers.Run(*request);
        // Each request must be seen in the queue before the next caller starts, or the threads
        // could queue in a different order than the list. The whole loop has to finish within the
        // 300 ms of the busy request.
        ASSERT_TRUE(WaitFor([&] { return FConnection->QueueLength() == queued + 1; }));
        ++queued;
    }
    callers.Join();
    for (const std::string &error : callers.Errors())
        EXPECT_EQ(error, "no error");
    std::vector<int> order;
    // Data[1] is the low byte of the start address, which differs for each of the five reads.
    // Alarms go to the very front, so the later one overtakes the earlier: 40 is put before 10,
    // 20, 30, and then 50 before 40.
    for (const TR3300Request &frame : Received(3))
        order.push_back(frame.Data[1]);
    EXPECT_EQ(order, (std::vector<int>{0x50, 0x40, 0x10, 0x20, 0x30}));
}

TEST_F(ModbusLink, ARequestInsideARequestRunsAtOnce)
{
    Connect();
    FSimulator->SetHoldingRegisters(247, 0x0100, {0x0A0B});
    struct TOuter : TCvModBSequence {
        using TCvModBSequence::TCvModBSequence;
        std::vector<std::uint16_t> Inner;
        void DoExecute() override
        {
            TReadHolding inner(Connection(), 0x0100, 1);
            // Called on the queue thread itself. If this read were queued, it would wait for a
            // turn that cannot come until the outer request ends.
            inner.Read();
            Inner = inner.Values;
        }
    } outer(*FConnection, 247, "TOuter");
    outer.Read();
    EXPECT_EQ(outer.Inner, std::vector<std::uint16_t>{0x0A0B});
}

TEST_F(ModbusLink, AnInactiveConnectionFailsItsRequestsAfterTwoSeconds)
{
    Connect();
    // The message given here is what the failed request reports at the end of its error text.
    FConnection->SetConnectionError(10061, "Connection refused");
    FConnection->SetActive(false);
    TReadHolding read(*FConnection, 0x0100, 1);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ErrorOf([&] { read.Read(); }), "ECVConnectionError: Connection to Modb Not Active Connection refused");
    const auto waited = std::chrono::steady_clock::now() - start;
    // The lower bound shows that the request gives the link time to come back; the upper one, that
    // it does not wait much longer than that.
    EXPECT_GE(waited, 2000ms);
    EXPECT_LT(waited, 3000ms);
}

TEST_F(ModbusLink, WaitingRequestsFailWhenTheConnectionGoes)
{
    Connect();
    TBusy busy(*FConnection, 300ms);
    TReadHolding first(*FConnection, 0x10, 1), second(*FConnection, 0x20, 1);
    TCallers callers;
    callers.Run(busy);
    ASSERT_TRUE(WaitFor([&] { return busy.Started.load(); }));
    callers.Run(first);
    callers.Run(second);
    ASSERT_TRUE(WaitFor([&] { return FConnection->QueueLength() == 2; }));
    FConnection.reset();
    callers.Join();
    // The request already running is allowed to finish; the two still waiting are refused. These
    // may have queued in either order, which does not matter as both get the same error.
    EXPECT_EQ(callers.Errors()[0], "no error");
    EXPECT_EQ(callers.Errors()[1], "ECvModbSequence: Queue Shut down");
    EXPECT_EQ(callers.Errors()[2], "ECvModbSequence: Queue Shut down");
}

// A queue that takes no step for longer than an exchange can last gives up
// on the requests waiting in it, instead of keeping their callers for ever.
TEST_F(ModbusLink, ACallerDoesNotWaitForAStuckQueueForEver)
{
    Connect();
    // Must last longer than the 8500 ms limit below, so that the error can only have come while
    // the queue was still stuck. The destructor of `callers` then sits out the rest of the nine
    // seconds.
    TBusy stuck(*FConnection, 9000ms);
    TReadHolding waiting(*FConnection, 0x10, 1);
    TCallers callers;
    callers.Run(stuck);
    ASSERT_TRUE(WaitFor([&] { return stuck.Started.load(); }));
    const auto start = std::chrono::steady_clock::now();
    const std::string error = ErrorOf([&] { waiting.Read(); });
    EXPECT_TRUE(error.starts_with("ECVConnectionError: No progress on the connection")) << error;
    EXPECT_LT(std::chrono::steady_clock::now() - start, 8500ms);
    // The caller that gave up must have left the queue: `waiting` lives on this stack, and an
    // entry left behind would outlast it.
    EXPECT_EQ(FConnection->QueueLength(), 0);
}

// Fast answers teach both sides of the hand-over to look for each other's
// answer before they sleep; a caller then waiting a second for a slow
// controller, and the link lying idle after it, must still sleep rather than
// keep a processor busy.
TEST_F(ModbusLink, WaitingForASlowControllerKeepsNoProcessorBusy)
{
    // The longer time-out lets an answer delayed by one second count as slow rather than lost.
    Connect({}, 3000);
    FSimulator->SetHoldingRegisters(247, 0x0100, {7});
    TReadHolding read(*FConnection, 0x0100, 1);
    for (int i = 0; i < 20; ++i)
        read.Read();
    FSimulator->Script({.Function = 3, .DelayMs = 1000});
    struct TPhase {
        const char *Name;
        std::function<void()> Run;
    };
    const TPhase phases[] = {
        {"a caller waiting for a slow answer", [&] { read.Read(); }},
        {"an idle link", [] { std::this_thread::sleep_for(1000ms); }},
    };
    for (const TPhase &phase : phases) {
        const auto cpuBefore = ProcessCpuTime();
        const auto start = std::chrono::steady_clock::now();
        phase.Run();
        const auto wall = std::chrono::steady_clock::now() - start;
        const auto cpu = ProcessCpuTime() - cpuBefore;
        // The lower bound proves that the phase really lasted about a second. A thread spinning
        // through it would use close to 1000 ms of processor time, far above the 250 ms allowed.
        EXPECT_GE(wall, 900ms) << phase.Name;
        EXPECT_LT(cpu, 250ms) << phase.Name << ": " << cpu.count() << " us of processor time";
    }
    EXPECT_EQ(read.Values[0], 7);
}

TEST_F(ModbusLink, TransportsAreChosenByTheSettingsRecord)
{
    // A plain TConnectionInfo names neither a socket nor a serial port, so there is no transport
    // to choose, and the error gives the record's ID and class.
    auto modem = TConnectionInfo::Create();
    modem->SetConnectionInfoID(9);
    modem->EndUpdate();
    EXPECT_EQ(ErrorOf([&] { TCvModBConnection::NewModBConnection(*modem, FSettings); }),
              "Exception: ModBConnection could not be created for ConnectionInfo=9 TConnectionInfo");

    // Refused at once: the socket's error stays on the connection.
    auto socket = TConnectionInfoSocket::Create();
    // Relies on nothing listening on port 1 of the local machine, so that the open fails at once
    // and not by time-out.
    socket->SetHost("127.0.0.1");
    socket->SetPort(1);
    socket->EndUpdate();
    const std::unique_ptr<TCvModBConnection> refused = TCvModBConnection::NewModBConnection(*socket, FSettings);
    EXPECT_EQ(ErrorOf([&] { refused->Open(); }), "EModBSynapseConnection: Connection refused");
    EXPECT_EQ(refused->LastConnectionError(), 10061);
    EXPECT_FALSE(refused->LastConnectionMsg().empty());
    // The failed open counts as one error, with no request ever sent.
    EXPECT_EQ(refused->FModBusErrors, 1);
}
