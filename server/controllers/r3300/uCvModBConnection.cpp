#include "server/controllers/r3300/uCvModBConnection.h"

#include "KroShare/uCvVeltoLog.h"
#include "KroShare/uKroClock.h"
#include "KroShare/uKroLog.h"
#include "model/sites/uConnectionInfo.h"
#include "platform/uDebugger.h"
#include "platform/uOSThread.h"
#include "server/controllers/uCvServerDeviceCapability.h"

#include <algorithm>
#include <bit>
#include <thread>

namespace server {

namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

struct TTransportEntry {
    TItemClass CommTypeClass;
    TCvModBConnection::TFactory Create;
};

std::mutex RegistryLock;
std::vector<TTransportEntry> Registry;

std::atomic<int> ConnectionNumber{0};

long long MillisecondsSince(steady_clock::time_point start)
{
    return std::chrono::duration_cast<milliseconds>(steady_clock::now() - start).count();
}

// The hand-over between a caller and the queue thread. Waking a sleeping
// thread costs about as much as a loopback round trip, and a request takes
// two of them; so each side first looks for the other's answer for a short
// while before it sleeps, but only while its last wait was no longer than
// that: a slow controller costs no spinning, a fast one no wake-ups. The
// caller looks for as long as a fast controller takes to answer; the queue
// thread only for the time a caller takes to come back with its next
// request, so that an idle link soon gives its processor up.
constexpr auto CallerSpin = std::chrono::microseconds(250);
constexpr auto QueueSpin = std::chrono::microseconds(50);

// Looks until `ready` comes true or `limit` passes, keeping the processor:
// a yield hands it to any other runnable thread for a whole time slice, and
// a pause loop makes a virtual machine's host take it away. The clock is
// read only every so many looks, which cost a few nanoseconds each, so the
// spin goes to looking rather than to reading the clock.
template <typename TReady>
void SpinUntil(TReady ready, std::chrono::nanoseconds limit)
{
    constexpr int LooksPerClockRead = 64;
    const auto until = steady_clock::now() + limit;
    for (;;) {
        for (int look = 0; look < LooksPerClockRead; ++look)
            if (ready())
                return;
        if (steady_clock::now() >= until)
            return;
    }
}

// Runs at the end of a scope, also when an exception leaves it.
template <typename TCall>
class TFinally {
public:
    explicit TFinally(TCall call) : FCall(std::move(call)) {}
    ~TFinally() { FCall(); }
    TFinally(const TFinally &) = delete;
    TFinally &operator=(const TFinally &) = delete;

private:
    TCall FCall;
};

// Learns a slave's capability on the queue thread for a caller on another
// thread.
class TCapabilityRequest : public TCvModBSequence {
public:
    TCapabilityRequest(TCvModBConnection &connection, std::uint8_t slaveAddress)
        : TCvModBSequence(connection, slaveAddress, "TServerDeviceCapability")
    {
    }

    const TDeviceCapability *Result = nullptr;

protected:
    void DoExecute() override { Result = &Connection().Capability(ModbusAddress()); }
};

} // namespace

// ---- requests ----

TCvModBSequence::TCvModBSequence(TCvModBConnection &connection, std::uint8_t modbusAddress, std::string className)
    : FConnection(connection), FModbusAddress(modbusAddress)
{
    FSubFrame.SetDescription(std::move(className));
}

TCvModBSequence::~TCvModBSequence() = default;

void TCvModBSequence::Read()
{
    FReadOrWrite = mbRead;
    Execute();
}

void TCvModBSequence::Write()
{
    FReadOrWrite = mbWrite;
    Execute();
}

void TCvModBSequence::Execute()
{
    TModBConnectionProcessQueue *queue = nullptr;
    {
        std::lock_guard guard(FConnection.FCallersLock);
        ++FConnection.FCallers;
        queue = FConnection.FQueue.get();
    }
    // Declared first, so it runs last: after it the connection may be gone.
    TFinally leave([this] {
        std::lock_guard guard(FConnection.FCallersLock);
        if (--FConnection.FCallers == 0)
            FConnection.FCallersGone.notify_all();
    });
    FConnection.Acquire(ClassName());
    TFinally release([this] { FConnection.Release(); });
    FSubFrame.Clear();
    try {
        if (!queue)
            throw ECvModbSequence("Queue Shut down");
        if (queue->IsQueueThread())
            DoExecute();
        else
            QueueExecute(*queue);
    } catch (const ECvModbusException &) {
        throw;
    } catch (const ECvModbSequence &) {
        throw;
    } catch (const std::exception &e) {
        Log(FConnection.R3300ID(), ClassName() + ": " + e.what(), ltException);
        throw;
    }
}

void TCvModBSequence::QueueExecute(TModBConnectionProcessQueue &queue)
{
    queue.Run(*this);
}

// ---- the queue thread ----

TModBConnectionProcessQueue::TModBConnectionProcessQueue(TCvModBConnection &connection)
    : FModB(connection), FThread("ModBQueue", [this](TKroThread &thread) { Execute(thread); })
{
    FThread.Start();
}

TModBConnectionProcessQueue::~TModBConnectionProcessQueue()
{
    Stop();
}

void TModBConnectionProcessQueue::Stop()
{
    {
        std::lock_guard guard(FLock);
        FStopped = true;
        NoteWork();
    }
    FWake.notify_all();
    FThread.Stop();
    std::vector<std::unique_ptr<TCvModBPostedRequest>> posted;
    std::unique_lock lock(FLock);
    for (TCvModBSequence *request : FList) {
        if (request->FPosted) {
            posted.emplace_back(static_cast<TCvModBPostedRequest *>(request));
            continue;
        }
        request->FQueueException = std::make_exception_ptr(ECvModbSequence("Queue Shut down"));
        request->FState = TCvModBSequence::TState::Done;
    }
    FList.clear();
    NoteWork();
    FDone.notify_all();
    lock.unlock();
    for (const auto &request : posted)
        request->Abandoned();
    lock.lock();
    FCallersGone.wait(lock, [&] { return FCallers == 0; });
}

void TModBConnectionProcessQueue::NoteWork()
{
    FWorkWaiting.store(FStopped || !FList.empty(), std::memory_order_release);
}

int TModBConnectionProcessQueue::QueueLength()
{
    std::lock_guard guard(FLock);
    return static_cast<int>(FList.size());
}

// The caller waits as long as the queue makes progress; a queue that takes no
// step within its stall limit (a frame exchange's worst case and a margin) is
// given up on: a request still waiting leaves the queue, a running one has
// its exchange cut short.
void TModBConnectionProcessQueue::Run(TCvModBSequence &request)
{
    using TState = TCvModBSequence::TState;
    std::unique_lock lock(FLock);
    if (FStopped)
        throw ECvModbSequence("Queue Shut down");
    ++FCallers;
    TFinally leave([&] {
        if (--FCallers == 0)
            FCallersGone.notify_all();
    });
    request.FQueueException = nullptr;
    Enqueue(request);
    const auto queuedAt = steady_clock::now();
    // Woken outside the lock, the queue thread does not block on it at once.
    lock.unlock();
    FWake.notify_one();
    if (FCallerSpins.load(std::memory_order_relaxed))
        SpinUntil([&] { return request.FState.load(std::memory_order_acquire) == TState::Done; }, CallerSpin);
    lock.lock();
    const milliseconds limit = FModB.StallLimit();
    while (request.FState != TState::Done) {
        const auto deadline = std::max(queuedAt, FModB.LastProgress()) + limit;
        if (FDone.wait_until(lock, deadline) == std::cv_status::no_timeout ||
            request.FState == TState::Done || steady_clock::now() < std::max(queuedAt, FModB.LastProgress()) + limit)
            continue;
        if (request.FState == TState::Queued) {
            FList.erase(std::find(FList.begin(), FList.end(), &request));
            NoteWork();
            request.FState = TState::Idle;
            throw ECVConnectionError("No progress on the connection to the Battery Monitor within " +
                                     std::to_string(limit.count()) + " ms");
        }
        lock.unlock();
        FModB.AbortExchange();
        lock.lock();
        FDone.wait(lock, [&] { return request.FState == TState::Done; });
    }
    FCallerSpins.store(steady_clock::now() - queuedAt <= CallerSpin, std::memory_order_relaxed);
    request.FState = TState::Idle;
    if (const std::exception_ptr error = std::exchange(request.FQueueException, nullptr))
        std::rethrow_exception(error);
}

std::unique_ptr<TCvModBPostedRequest> TModBConnectionProcessQueue::Post(std::unique_ptr<TCvModBPostedRequest> request)
{
    {
        std::lock_guard guard(FLock);
        if (FStopped)
            return request;
        Enqueue(*request.release());
    }
    FWake.notify_one();
    return nullptr;
}

void TModBConnectionProcessQueue::Enqueue(TCvModBSequence &request)
{
    request.FState = TCvModBSequence::TState::Queued;
    if (request.InsertTopOfQueue())
        FList.push_front(&request);
    else
        FList.push_back(&request);
    NoteWork();
}

void TModBConnectionProcessQueue::Execute(TKroThread &)
{
    for (;;) {
        try {
            TCvModBSequence *request = nullptr;
            {
                const auto idleFrom = steady_clock::now();
                if (FQueueSpins)
                    SpinUntil([&] { return FWorkWaiting.load(std::memory_order_acquire); }, QueueSpin);
                std::unique_lock lock(FLock);
                FWake.wait(lock, [&] { return FStopped || !FList.empty(); });
                FQueueSpins = steady_clock::now() - idleFrom <= QueueSpin;
                if (FStopped)
                    return;
                request = FList.front();
                FList.pop_front();
                NoteWork();
                request->FState = TCvModBSequence::TState::Executing;
            }
            ExecuteRequest(*request);
        } catch (const std::exception &e) {
            KroLogExcept(e, "ModB QueueEventThread");
        }
    }
}

std::exception_ptr TModBConnectionProcessQueue::RunRequest(TCvModBSequence &request)
{
    FModB.FThreadID = platform::CurrentThreadId();
    FModB.NoteProgress();
    const auto start = steady_clock::now();
    std::exception_ptr error;
    try {
        if (!FModB.WaitForActive(2000))
            throw ECVConnectionError("Connection to Modb Not Active " + FModB.LastConnectionMsg());
        request.DoExecute();
        if (FModB.FSettings.ModbusLogging)
            KroLog("===[Call][" + std::to_string(MillisecondsSince(start)) + "ms] for:" + request.ClassName(),
                   kltDebug);
    } catch (...) {
        error = std::current_exception();
    }
    FModB.FThreadID = 0;
    FModB.NoteProgress();
    return error;
}

void TModBConnectionProcessQueue::ExecuteRequest(TCvModBSequence &request)
{
    if (request.FPosted) {
        const std::unique_ptr<TCvModBPostedRequest> posted(static_cast<TCvModBPostedRequest *>(&request));
        posted->SubFrame().Clear();
        posted->Finished(RunRequest(*posted));
        return;
    }
    const std::exception_ptr error = RunRequest(request);
    {
        std::lock_guard guard(FLock);
        request.FQueueException = error;
        request.FState = TCvModBSequence::TState::Done;
    }
    // Outside the lock, so that the caller does not wake into it; the request
    // may be gone by now, the queue's own condition is not.
    FDone.notify_all();
}

// ---- the connection ----

TCvModBConnection::TCvModBConnection(TModBLinkSettings settings)
    : FSettings(std::move(settings)),
      FCsSubFrame("ModBConnection[" + std::to_string(++ConnectionNumber) + "]"),
      FQueue(std::make_unique<TModBConnectionProcessQueue>(*this))
{
}

TCvModBConnection::~TCvModBConnection()
{
    if (FQueue)
        FQueue->Stop();
    if (FRefCount > 0)
        KroLog("ModBConnection RefCount invalid", kltException);
}

void TCvModBConnection::Shutdown()
{
    if (!FQueue)
        return;
    FQueue->Stop();
    try {
        Close();
    } catch (const std::exception &e) {
        KroLogExcept(e, "TCvModBConnection.Shutdown");
    }
    // A stopped queue turns every caller away at once, so this wait is short.
    std::unique_lock lock(FCallersLock);
    FCallersGone.wait(lock, [&] { return FCallers == 0; });
    FQueue.reset();
}

void TCvModBConnection::Register(TItemClass commTypeClass, TFactory factory)
{
    std::lock_guard guard(RegistryLock);
    Registry.push_back({commTypeClass, std::move(factory)});
}

void TCvModBConnection::UnRegister(TItemClass commTypeClass)
{
    std::lock_guard guard(RegistryLock);
    std::erase_if(Registry, [&](const TTransportEntry &entry) { return entry.CommTypeClass == commTypeClass; });
}

std::unique_ptr<TCvModBConnection> TCvModBConnection::NewModBConnection(const TConnectionInfo &info,
                                                                        const TModBLinkSettings &settings)
{
    TFactory create;
    {
        std::lock_guard guard(RegistryLock);
        for (const TTransportEntry &entry : Registry)
            if (info.ItemClass()->InheritsFrom(entry.CommTypeClass)) {
                create = entry.Create;
                break;
            }
    }
    if (!create) {
        const std::string text = "ModBConnection could not be created for ConnectionInfo=" +
                                 std::to_string(info.GetConnectionInfoID()) + " " + info.ClassName();
        KroLog(text, kltException);
        throw Exception(text);
    }
    std::unique_ptr<TCvModBConnection> connection = create(settings);
    connection->SetConnectionInfoID(info.GetConnectionInfoID());
    connection->AssignParams(info);
    return connection;
}

void TCvModBConnection::Acquire(std::string_view)
{
    // The queue serialises the requests; whether the connection is active is
    // the queue thread's check.
}

void TCvModBConnection::Release() {}

void TCvModBConnection::Open()
{
    FCsSubFrame.Acquire("TCvModBConnection.Open");
    FOpening = true;
    TFinally release([this] {
        FOpening = false;
        FLastOpenCall = Now().Value;
        FCsSubFrame.Release();
    });
    DoOpen();
}

void TCvModBConnection::Close()
{
    FCsSubFrame.Acquire("TCvModBConnection.Close");
    TFinally release([this] {
        FActive = false;
        FCsSubFrame.Release();
    });
    DoClose();
}

void TCvModBConnection::Post(std::unique_ptr<TCvModBPostedRequest> request)
{
    {
        std::lock_guard guard(FCallersLock);
        if (FQueue)
            request = FQueue->Post(std::move(request));
    }
    if (request)
        request->Abandoned();
}

bool TCvModBConnection::WaitForActive(int milliseconds)
{
    const auto start = steady_clock::now();
    while (!FActive && MillisecondsSince(start) <= milliseconds)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return FActive;
}

void TCvModBConnection::TestThread() const
{
    const int current = platform::CurrentThreadId();
    if (current == FThreadID)
        return;
    const std::string text = "ModB Invalid ThreadAccess.CorrectThread:" + std::to_string(FThreadID.load()) +
                             " CurrentThread:" + std::to_string(current) + " R3300:" + std::to_string(FR3300ID.load()) +
                             " ";
    KroLog(text, kltException);
    throw Exception(text);
}

void TCvModBConnection::SetConnectionError(int code, const std::string &text)
{
    std::lock_guard guard(FErrorLock);
    FLastConnectionError = code;
    FLastConnectionMsg = text;
}

const TDeviceCapability &TCvModBConnection::Capability(std::uint8_t slaveAddress)
{
    {
        std::lock_guard guard(FCapabilityLock);
        if (const TDeviceCapability *known = FCapabilities.GetByID(slaveAddress))
            return *known;
    }
    // Capabilities are learnt on the queue thread only, one request at a
    // time, so no slave's versions are read twice. There the read runs at
    // once inside the request that asked; the lock is not held over it, so
    // a caller looking up a known slave never waits for the wire.
    if (!FQueue || !FQueue->IsQueueThread()) {
        TCapabilityRequest request(*this, slaveAddress);
        request.Read();
        return *request.Result;
    }
    auto capability = std::make_unique<TServerDeviceCapability>(*this, slaveAddress);
    std::lock_guard guard(FCapabilityLock);
    return FCapabilities.Add(std::move(capability));
}

int TCvModBConnection::LastConnectionError() const
{
    std::lock_guard guard(FErrorLock);
    return FLastConnectionError;
}

std::string TCvModBConnection::LastConnectionMsg() const
{
    std::lock_guard guard(FErrorLock);
    return FLastConnectionMsg;
}

TDateTime TCvModBConnection::LastOpenCall() const
{
    return TDateTime(FLastOpenCall.load());
}

TDateTime TCvModBConnection::ModBusLastConnSuccess() const
{
    return TDateTime(FModBusLastConnSuccess.load());
}

void TCvModBConnection::SetLastConnSuccess(TDateTime when)
{
    FModBusLastConnSuccess = when.Value;
}

void TCvModBConnection::Read(TCvModBSubFrame &)
{
    TestThread();
    ++FModBusReads;
}

std::chrono::milliseconds TCvModBConnection::StallLimit() const
{
    return std::chrono::milliseconds(2000) + ReadTimeout() + std::chrono::milliseconds(250 + 200 + 2000);
}

std::chrono::steady_clock::time_point TCvModBConnection::LastProgress() const
{
    return steady_clock::time_point(steady_clock::duration(FLastProgress.load()));
}

bool TCvModBConnection::SocketLogging() const
{
    return FSettings.LogSocket && FSettings.LogSocket->load(std::memory_order_relaxed);
}

void TCvModBConnection::LogSocket(int attempt, const std::string &text) const
{
    if (SocketLogging())
        KroLog("[Socket][Monitor:" + std::to_string(FR3300ID.load()) + "][Attempt:" + std::to_string(attempt) +
                   "]=" + text,
               kltDebug);
}

bool TCvModBConnection::ProcessSubFrame(TCvModBSubFrame &frame, bool expectReply)
{
    const std::string text = frame.GetText();
    const std::string &description = frame.Description();
    const auto start = steady_clock::now();
    TestThread();
    bool success = false;
    int attempt = 0;
    FCsSubFrame.Acquire("ProcessSubFrame. R3300ID:" + std::to_string(FR3300ID.load()));
    TFinally finish([&] {
        if (!success) {
            try {
                Close();
                LogSocket(attempt, "<-Close Socket");
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
            } catch (...) {
            }
        }
        FCsSubFrame.Release();
        if (platform::DebuggerAttached())
            platform::DebuggerOutput(std::to_string(MillisecondsSince(start)) + " PROCESSSUBFRAME");
    });
    const int attempts = FSettings.Retries;
    do {
        ++attempt;
        NoteProgress();
        if (attempt > 1)
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
        try {
            ClearBuffer();
            // The lines of every exchange are built only when wanted.
            if (SocketLogging())
                LogSocket(attempt, "->Write(" + description + ")(" + text + ")");
            const auto written = steady_clock::now();
            // A failed read may have overwritten the frame.
            frame.SetText(text);
            Write(frame);
            if (!expectReply) {
                success = frame.ByteCount() > 0;
                continue;
            }
            try {
                Read(frame);
                success = true;
                if (SocketLogging())
                    LogSocket(attempt, "<-Read(" + description + ")(" + frame.GetText() +
                                           ")(duration:" + std::to_string(MillisecondsSince(written)) + ")");
            } catch (const ECVConnectionError &e) {
                LogSocket(attempt, std::string("<--") + e.ClassName() + " " + e.Message() + " reraise");
                throw;
            } catch (const ECvInvalidModbusPacket &e) {
                LogSocket(attempt, std::string("<--") + e.ClassName() + " " + e.Message() + " break");
            } catch (const ECvModbusUnexpectedFrame &e) {
                LogSocket(attempt, std::string("<--") + e.ClassName() + " " + e.Message() + " break");
            } catch (const ECvModbSubFrame &e) {
                // An exception reply, a malformed frame or a wrong LRC.
                LogSocket(attempt, std::string("<--") + e.ClassName() + " " + e.Message() + " break");
            } catch (const std::exception &e) {
                LogSocket(attempt, "<--" + ExceptionClassName(e) + " " + e.what() + " reraise");
                throw;
            }
        } catch (const ECVConnectionError &e) {
            LogSocket(attempt, std::string("<-Reraise error:") + e.ClassName() + " " + e.Message());
            throw;
        } catch (const ECVReadTimeout &e) {
            ++FModBusTimeOuts;
            LogSocket(attempt, std::string("<-ECvreadTimeout:") + e.ClassName() + " " + e.Message());
        } catch (const ECvModbSubFrame &e) {
            LogSocket(attempt, std::string("<-ECvModbSubFrame:") + e.ClassName() + " " + e.Message());
        } catch (...) {
            LogSocket(attempt, "<-Reraise");
            throw;
        }
    } while (!success && attempt < attempts);
    return success;
}

// ---- frame patterns ----

void TCvModBHelper::ReadRegs(TCvModBSubFrame &frame, TCvModBConnection *connection, std::span<std::uint16_t> values,
                             std::uint16_t startRegister, std::uint8_t slaveAddress, std::uint8_t function)
{
    std::size_t remaining = values.size();
    std::size_t current = startRegister;
    while (remaining > 0) {
        const std::size_t chunk = std::min<std::size_t>(remaining, 100);
        remaining -= chunk;
        frame.Clear();
        const std::uint16_t request[] = {static_cast<std::uint16_t>(current), static_cast<std::uint16_t>(chunk)};
        frame.Add(slaveAddress, function, request);
        if (!connection)
            throw ECvModBHelper("Connection not assigned");
        if (!connection->ProcessSubFrame(frame, true))
            throw ECvModBHelper("Received invalid response from Battery Monitor");
        frame.ReadDataByte();
        for (std::size_t i = 0; i < chunk; ++i)
            values[current - startRegister + i] = frame.ReadDataWord();
        current += chunk;
    }
}

void TCvModBHelper::ReadHoldingRegs(TCvModBSubFrame &frame, TCvModBConnection *connection,
                                    std::span<std::uint16_t> values, std::uint16_t startRegister,
                                    std::uint8_t slaveAddress)
{
    ReadRegs(frame, connection, values, startRegister, slaveAddress, ModbusFunction::ReadHoldingRegisters);
}

void TCvModBHelper::ReadInputRegs(TCvModBSubFrame &frame, TCvModBConnection *connection,
                                  std::span<std::uint16_t> values, std::uint16_t startRegister,
                                  std::uint8_t slaveAddress)
{
    ReadRegs(frame, connection, values, startRegister, slaveAddress, ModbusFunction::ReadInputRegisters);
}

std::uint16_t TCvModBHelper::ReadHoldingReg(TCvModBSubFrame &frame, TCvModBConnection *connection,
                                            std::uint16_t registerAddress, std::uint8_t slaveAddress)
{
    std::uint16_t value = 0;
    ReadHoldingRegs(frame, connection, std::span(&value, 1), registerAddress, slaveAddress);
    return value;
}

std::uint16_t TCvModBHelper::ReadInputReg(TCvModBSubFrame &frame, TCvModBConnection *connection,
                                          std::uint16_t registerAddress, std::uint8_t slaveAddress)
{
    std::uint16_t value = 0;
    ReadInputRegs(frame, connection, std::span(&value, 1), registerAddress, slaveAddress);
    return value;
}

bool TCvModBHelper::PresetRegs(TCvModBSubFrame &frame, TCvModBConnection *connection,
                               std::span<const std::uint16_t> values, std::uint16_t startRegister,
                               std::uint8_t slaveAddress)
{
    frame.Clear();
    frame.Add(slaveAddress, ModbusFunction::PresetRegisters, {});
    frame.AddDataWord(startRegister);
    frame.AddDataWord(static_cast<std::uint16_t>(values.size()));
    frame.AddDataByte(static_cast<std::uint8_t>(2 * values.size()));
    for (std::uint16_t value : values)
        frame.AddDataWord(value);
    if (!connection)
        throw ECvModBHelper("Connection not assigned");
    if (!connection->ProcessSubFrame(frame, true))
        throw ECvModBHelper("Received invalid response from Battery Monitor");
    return true;
}

void TCvModBHelper::ReadCustomMsg(TCvModBSubFrame &frame, TCvModBConnection *connection, int expectedSize,
                                  std::vector<std::uint8_t> &output, std::span<std::uint16_t> words,
                                  std::uint8_t slaveAddress)
{
    for (std::uint16_t &word : words)
        word = static_cast<std::uint16_t>(word << 8 | word >> 8);
    frame.Clear();
    frame.Add(slaveAddress, ModbusFunction::CustomRead, words);
    if (!connection)
        throw ECvModBHelper("Connection not assigned");
    if (!connection->ProcessSubFrame(frame, true))
        throw ECvModBHelper("Received invalid response from Battery Monitor");
    if (frame.ByteCount() != expectedSize)
        throw ECvModBHelper("Read custom message error. Data size read " + std::to_string(frame.ByteCount()) +
                           " does not match expected size " + std::to_string(expectedSize) + ".");
    output = frame.Data();
}

double TCvModBHelper::TwoWordsToFloat(std::uint16_t high, std::uint16_t low)
{
    return std::bit_cast<float>(static_cast<std::uint32_t>(high) << 16 | low);
}

} // namespace server
