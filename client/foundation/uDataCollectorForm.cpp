/*
 * Sets up a white form whose timer is created switched off. Start and Stop set FAutoUpdate and the
 * timer together, and TimerTimer reads the flag on each run.
 */
#include "client/foundation/uDataCollectorForm.h"

#include "client/foundation/uVeltoFormFont.h"
#include "client/foundation/uVirtualStringTree.h"

namespace {

constexpr std::uint32_t RefreshInterval = 5000;

} // namespace

TDataCollectorForm::TDataCollectorForm(QWidget *owner, TClientMonitorQueue &queue)
    : QWidget(owner, Qt::FramelessWindowHint), FQueue(queue)
{
    setFont(VeltoFormFont());
    // A child widget does not paint its window colour by itself; without this the white palette
    // would not show.
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    FTimer.SetEnabled(false);
    FTimer.SetInterval(RefreshInterval);
    FTimer.SetOnTimer([this](TVCTimer &sender) { TimerTimer(sender); });
}

TDataCollectorForm::~TDataCollectorForm()
{
    ClearTreeCallbacks(*this);
}

void TDataCollectorForm::SetR3300ID(std::int32_t value)
{
    FR3300ID = value;
}

void TDataCollectorForm::Start()
{
    FAutoUpdate = true;
    FTimer.SetEnabled(true);
}

void TDataCollectorForm::Stop()
{
    FAutoUpdate = false;
    FTimer.SetEnabled(false);
}

void TDataCollectorForm::TimerTimer(TVCTimer &sender)
{
    // A run that comes after Stop finds the flag down and switches the timer off.
    if (!FAutoUpdate)
        sender.SetEnabled(false);
}
