#include "client/shell/uWaitForm.h"

#include "KroShare/uIntegerList.h"
#include "client/foundation/uClientDialogs.h"
#include "client/foundation/uCvRemoteProcClient.h"
#include "client/foundation/uThreadUtils.h"
#include "protocol/uCvProtocolErrors.h"
#include "protocol/uCvServerModule.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>

#include <algorithm>
#include <exception>

using namespace kroshare;
using namespace protocol;

namespace {

constexpr int StringVoltage = 3;
// The state a string without a string-voltage reading is read in.
constexpr int UnknownStringState = 5;

} // namespace

TWorkThread::TWorkThread(std::int32_t system, TNotifyEvent onSyncChange, TNotifyEvent onDataReady,
                         TFailureEvent onFailure)
    : FSystem(system), FOnSyncChange(std::move(onSyncChange)), FOnDataReady(std::move(onDataReady)),
      FOnFailure(std::move(onFailure))
{
}

TWorkThread::~TWorkThread()
{
    Terminate();
    WaitFor();
}

void TWorkThread::Start()
{
    FThread = std::thread([this] { Execute(); });
}

void TWorkThread::WaitFor()
{
    MsgWaitForSingleObject(FThread);
}

void TWorkThread::Synchronize(const std::function<void()> &callback)
{
    if (FTerminated || !callback)
        return;
    // Terminate is set on the window thread, so read there it tells
    // whether the owner still wants the callback.
    QMetaObject::invokeMethod(
            qApp,
            [&] {
                if (!FTerminated)
                    callback();
            },
            Qt::BlockingQueuedConnection);
}

void TWorkThread::Execute()
{
    try {
        // A connection of the thread's own, for the whole fetch.
        TCvServerModule calls = ServerCalls();
        TIntegerList strings, monoblockCounts;
        calls.GetStringsAndMonoblockForSite(FSystem, strings, monoblockCounts);
        TDataPointWithLimits readings;
        calls.GetRealTimeDataPointsWithLimitsForStrings(FSystem, strings, readings);
        FTotal = strings.Count();
        for (int i = 0; i < strings.Count() && !FTerminated; ++i) {
            const int stringNumber = strings.Get(i);
            int state = UnknownStringState;
            for (const TDataPointWithLimit *reading : readings.Records())
                if (reading->GetStringNumber() == stringNumber && reading->GetMeasurementType() == StringVoltage)
                    state = reading->GetLimitsStringState();
            calls.GetRealTimeWithLimits(FSystem, stringNumber, state, readings);
            FPosition = i + 1;
            Synchronize(FOnSyncChange);
        }
        FData.Assign(readings);
        Synchronize(FOnDataReady);
    } catch (const std::exception &e) {
        const std::string error = CvExceptionClassName(e) + "\r\n" + e.what();
        Synchronize([&] { FOnFailure(error); });
    }
}

TFormWait::TFormWait(QWidget *owner) : TVeltoDialog(owner)
{
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint);
    setWindowTitle(QString());
    ShowTitleBar("Please Wait", QPixmap());
    lblMessage = new QLabel("Wait. Generating Data...", pnBody);
    lblMessage->setObjectName("lblMessage");
    lblMessage->move(15, 15);
    lblMessage->adjustSize();
    FProgressBar = new QProgressBar(pnBody);
    FProgressBar->setObjectName("FProgressBar");
    FProgressBar->setFixedSize(420, 30);
    FProgressBar->setTextVisible(false);
    btnCancel = AddCommandButton("Cancel", "btnCancel");
    // The button stands in the middle of the bar.
    FCommandsLayout->addStretch(1);
    connect(btnCancel, &QPushButton::clicked, this, &TFormWait::reject);
    resize(450, 196);
    SyncChange();
}

TFormWait::~TFormWait()
{
    EndThread();
}

void TFormWait::EndThread()
{
    if (FWorkThread) {
        FWorkThread->Terminate();
        FWorkThread->WaitFor();
        FWorkThread.reset();
    }
}

void TFormWait::GetMBStat(std::int32_t system)
{
    FProgressBar->setValue(0);
    FWorkThread = std::make_unique<TWorkThread>(
            system, [this] { SyncChange(); }, [this] { DataReady(); },
            [this](const std::string &error) { Failure(error); });
    FWorkThread->Start();
    // Centred on the screen, not on the owner.
    if (const QScreen *screen = QApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    exec();
    EndThread();
    if (HasFailed())
        if (const auto dialogs = ClientDialogs())
            dialogs->MessageDlg(FError, platform::TMsgDlgType::Error, platform::TMsgDlgButtons::Ok);
}

void TFormWait::SyncChange()
{
    if (FWorkThread) {
        FProgressBar->setMaximum(std::max(FWorkThread->Total(), 1));
        FProgressBar->setValue(FWorkThread->Position());
        if (!FWorkThread->Message().empty())
            lblMessage->setText(QString::fromStdString(FWorkThread->Message()));
    }
    lblMessage->adjustSize();
    lblMessage->move(15, 15);
    const int width = std::max(FProgressBar->width(), lblMessage->width()) + 30;
    resize(width, height());
    FProgressBar->move((width - FProgressBar->width()) / 2, lblMessage->geometry().bottom() + 10);
}

void TFormWait::DataReady()
{
    FData.Assign(FWorkThread->Data());
    accept();
}

void TFormWait::Failure(const std::string &error)
{
    FError = error;
    done(QDialog::Rejected);
}

void TFormWait::reject()
{
    FHasCancelled = true;
    EndThread();
    QDialog::reject();
}
