/*
 * Repeats a connection check on a background queue while a small dialog shows the elapsed time.
 * The timer's Tick is the only place that starts a check or closes the dialog; the Cancel button
 * and CheckDone merely set flags and results for the next tick to act on. Each check is a job with
 * its own copies of the records, run by the queue's worker and handed back through the handler
 * registered in the constructor.
 */
#include "client/settings/uFormSiteEnableLaptop.h"

#include "KroShare/uKroClock.h"
#include "client/foundation/uClientMonitorQueue.h"
#include "client/foundation/uVeltoClientIniConsts.h"
#include "model/sites/uConnectionInfoSocket.h"
#include "model/sites/uCvR3300.h"
#include "protocol/uCvServerModule.h"

#include <QFont>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <cstdio>

using namespace kroshare;
using namespace model;
using namespace protocol;

namespace {

constexpr int TickMs = 100;

// A socket record stays one; any other kind becomes a plain record.
std::unique_ptr<TConnectionInfo> ConnectionCopy(const TConnectionInfo &source)
{
    std::unique_ptr<TConnectionInfo> copy;
    // The kind must survive the copy, because Execute looks for a new host only when it finds a
    // socket record.
    if (dynamic_cast<const TConnectionInfoSocket *>(&source))
        copy = TConnectionInfoSocket::Create();
    else
        copy = TConnectionInfo::Create();
    copy->Assign(source);
    copy->EndUpdate();
    return copy;
}

std::unique_ptr<TCvR3300> R3300Copy(const TCvR3300 &source)
{
    auto copy = TCvR3300::Create();
    copy->Assign(source);
    copy->EndUpdate();
    return copy;
}

} // namespace

// Copying keeps the worker's data apart from the records of the window thread, and lets the job
// outlive the dialog that made it.
TSiteConfigCheckConnectionJob::TSiteConfigCheckConnectionJob(void *owner, const TConnectionInfo *connectionInfo,
                                                             const TCvR3300 *r3300)
    : TRPCJob(owner),
      FConnectionInfo(connectionInfo ? ConnectionCopy(*connectionInfo) : nullptr),
      FR3300(r3300 ? R3300Copy(*r3300) : nullptr)
{
}

TSiteConfigCheckConnectionJob::~TSiteConfigCheckConnectionJob() = default;

int TSiteConfigCheckConnectionJob::SystemID() const
{
    return FR3300 ? FR3300->GetR3300ID() : -1;
}

// Asks the server to reach the controller first; only if that fails, and only for a socket
// connection, does it look up the host by site name. Exceptions are caught around both calls, so
// they end as a result and do not leave the job.
void TSiteConfigCheckConnectionJob::Execute()
{
    FJobResult = SITE_CHECK_CONNECTION_PROCESSING;
    const auto *socket = dynamic_cast<const TConnectionInfoSocket *>(FConnectionInfo.get());
    // The host known before the check, kept to tell a real change from the same host being found
    // again.
    const std::string noted = socket ? socket->GetHost() : std::string();
    bool answered = false;
    try {
        answered = TCvServerModule(Connection()).CheckSiteComms(SystemID());
    } catch (const std::exception &) {
        answered = false;
    }
    if (!answered && socket) {
        std::string host;
        try {
            host = TCvServerModule::GetHostForSitename(FR3300 ? FR3300->GetSiteName() : std::string(), *Connection());
        } catch (const std::exception &) {
            host.clear();
        }
        // If "hostA" was noted and the lookup gives "hostB", the result is CHANGED_HOST with both
        // names kept. An empty answer or "hostA" again falls through to FAILED.
        if (!host.empty() && host != noted) {
            FJobResult = SITE_CHECK_CONNECTION_CHANGED_HOST;
            FNewHost = host;
            FOldHost = noted;
            return;
        }
    }
    FJobResult = answered ? SITE_CHECK_CONNECTION_SUCCESS : SITE_CHECK_CONNECTION_FAILED;
}

TFormSiteEnableLaptop::TFormSiteEnableLaptop(QWidget *owner, TClientMonitorQueue &queue,
                                             const TConnectionInfo &connectionInfo, const TCvR3300 &r3300)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      FQueue(queue),
      FConnectionInfo(ConnectionCopy(connectionInfo)),
      FR3300(R3300Copy(r3300)),
      FStart(KroClockNow())
{
    setWindowTitle(QStringLiteral("Connect"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *panel = new QFrame(this);
    panel->setAutoFillBackground(true);
    QPalette grey = panel->palette();
    grey.setColor(QPalette::Window, QColor(0xEE, 0xEE, 0xEE));
    panel->setPalette(grey);
    layout->addWidget(panel);

    auto *rows = new QVBoxLayout(panel);
    rows->setContentsMargins(16, 14, 16, 12);
    auto *connecting = new QHBoxLayout;
    connecting->addWidget(new QLabel(QStringLiteral("Connecting To: "), panel));
    lbSiteName = new QLabel(QString::fromStdString(FR3300->GetSiteName()), panel);
    lbSiteName->setObjectName(QStringLiteral("lbSiteName"));
    QFont bold = lbSiteName->font();
    bold.setBold(true);
    lbSiteName->setFont(bold);
    connecting->addWidget(lbSiteName);
    connecting->addStretch(1);
    rows->addLayout(connecting);
    lbElapsed = new QLabel(QStringLiteral("00:00"), panel);
    lbElapsed->setObjectName(QStringLiteral("lbElapsed"));
    rows->addWidget(lbElapsed);
    bnCancel = new QPushButton(QStringLiteral("Cancel"), panel);
    bnCancel->setObjectName(QStringLiteral("bnCancel"));
    rows->addWidget(bnCancel, 0, Qt::AlignRight);
    // Only raises a flag: the closing is left to Tick, which waits for a running check. Disabling
    // the button shows that the click was taken.
    connect(bnCancel, &QPushButton::clicked, this, [this] {
        FCancelled = true;
        bnCancel->setEnabled(false);
    });

    // Registered before the timer starts, so the handler is in place when the first check is
    // pushed.
    FQueue.RegisterClient(this, [this](TJob &job) { CheckDone(job); });
    setCursor(Qt::WaitCursor);
    FTimer.SetInterval(TickMs);
    FTimer.SetOnTimer([this](TVCTimer &) { Tick(); });
    FTimer.SetEnabled(true);
    resize(300, sizeHint().height());
}

// Unregistering is essential, as the handler captures this dialog and must not be called once it
// is gone. It matters above all after a timeout, which can close the dialog while a check is still
// running.
TFormSiteEnableLaptop::~TFormSiteEnableLaptop()
{
    // A check still queued belongs to the queue; its result reaches no one.
    FQueue.UnRegisterClient(this);
    FTimer.SetEnabled(false);
}

void TFormSiteEnableLaptop::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

// The order of the branches sets the priority: cancel beats a result, a result beats the time
// limit, and a new check starts only when none of these applies. A success that arrives after
// Cancel was clicked therefore still ends in reject.
void TFormSiteEnableLaptop::Tick()
{
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::seconds>(KroClockNow() - FStart).count();
    char text[16];
    // 75 seconds give "01:15"; minutes do not roll over into hours, so 6000 seconds give "100:00".
    std::snprintf(text, sizeof text, "%.2d:%.2d", static_cast<int>(elapsed / 60), static_cast<int>(elapsed % 60));
    lbElapsed->setText(QString::fromLatin1(text));

    if (FCancelled) {
        // A running check is let finish first.
        if (!FJobRunning) {
            FTimer.SetEnabled(false);
            reject();
        }
    } else if (FTestResult == LAPTOP_ENABLE_CONNECTION_SUCCESS || FTestResult == LAPTOP_ENABLE_CONNECTION_CHANGED_HOST) {
        FTimer.SetEnabled(false);
        accept();
    } else if (elapsed > VeltoClientIniConsts().LaptopSearchTime) {
        // Whole seconds are compared with "greater than", so a limit of 60 ends the search once 61
        // is reached. The result is set here because a check may still be pending.
        FTestResult = LAPTOP_ENABLE_CONNECTION_FAILED;
        FTimer.SetEnabled(false);
        accept();
    } else if (FNextCheckMayStart) {
        FJobRunning = true;
        FNextCheckMayStart = false;
        auto job = std::make_unique<TSiteConfigCheckConnectionJob>(this, FConnectionInfo.get(), FR3300.get());
        // The job is released only after Push returns; if Push throws, the unique_ptr still frees
        // it.
        FQueue.Push(job.get());
        job.release();
    }
}

// Stores the outcome for the next tick. A FAILED result does not close the dialog: Tick has no
// branch for it, so it goes on to start another check until time runs out.
void TFormSiteEnableLaptop::CheckDone(TJob &job)
{
    FJobRunning = false;
    if (const auto *check = dynamic_cast<const TSiteConfigCheckConnectionJob *>(&job)) {
        switch (check->JobResult()) {
        case SITE_CHECK_CONNECTION_SUCCESS: FTestResult = LAPTOP_ENABLE_CONNECTION_SUCCESS; break;
        case SITE_CHECK_CONNECTION_CHANGED_HOST: FTestResult = LAPTOP_ENABLE_CONNECTION_CHANGED_HOST; break;
        case SITE_CHECK_CONNECTION_FAILED: FTestResult = LAPTOP_ENABLE_CONNECTION_FAILED; break;
        case SITE_CHECK_CONNECTION_PROCESSING: break;
        }
        // Taken from every check, so the host names belong to the latest one and are empty unless
        // it found a changed host.
        FOldHost = check->OldHost();
        FNewHost = check->NewHost();
    }
    // Set last and whatever the result, as Tick starts no further check without it.
    FNextCheckMayStart = true;
}
