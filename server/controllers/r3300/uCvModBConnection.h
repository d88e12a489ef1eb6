#pragma once

#include "KroShare/uItem.h"
#include "KroShare/uKrCriticalSection.h"
#include "KroShare/uKroDateTime.h"
#include "KroShare/uKroExceptions.h"
#include "KroShare/uKroThread.h"
#include "server/controllers/r3300/uCvModBSubFrame.h"
#include "server/controllers/r3300/uR3300Addresses.h"
#include "server/controllers/uCvDeviceCapabilities.h"
#include "server/settings/uServerNamespace.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace model {
class TConnectionInfo;
} // namespace model

namespace server {

// What a connection takes of the server's settings, given to it when it is
// created.
struct TModBLinkSettings {
    // Attempts of one frame exchange; fewer than one still makes one.
    int Retries = 2;
    // The value of the TCP no-delay option.
    bool Nagle = false;
    // Ports from EncryptionStartPort on speak TLS when encryption is enabled.
    bool EncryptionEnabled = false;
    int EncryptionStartPort = 10443;
    // Whether controllers' TLS certificates are checked, and against which CA
    // certificates (empty: the system's trusted store).
    bool ValidateCertificates = false;
    std::string CAFile;
    // Logs each request's duration.
    bool ModbusLogging = false;
    // Logs each frame exchange. Clients switch it while the server runs, so
    // the link reads the switch itself; it must outlive the connection. None:
    // off.
    const std::atomic<bool> *LogSocket = nullptr;
};

// Failures of a connection. A read time-out, an empty read and an
// unexpected frame are retried; a connection error is not.
KRO_DECLARE_EXCEPTION(ECVReadTimeout, Exception);
KRO_DECLARE_EXCEPTION(ECvInvalidModbusPacket, Exception);
KRO_DECLARE_EXCEPTION(ECVConnectionError, Exception);
KRO_DECLARE_EXCEPTION(ECvModbusUnexpectedFrame, Exception);
KRO_DECLARE_EXCEPTION(ECvModBHelper, Exception);
// Base of the requests' own failures.
KRO_DECLARE_EXCEPTION(ECvModbSequence, Exception);

class TCvModBConnection;
class TCvModBPostedRequest;
class TModBConnectionProcessQueue;

// One request to a controller: a subclass builds and exchanges its frames in
// DoExecute and keeps what the reply says. A caller's Read or Write hands
// the request to the connection's queue thread and waits; a request started
// from inside another request runs at once on the queue thread.
//
// Threads: one caller at a time uses a request. While it waits in Read or
// Write the queue thread has the request; the hand-over under the queue's
// lock orders what each of them does with it.
class TCvModBSequence {
public:
    // `className` names the request in log lines and errors. The request
    // keeps a reference to `connection`, which must outlive it.
    TCvModBSequence(TCvModBConnection &connection, std::uint8_t modbusAddress, std::string className);
    virtual ~TCvModBSequence();
    TCvModBSequence(const TCvModBSequence &) = delete;
    TCvModBSequence &operator=(const TCvModBSequence &) = delete;

    void Read();
    void Write();

    TCvModBConnection &Connection() const { return FConnection; }
    TCvModBSubFrame &SubFrame() { return FSubFrame; }
    TReadOrWrite ReadOrWrite() const { return FReadOrWrite; }
    void SetReadOrWrite(TReadOrWrite readOrWrite) { FReadOrWrite = readOrWrite; }
    std::uint8_t ModbusAddress() const { return FModbusAddress; }
    void SetModbusAddress(std::uint8_t address) { FModbusAddress = address; }
    const std::string &ClassName() const { return FSubFrame.Description(); }

    // Alarm requests go to the front of the queue.
    virtual bool InsertTopOfQueue() const { return false; }

protected:
    virtual void DoExecute() = 0;

private:
    friend class TModBConnectionProcessQueue;
    friend class TCvModBPostedRequest;
    enum class TState { Idle, Queued, Executing, Done };

    void Execute();
    void QueueExecute(TModBConnectionProcessQueue &queue);

    // Constant after construction.
    TCvModBConnection &FConnection;

    // The caller's, or the queue thread's while it runs the request.
    TReadOrWrite FReadOrWrite = mbRead;
    std::uint8_t FModbusAddress;
    TCvModBSubFrame FSubFrame;

    // Written under TModBConnectionProcessQueue::FLock; a waiting caller
    // also looks at it without the lock.
    std::atomic<TState> FState = TState::Idle;
    std::exception_ptr FQueueException; // guarded by TModBConnectionProcessQueue::FLock
    // Constant after construction: a posted request, which the queue owns.
    bool FPosted = false;
};

// A request that no caller waits for: TCvModBConnection::Post hands it to
// the queue thread, which runs it in its turn (requests it starts run at
// once) and then reports its end to Finished. A slow controller so holds
// only its own link's thread.
//
// Threads: from Post on the queue owns the request and one thread at a time
// uses it: the queue thread, or the thread that stops the queue.
class TCvModBPostedRequest : public TCvModBSequence {
public:
    TCvModBPostedRequest(TCvModBConnection &connection, std::uint8_t modbusAddress, std::string className)
        : TCvModBSequence(connection, modbusAddress, std::move(className))
    {
        FPosted = true;
    }

    // Exactly one of the two is called, with no lock of the connection
    // held. Finished: on the queue thread once the request has run; `error`
    // is what it raised, null on success.
    virtual void Finished(std::exception_ptr error) noexcept = 0;
    // In place of running, when the queue stops first (the connection is
    // being freed), on the thread that stops it.
    virtual void Abandoned() noexcept = 0;
};

// The connection's own thread: it runs the queued requests one at a time, so
// that only it ever exchanges frames on the connection.
//
// Threads: Run, QueueLength and Stop may be called from any thread at once;
// Stop waits until no caller is left inside Run.
class TModBConnectionProcessQueue {
public:
    // Keeps a reference to `connection`, which owns the queue and must
    // outlive it.
    explicit TModBConnectionProcessQueue(TCvModBConnection &connection);
    // Stops the thread; requests still queued fail with "Queue Shut down".
    ~TModBConnectionProcessQueue();
    TModBConnectionProcessQueue(const TModBConnectionProcessQueue &) = delete;
    TModBConnectionProcessQueue &operator=(const TModBConnectionProcessQueue &) = delete;

    // Hands the request over and waits for its end; see TCvModBSequence.
    void Run(TCvModBSequence &request);
    // Queues the request without waiting; a stopped queue gives it back.
    std::unique_ptr<TCvModBPostedRequest> Post(std::unique_ptr<TCvModBPostedRequest> request);
    bool IsQueueThread() const { return FThread.IsCurrentThread(); }
    // Requests waiting, not counting the one running.
    int QueueLength();
    void Stop();

    TCvModBConnection &ModB() const { return FModB; }

private:
    void Execute(TKroThread &thread);
    void ExecuteRequest(TCvModBSequence &request);
    // Runs the request on the queue thread; what it raised, else null.
    std::exception_ptr RunRequest(TCvModBSequence &request);
    void Enqueue(TCvModBSequence &request);
    // Publishes to FWorkWaiting whether the queue thread has something to
    // do; under FLock.
    void NoteWork();

    // Constant after construction.
    TCvModBConnection &FModB;

    std::mutex FLock;
    std::condition_variable FWake; // waited on with FLock
    // Callers wait on it for their requests' end.
    std::condition_variable FDone; // waited on with FLock
    // Posted requests in it are owned by the queue.
    std::deque<TCvModBSequence *> FList; // guarded by FLock
    bool FStopped = false; // guarded by FLock
    // Callers inside Run; the queue outlives them.
    int FCallers = 0; // guarded by FLock
    std::condition_variable FCallersGone; // waited on with FLock
    // FStopped or a request in FList, for the queue thread to look at
    // without the lock.
    std::atomic<bool> FWorkWaiting{false};

    // Whether the hand-over spins; see CallerSpin and QueueSpin.
    std::atomic<bool> FCallerSpins{true};
    bool FQueueSpins = true; // the queue thread's

    // Last: its thread uses everything above.
    TKroThread FThread;
};

// A connection to one R3300 (and the controllers behind it on its LAN): the
// transport, its queue thread, and the frame exchange with its retries.
//
// Threads: requests come from any thread and the queue thread runs them one
// at a time, so only it exchanges frames (Write, Read, ClearBuffer,
// ProcessSubFrame). Open and Close may come from any thread; FCsSubFrame
// keeps them and a frame exchange apart. Everything else is safe from any
// thread.
class TCvModBConnection {
public:
    using TFactory = std::function<std::unique_ptr<TCvModBConnection>(const TModBLinkSettings &settings)>;

    virtual ~TCvModBConnection();
    TCvModBConnection(const TCvModBConnection &) = delete;
    TCvModBConnection &operator=(const TCvModBConnection &) = delete;

    // The transport registry: the first transport registered for a class of
    // which the settings record is an instance serves it.
    static void Register(TItemClass commTypeClass, TFactory factory);
    static void UnRegister(TItemClass commTypeClass);
    static std::unique_ptr<TCvModBConnection> NewModBConnection(const TConnectionInfo &info,
                                                                const TModBLinkSettings &settings);

    void Acquire(std::string_view callerName);
    void Release();
    void Open();
    void Close();
    bool WaitForActive(int milliseconds);
    // Hands the request to the queue thread and returns at once; see
    // TCvModBPostedRequest. The request must be made for this connection.
    void Post(std::unique_ptr<TCvModBPostedRequest> request);
    int QueueLength() { return FQueue ? FQueue->QueueLength() : 0; }
    // Raises unless the calling thread is the one exchanging frames.
    void TestThread() const;
    int IncRefCount() { return ++FRefCount; }
    int DecRefCount() { return --FRefCount; }
    void SetConnectionError(int code, const std::string &text);
    // What the controller at the slave address can do, learnt from its
    // versions on first use and kept while the connection lives. A failed
    // version read raises, and the next call reads again.
    const TDeviceCapability &Capability(std::uint8_t slaveAddress);

    // One frame out and, when a reply is expected, one back, with up to
    // Retries attempts; without success the connection is closed.
    bool ProcessSubFrame(TCvModBSubFrame &frame, bool expectReply);

    virtual bool GetConnected() = 0;
    virtual void AssignParams(const TConnectionInfo &info) = 0;
    virtual void ForceClose() {}

    int ConnectionInfoID() const { return FConnectionInfoID; }
    void SetConnectionInfoID(int key) { FConnectionInfoID = key; }
    int R3300ID() const { return FR3300ID; }
    void SetR3300ID(int key) { FR3300ID = key; }
    std::uint8_t DefaultModbusAddress() const { return FModbusAddress; }
    int RefCount() const { return FRefCount; }
    TDateTime LastOpenCall() const;
    // Whether an Open is running, so that a Close now waits for it.
    bool Opening() const { return FOpening; }
    bool Active() const { return FActive; }
    void SetActive(bool active) { FActive = active; }
    int LastConnectionError() const;
    std::string LastConnectionMsg() const;

    // Statistics, read and reset by the pool's tick.
    std::atomic<int> FModBusReads{0};
    std::atomic<int> FModBusErrors{0};
    std::atomic<int> FModBusTimeOuts{0};
    TDateTime ModBusLastConnSuccess() const;

protected:
    explicit TCvModBConnection(TModBLinkSettings settings);

    const TModBLinkSettings &Settings() const { return FSettings; }

    // Stops the queue thread and closes the transport; every transport's
    // destructor calls it first, while the transport is still whole.
    void Shutdown();

    virtual void DoOpen() = 0;
    virtual void DoClose() = 0;
    virtual void Write(TCvModBSubFrame &frame) = 0;
    // Checks the thread and counts the read; transports call it first.
    virtual void Read(TCvModBSubFrame &frame);
    virtual void ClearBuffer() = 0;
    // The longest wait of one read.
    virtual std::chrono::milliseconds ReadTimeout() const = 0;
    // From a thread other than the queue's: makes a blocked exchange end at
    // once with an error.
    virtual void AbortExchange() {}

    void SetLastConnSuccess(TDateTime when);

private:
    friend class TCvModBSequence;
    friend class TModBConnectionProcessQueue;

    bool SocketLogging() const;
    void LogSocket(int attempt, const std::string &text) const;
    // How long the queue may go without taking a step before a waiting
    // caller gives up on it.
    std::chrono::milliseconds StallLimit() const;
    void NoteProgress() { FLastProgress = std::chrono::steady_clock::now().time_since_epoch().count(); }
    std::chrono::steady_clock::time_point LastProgress() const;

    // Constant after construction.
    const TModBLinkSettings FSettings;
    std::uint8_t FModbusAddress = server::DefaultModbusAddress;

    // Held by Open, Close and ProcessSubFrame; it guards the transport's
    // state (each transport names what).
    TKrCriticalSection FCsSubFrame;

    // Read and written by any thread.
    std::atomic<double> FLastOpenCall{0};
    std::atomic<bool> FOpening{false};
    std::atomic<int> FRefCount{0};
    std::atomic<int> FR3300ID{0};
    std::atomic<int> FConnectionInfoID{0};
    std::atomic<double> FModBusLastConnSuccess{0};
    // The queue thread's while it runs a request, else 0.
    std::atomic<int> FThreadID{0};
    std::atomic<bool> FActive{false};
    std::atomic<std::chrono::steady_clock::rep> FLastProgress{0};

    mutable std::mutex FErrorLock;
    int FLastConnectionError = 0; // guarded by FErrorLock
    std::string FLastConnectionMsg; // guarded by FErrorLock

    // Callers inside TCvModBSequence::Execute: Shutdown waits until the last
    // one has left, so none touches the connection once it is freed.
    std::mutex FCallersLock;
    std::condition_variable FCallersGone; // waited on with FCallersLock
    int FCallers = 0; // guarded by FCallersLock

    // Never held over a version read.
    std::mutex FCapabilityLock;
    // Guarded by FCapabilityLock; only the queue thread adds to it.
    TDeviceCapabilities FCapabilities;

    // Last: its thread runs requests that use everything above. Set by the
    // constructor; Shutdown stops it, waits for the callers to leave and
    // frees it (under FCallersLock, where Execute reads it).
    std::unique_ptr<TModBConnectionProcessQueue> FQueue;
};

// The frame patterns the requests share.
class TCvModBHelper {
public:
    static void ReadHoldingRegs(TCvModBSubFrame &frame, TCvModBConnection *connection, std::span<std::uint16_t> values,
                                std::uint16_t startRegister, std::uint8_t slaveAddress);
    static void ReadInputRegs(TCvModBSubFrame &frame, TCvModBConnection *connection, std::span<std::uint16_t> values,
                              std::uint16_t startRegister, std::uint8_t slaveAddress);
    static std::uint16_t ReadHoldingReg(TCvModBSubFrame &frame, TCvModBConnection *connection,
                                        std::uint16_t registerAddress, std::uint8_t slaveAddress);
    static std::uint16_t ReadInputReg(TCvModBSubFrame &frame, TCvModBConnection *connection,
                                      std::uint16_t registerAddress, std::uint8_t slaveAddress);
    static bool PresetRegs(TCvModBSubFrame &frame, TCvModBConnection *connection,
                           std::span<const std::uint16_t> values, std::uint16_t startRegister,
                           std::uint8_t slaveAddress);
    // The words go on the wire low byte first (they are swapped in the
    // caller's array); the reply's data bytes, exactly expectedSize of them,
    // land in `output`.
    static void ReadCustomMsg(TCvModBSubFrame &frame, TCvModBConnection *connection, int expectedSize,
                              std::vector<std::uint8_t> &output, std::span<std::uint16_t> words,
                              std::uint8_t slaveAddress);
    // The IEEE single whose upper 16 bits are `high`.
    static double TwoWordsToFloat(std::uint16_t high, std::uint16_t low);

private:
    static void ReadRegs(TCvModBSubFrame &frame, TCvModBConnection *connection, std::span<std::uint16_t> values,
                         std::uint16_t startRegister, std::uint8_t slaveAddress, std::uint8_t function);
};

} // namespace server
