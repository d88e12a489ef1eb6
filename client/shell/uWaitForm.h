#pragma once

#include "client/foundation/uVeltoDialog.h"
#include "model/measurements/uDataPointWithLimit.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

using namespace model;

class QLabel;
class QProgressBar;
class QPushButton;

// Fetches every current reading with limits of one system, string by
// string, on a thread of its own with a server connection of its own. It
// touches its owner only through the callbacks, each run on the window
// thread while the thread waits for it. The owner makes, starts, waits for
// and destroys it on the window thread; the counts and texts are read there
// from inside a callback or once the thread has ended.
class TWorkThread {
public:
    using TNotifyEvent = std::function<void()>;
    using TFailureEvent = std::function<void(const std::string &error)>;

    TWorkThread(std::int32_t system, TNotifyEvent onSyncChange, TNotifyEvent onDataReady, TFailureEvent onFailure);
    // Waits for the thread, serving its callbacks meanwhile.
    ~TWorkThread();
    TWorkThread(const TWorkThread &) = delete;
    TWorkThread &operator=(const TWorkThread &) = delete;

    void Start();
    // Asks the thread to end: it ends after the call it is in and runs no
    // further callback. Returns at once.
    void Terminate() { FTerminated = true; }
    // Waits for the thread to end, serving its callbacks meanwhile.
    void WaitFor();

    int Total() const { return FTotal; }
    int Position() const { return FPosition; }
    const std::string &Message() const { return FMessage; }
    const TDataPointWithLimits &Data() const { return FData; }

private:
    void Execute();
    // Runs the callback on the window thread and waits for it; nothing once
    // terminated.
    void Synchronize(const std::function<void()> &callback);

    const std::int32_t FSystem;
    int FTotal = 0;
    int FPosition = 0;
    std::string FMessage;
    TDataPointWithLimits FData;
    TNotifyEvent FOnSyncChange;
    TNotifyEvent FOnDataReady;
    TFailureEvent FOnFailure;
    std::atomic<bool> FTerminated = false;
    // Declared last: joined before the fields it uses go.
    std::thread FThread;
};

// The modal "Please Wait" dialog that fetches every reading with limits of
// one system before the status overview saves it, showing the progress per
// string. It closes itself with the readings (Ok), after a failed call with
// the error shown (failed), or on "Cancel"; in both last cases the caller
// saves nothing. Window thread only.
class TFormWait : public TVeltoDialog {
public:
    explicit TFormWait(QWidget *owner = nullptr);
    // Ends a thread that still runs first, so no callback reaches the
    // dialog afterwards.
    ~TFormWait() override;

    // Fetches the system's readings; returns when the dialog has closed.
    void GetMBStat(std::int32_t system);

    bool HasCancelled() const { return FHasCancelled; }
    bool HasFailed() const { return !FError.empty(); }
    // The failure's kind, CR LF and its message; empty unless failed.
    const std::string &Error() const { return FError; }
    const TDataPointWithLimits &Data() const { return FData; }

    // Cancel and Escape: waits for the thread's call to end, then closes.
    void reject() override;

    QLabel *lblMessage;
    QProgressBar *FProgressBar;
    QPushButton *btnCancel;

private:
    void SyncChange();
    void DataReady();
    void Failure(const std::string &error);
    void EndThread();

    bool FHasCancelled = false;
    std::string FError;
    TDataPointWithLimits FData;
    std::unique_ptr<TWorkThread> FWorkThread;
};
