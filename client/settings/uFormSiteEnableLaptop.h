#pragma once

#include "client/foundation/uRPCJob.h"
#include "client/foundation/uVeltoClientTimer.h"

#include <QDialog>

#include <chrono>
#include <memory>
#include <string>

namespace model {
class TConnectionInfo;
class TCvR3300;
} // namespace model

class QLabel;
class QPushButton;
class TClientMonitorQueue;

enum TFormSiteEnableLaptopResult : int {
    LAPTOP_ENABLE_CONNECTION_PROCESSING = 0,
    LAPTOP_ENABLE_CONNECTION_SUCCESS = 1,
    LAPTOP_ENABLE_CONNECTION_CHANGED_HOST = 2,
    LAPTOP_ENABLE_CONNECTION_FAILED = 3,
};

enum TSiteConfigCheckConnectionJobResult : int {
    SITE_CHECK_CONNECTION_PROCESSING = 0,
    SITE_CHECK_CONNECTION_SUCCESS = 1,
    SITE_CHECK_CONNECTION_CHANGED_HOST = 2,
    SITE_CHECK_CONNECTION_FAILED = 3,
};

// One connection check of the laptop edition: whether the server can talk
// to the controller and, when it cannot over a network connection, whether
// the controller now answers under another host. Server errors count as a
// failed check. Made on the window thread, run by the queue's worker on the
// queue's connection, read by its owner on the window thread.
class TSiteConfigCheckConnectionJob : public TRPCJob {
public:
    // Keeps copies of both records; either may be null.
    TSiteConfigCheckConnectionJob(void *owner, const model::TConnectionInfo *connectionInfo, const model::TCvR3300 *r3300);
    ~TSiteConfigCheckConnectionJob() override;

    void Execute() override;

    // The key of its system copy, -1 without one.
    int SystemID() const;
    TSiteConfigCheckConnectionJobResult JobResult() const { return FJobResult; }
    const std::string &OldHost() const { return FOldHost; }
    const std::string &NewHost() const { return FNewHost; }

private:
    std::unique_ptr<model::TConnectionInfo> FConnectionInfo;
    std::unique_ptr<model::TCvR3300> FR3300;
    TSiteConfigCheckConnectionJobResult FJobResult = SITE_CHECK_CONNECTION_PROCESSING;
    std::string FOldHost;
    std::string FNewHost;
};

// "Connect": in the laptop edition, repeats a connection check of one
// system on the view's queue, one check at a time, every 100 ms soft-timer
// tick, until it succeeds, finds the controller under another host, runs
// out of LAPTOP_SEARCH_TIME seconds (all three close with OK) or the
// operator cancels (Cancel, once the running check has answered). The caller
// then reads TestResult and NewHost. The queue must outlive the dialog.
// Window thread only.
class TFormSiteEnableLaptop : public QDialog {
public:
    TFormSiteEnableLaptop(QWidget *owner, TClientMonitorQueue &queue, const model::TConnectionInfo &connectionInfo,
                          const model::TCvR3300 &r3300);
    ~TFormSiteEnableLaptop() override;

    TFormSiteEnableLaptopResult TestResult() const { return FTestResult; }
    const std::string &OldHost() const { return FOldHost; }
    const std::string &NewHost() const { return FNewHost; }

    QLabel *lbSiteName;
    QLabel *lbElapsed;
    QPushButton *bnCancel;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void Tick();
    void CheckDone(TJob &job);

    TClientMonitorQueue &FQueue;
    std::unique_ptr<model::TConnectionInfo> FConnectionInfo;
    std::unique_ptr<model::TCvR3300> FR3300;
    std::chrono::system_clock::time_point FStart;
    TFormSiteEnableLaptopResult FTestResult = LAPTOP_ENABLE_CONNECTION_PROCESSING;
    std::string FOldHost;
    std::string FNewHost;
    bool FCancelled = false;
    bool FJobRunning = false;
    bool FNextCheckMayStart = true;
    TVCTimer FTimer;
};
