#include "client/settings/uSiteConfigActions.h"

#include "KroShare/uCVLocalMessage.h"
#include "KroShare/uIntegerList.h"
#include "KroShare/uIntegerValuePair.h"
#include "KroShare/uKroDateTime.h"
#include "KroShare/uKroUtils.h"
#include "client/foundation/uClientDateFormats.h"
#include "client/foundation/uClientDialogs.h"
#include "client/foundation/uClientExceptionReport.h"
#include "client/foundation/uClientImportManager.h"
#include "client/foundation/uClientServerCalls.h"
#include "client/foundation/uCvR3300GuiMgr.h"
#include "client/foundation/uCvRemoteProcClient.h"
#include "client/settings/uFormConfigurationDisplay.h"
#include "client/settings/uFormSiteEnableLaptop.h"
#include "client/shell/uDateTimeDialog.h"
#include "client/shell/uWaitCursor.h"
#include "model/sites/uConnectionInfo.h"
#include "model/sites/uConnectionInfoSocket.h"
#include "model/sites/uCvR3300.h"
#include "protocol/uCvProtocolErrors.h"
#include "protocol/uCvServerModule.h"

#include <QGuiApplication>
#include <QTimer>

#include <cmath>
#include <cstdio>
#include <exception>
#include <utility>

using namespace kroshare;
using namespace model;
using namespace protocol;

namespace {

using platform::TModalResult;
using platform::TMsgDlgButtons;
using platform::TMsgDlgType;

constexpr const char *ConnectionUpdatedMessage = "CLEVENT_CIUPDATED";
constexpr const char *SiteEnabledMessage = "CLEVENT_SITE_ENABLED";
constexpr const char *ChargeEventMessage = "CLEVENT_CHARGE_EVENT";
constexpr const char *MonitorUpdatedMessage = "CLEVENT_R3300UPDATED";

constexpr int R3300Model = 1;
// Between saving an enabled connection and reading the controller's name,
// and before each try of that read.
constexpr std::uint32_t EnablePause = 1000;
constexpr int NameReadTries = 2;
// The memory type of the limits.
constexpr int LimitsMemoryType = 4;
constexpr int AllStrings = -2;

constexpr const char *SystemNameCharacters = "?[]/\\=+<>:;\",*|^";

TModalResult Ask(const std::string &text, TMsgDlgType type, TMsgDlgButtons buttons)
{
    const std::shared_ptr<platform::TDialogs> dialogs = ClientDialogs();
    return dialogs ? dialogs->MessageDlg(text, type, buttons) : TModalResult::None;
}

void Tell(const std::string &text, TMsgDlgType type)
{
    Ask(text, type, TMsgDlgButtons::Ok);
}

void Send(const char *name, int key)
{
    TCVLocalMessage::SendMessage(name, std::to_string(key));
}

template <class TRecord> std::unique_ptr<TRecord> CopyItem(const TRecord &source)
{
    std::unique_ptr<TItem> copy = source.ItemClass()->Create();
    copy->Assign(source);
    return std::unique_ptr<TRecord>(static_cast<TRecord *>(copy.release()));
}

bool HoldsNameCharacter(const std::string &name)
{
    return Replace(name, "") != name;
}

} // namespace

// One enabling or disabling from its start to its last step; it owns
// copies, so a reload of the view's list in between changes nothing here.
struct TSiteConfigActions::TEnabling {
    std::unique_ptr<TCvR3300> System;
    std::unique_ptr<TConnectionInfo> Copy;
    bool Shift = false;
    // The laptop edition's second run with a changed host.
    bool IsRetry = false;
    // Failed name reads and the last one's message.
    int FailedReads = 0;
    std::string ReadError;
};

TSiteConfigActions::TSiteConfigActions(TSiteConfigActionsContext context) : FContext(std::move(context))
{
    FTimer.SetEnabled(false);
    // The step may open a modal window, whose own soft timers cannot run
    // inside this pass: it runs from the event loop once the pass is over.
    FTimer.SetOnTimer([this](TVCTimer &timer) {
        timer.SetEnabled(false);
        QTimer::singleShot(0, &FStepContext, [this] {
            std::function<void()> step = std::move(FStep);
            FStep = nullptr;
            if (step)
                step();
        });
    });
}

TSiteConfigActions::~TSiteConfigActions() = default;

bool TSiteConfigActions::Busy() const
{
    return FEnabling != nullptr;
}

TSiteConfigSelection TSiteConfigActions::Selection() const
{
    return FContext.Selected ? FContext.Selected() : TSiteConfigSelection{};
}

bool TSiteConfigActions::ShiftHeld() const
{
    if (FContext.ShiftHeld)
        return FContext.ShiftHeld();
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier);
}

void TSiteConfigActions::Refresh() const
{
    if (FContext.Refresh)
        FContext.Refresh();
}

void TSiteConfigActions::After(std::uint32_t ms, std::function<void()> step)
{
    FStep = [this, step = std::move(step)] {
        try {
            step();
        } catch (const std::exception &e) {
            FailEnabling(e.what());
        }
    };
    FTimer.SetInterval(ms);
    FTimer.SetEnabled(true);
}

// ---- Enable and Disable ----

void TSiteConfigActions::ChangeSiteState()
{
    if (Busy())
        return;
    FRetry = false;
    const TSiteConfigSelection selection = Selection();
    if (!selection.System || !selection.Connection)
        return;
    FEnabling = std::make_unique<TEnabling>();
    FEnabling->System = CopyItem(*selection.System);
    FEnabling->Copy = CopyItem(*selection.Connection);
    FEnabling->Shift = ShiftHeld();
    ChangeSiteStateNow();
}

void TSiteConfigActions::ChangeSiteStateNow()
{
    TEnabling &enabling = *FEnabling;
    TConnectionInfo &copy = *enabling.Copy;
    if (!copy.GetEnabled() && TClientImportManager::Singleton().IsSiteImporting(enabling.System->GetR3300ID())) {
        FEnabling.reset();
        Tell("Import in progress. System can not be enabled until import is completed.", TMsgDlgType::Warning);
        Refresh();
        return;
    }
    if (!FContext.Laptop) {
        try {
            copy.SetEnabled(!copy.GetEnabled());
            {
                const TWaitCursor wait;
                ServerCalls().SaveConnectionInfo(copy);
            }
            if (copy.GetEnabled()) {
                Refresh();
                After(EnablePause, [this] { CheckSiteNameTry(); });
                return;
            }
        } catch (const std::exception &e) {
            FailEnabling(e.what());
            return;
        }
        FinishEnabling(copy);
        return;
    }
    if (copy.GetEnabled()) {
        if (CanDisableSite(*enabling.System)) {
            try {
                copy.SetEnabled(false);
                const TWaitCursor wait;
                ServerCalls().SaveConnectionInfo(copy);
            } catch (const std::exception &e) {
                ReportClientException(e);
            }
        }
        FinishEnabling(copy);
        return;
    }
    EnableLaptop(copy);
}

void TSiteConfigActions::CheckSiteNameTry()
{
    TEnabling &enabling = *FEnabling;
    std::string name;
    try {
        const TWaitCursor wait;
        name = ServerCalls().GetSiteNameFromHardware(enabling.System->GetR3300ID());
    } catch (const ERPCServerException &e) {
        enabling.ReadError = e.what();
        if (++enabling.FailedReads < NameReadTries) {
            Refresh();
            After(EnablePause, [this] { CheckSiteNameTry(); });
            return;
        }
        // The server stops polling a controller it might misfile data of
        // while the operator decides.
        enabling.Copy->SetEnabled(false);
        ServerCalls().SaveConnectionInfo(*enabling.Copy);
        CheckSiteNameAnswer(Ask("Velto was unable to communicate with the Monitor: \"" + enabling.ReadError +
                                        "\"\r\nDo you wish to continue?",
                                TMsgDlgType::Error, TMsgDlgButtons::OkCancel) == TModalResult::Ok);
        return;
    }
    if (name == enabling.System->GetSiteName()) {
        CheckSiteNameAnswer(true);
        return;
    }
    enabling.Copy->SetEnabled(false);
    ServerCalls().SaveConnectionInfo(*enabling.Copy);
    CheckSiteNameAnswer(Ask("System Name of Battery Monitor does not match System Name in database. Connection "
                            "to incorrect Monitor will lead to incorrect placement of data in database. Continue?",
                            TMsgDlgType::Information, TMsgDlgButtons::OkCancel) == TModalResult::Ok);
}

void TSiteConfigActions::CheckSiteNameAnswer(bool answer)
{
    TEnabling &enabling = *FEnabling;
    TConnectionInfo &copy = *enabling.Copy;
    try {
        copy.SetEnabled(answer);
        if (answer) {
            const TWaitCursor wait;
            ServerCalls().SaveConnectionInfo(copy);
            if (!enabling.Shift)
                StartDownloadLimits(enabling.System->GetR3300ID());
        }
    } catch (const std::exception &e) {
        FailEnabling(e.what());
        return;
    }
    FinishEnabling(copy);
}

void TSiteConfigActions::EnableLaptop(TConnectionInfo &copy)
{
    TEnabling &enabling = *FEnabling;
    try {
        copy.SetEnabled(true);
        int result = 0;
        std::string newHost;
        {
            const TWaitCursor wait;
            ServerCalls().SaveConnectionInfo(copy);
            TFormSiteEnableLaptop dialog(FContext.Parent, *FContext.Queue, copy, *enabling.System);
            if (dialog.exec() != QDialog::Accepted)
                result = -1;
            else
                result = dialog.TestResult();
            newHost = dialog.NewHost();
        }
        if (result == LAPTOP_ENABLE_CONNECTION_SUCCESS) {
            StartDownloadLimits(enabling.System->GetR3300ID());
            if (ServerCalls().CheckMonitorHasDischarges(enabling.System->GetR3300ID()))
                Send(ChargeEventMessage, enabling.System->GetR3300ID());
        } else if (result == LAPTOP_ENABLE_CONNECTION_CHANGED_HOST) {
            const bool retry = Ask("Could not enable connection. Host has changed to:" + newHost,
                                   TMsgDlgType::Warning, TMsgDlgButtons::OkCancel) == TModalResult::Ok;
            copy.SetEnabled(false);
            if (retry) {
                if (auto *socket = dynamic_cast<TConnectionInfoSocket *>(&copy)) {
                    socket->SetHost(newHost);
                    FRetry = !enabling.IsRetry;
                }
            }
            ServerCalls().SaveConnectionInfo(copy);
        } else if (result == LAPTOP_ENABLE_CONNECTION_FAILED) {
            copy.SetEnabled(Ask("The monitor is not responding. Enable the connection anyway?", TMsgDlgType::Error,
                                TMsgDlgButtons::OkCancel) == TModalResult::Ok);
            ServerCalls().SaveConnectionInfo(copy);
        } else {
            copy.SetEnabled(false);
            ServerCalls().SaveConnectionInfo(copy);
        }
    } catch (const std::exception &e) {
        ReportClientException(e);
    }
    FinishEnabling(copy);
}

void TSiteConfigActions::FinishEnabling(const TConnectionInfo &copy)
{
    Send(ConnectionUpdatedMessage, copy.GetConnectionInfoID());
    if (copy.GetEnabled())
        Send(SiteEnabledMessage, FEnabling->System->GetR3300ID());
    EndEnabling();
}

void TSiteConfigActions::FailEnabling(const std::string &message)
{
    Send(ConnectionUpdatedMessage, FEnabling->Copy->GetConnectionInfoID());
    FEnabling.reset();
    Tell("Unable to change connection state due to error \"" + message + "\".", TMsgDlgType::Error);
    Refresh();
}

void TSiteConfigActions::EndEnabling()
{
    if (FRetry) {
        // Once more with the new host, from the copy that holds it.
        FRetry = false;
        FEnabling->IsRetry = true;
        FEnabling->FailedReads = 0;
        Refresh();
        FStep = [this] { ChangeSiteStateNow(); };
        FTimer.SetInterval(EnablePause);
        FTimer.SetEnabled(true);
        return;
    }
    FEnabling.reset();
    Refresh();
}

bool TSiteConfigActions::CanDisableSite(const TCvR3300 &system)
{
    bool answer = true;
    const int id = system.GetR3300ID();
    if (system.GetMonitorType() == R3300Model) {
        try {
            int downloads = 0;
            bool discharges = false;
            {
                const TWaitCursor wait;
                TCvServerModule calls = ServerCalls();
                downloads = calls.CountMemoryDownloadManagerItems(id);
                discharges = calls.CheckMonitorHasDischarges(id);
            }
            const char *question = nullptr;
            if (downloads > 0 && discharges)
                question = "There are Discharge Memories on the Monitor and a memory download is in progress.\r\n"
                           "Are you sure you want to disable the connection?";
            else if (downloads > 0)
                question = "A memory download is in progress.\r\nAre you sure you want to disable the system "
                           "connection?";
            else if (discharges)
                question = "There are Discharge Memories on the Monitor.\r\nAre you sure you want to disable the "
                           "connection?";
            if (question)
                answer = Ask(question, TMsgDlgType::Information, TMsgDlgButtons::OkCancel) == TModalResult::Ok;
        } catch (const std::exception &) {
            Tell("Velto was unable to communicate with the Monitor before disabling. There may still be memories "
                 "on the Monitor.",
                 TMsgDlgType::Error);
            answer = true;
        }
    }
    if (TCvR3300GuiMgr::Singleton().GetR3300(id)->GetConfigUpdating())
        answer = Ask("Velto is synchronising Monitor Limits for this system.\r\nAre you sure you want to disable "
                     "the connection?",
                     TMsgDlgType::Warning, TMsgDlgButtons::OkCancel) == TModalResult::Ok;
    return answer;
}

void TSiteConfigActions::StartDownloadLimits(int r3300Id)
{
    TIntegerList types;
    types.Add(LimitsMemoryType);
    const TWaitCursor wait;
    ServerCalls().ForceSiteMemoryCheck(r3300Id, AllStrings, types, false);
}

void TSiteConfigActions::SetAllConnectionsState(bool enabled)
{
    if (Busy() || !FContext.Connections)
        return;
    TConnectionInfoes &list = FContext.Connections();
    try {
        const TWaitCursor wait;
        ServerCalls().SaveConnectionInfos(enabled, list);
    } catch (const std::exception &e) {
        ReportClientException(e);
        return;
    }
    std::vector<int> ids;
    for (const TConnectionInfo *record : list.Records())
        ids.push_back(record->GetConnectionInfoID());
    // The view reloads its list on these.
    for (int id : ids)
        Send(ConnectionUpdatedMessage, id);
    Refresh();
}

// ---- the controller's name ----

void TSiteConfigActions::AlterSystem()
{
    const TSiteConfigSelection selection = Selection();
    if (!selection.System) {
        Tell("Please select a system", TMsgDlgType::Information);
        return;
    }
    const int id = selection.System->GetR3300ID();
    const std::string stored = selection.System->GetSiteName();
    try {
        std::string hardware;
        {
            const TWaitCursor wait;
            hardware = ServerCalls().GetSiteNameFromHardware(id);
        }
        std::string name;
        if (hardware.empty()) {
            Tell("Unable to connect to system. Cannot proceed.", TMsgDlgType::Error);
            return;
        }
        if (hardware != stored) {
            const std::string text = "The system name on the hardware is \"" + hardware + "\" \r\n this does not "
                                     "match the value in the database \"" + stored + "\"\r\n\r\n"
                                     "Do you want to accept the Hardware Value? \r\n Selecting YES will update the "
                                     "database to match the hardware. \r\n Selecting NO will update the hardware to "
                                     "match the database.";
            const TModalResult answer = Ask(text, TMsgDlgType::Warning, TMsgDlgButtons::YesNoCancel);
            if (answer == TModalResult::Yes)
                name = hardware;
            else if (answer == TModalResult::No)
                name = stored;
            else
                return;
        } else {
            const std::shared_ptr<platform::TDialogs> dialogs = ClientDialogs();
            const std::optional<std::string> typed =
                    dialogs ? dialogs->InputBox("Update System Name", "New System Name", stored) : std::nullopt;
            if (!typed)
                return;
            if (HoldsNameCharacter(*typed)) {
                Tell(std::string("Unable to change system name. System name must not contain the characters ") +
                             SystemNameCharacters,
                     TMsgDlgType::Warning);
                return;
            }
            name = *typed;
        }
        TCvServerModule calls = ServerCalls();
        try {
            const TWaitCursor wait;
            UpdateSiteNameOnHardware(calls, id, name);
        } catch (const std::exception &e) {
            // The name checks before the call; the call's own errors are
            // shown by it.
            Tell(e.what(), TMsgDlgType::Information);
        }
    } catch (const std::exception &e) {
        ReportClientException(e);
    }
    Refresh();
}

void TSiteConfigActions::UpdateSystemName()
{
    const TSiteConfigSelection selection = Selection();
    if (!selection.System)
        return;
    try {
        const TWaitCursor wait;
        ServerCalls().UpdateSiteNameFromHardware(selection.System->GetR3300ID());
    } catch (const std::exception &e) {
        ReportClientException(e);
        return;
    }
    Send(ConnectionUpdatedMessage, selection.System->GetConnectionInfoID());
    Send(MonitorUpdatedMessage, selection.System->GetR3300ID());
    Refresh();
}

// ---- string configuration ----

void TSiteConfigActions::UpdateVelto()
{
    const TSiteConfigSelection selection = Selection();
    if (!selection.System)
        return;
    const int id = selection.System->GetR3300ID();
    try {
        TIntegerValuePairs stored;
        TIntegerValuePairs merged;
        {
            const TWaitCursor wait;
            ServerCalls().SynchVeltoToMonitor(id, false, merged, stored);
        }
        TFormConfigurationDisplay dialog(FContext.Parent);
        dialog.ShowConfiguration(stored, merged);
        if (dialog.exec() != QDialog::Accepted)
            return;
        TIntegerValuePairs appliedStored;
        TIntegerValuePairs appliedMerged;
        const TWaitCursor wait;
        ServerCalls().SynchVeltoToMonitor(id, true, appliedMerged, appliedStored);
    } catch (const std::exception &e) {
        ReportClientException(e);
    }
    Refresh();
}

// ---- the controller's clock ----

void TSiteConfigActions::SyncToPC()
{
    const TSiteConfigSelection selection = Selection();
    const std::string zone = FContext.TimeZone ? FContext.TimeZone() : std::string();
    if (!selection.System || zone.empty())
        return;
    try {
        const TDateTime now = TTimeZoneUtilities::GetTimeInTimeZone(zone);
        if (now == TDateTime(0))
            return;
        {
            const TWaitCursor wait;
            ServerCalls().SetDateTimeOnR3300(selection.System->GetR3300ID(), now);
        }
        Tell("The time on the monitor was adjusted to \r\n" + TableDateTime(now), TMsgDlgType::Information);
    } catch (const std::exception &e) {
        ReportClientException(e);
    }
}

void TSiteConfigActions::SetDateTime()
{
    const TSiteConfigSelection selection = Selection();
    if (!selection.System)
        return;
    try {
        TDateTimeDialog dialog(FContext.Parent);
        if (dialog.exec() != QDialog::Accepted)
            return;
        const TDateTime chosen = dialog.FDateAndTime;
        TDateTime returned;
        {
            const TWaitCursor wait;
            returned = ServerCalls().SetDateTimeOnR3300(selection.System->GetR3300ID(), chosen);
        }
        const double difference = chosen - returned;
        const double days = std::trunc(difference);
        const std::string time = FormatDateTime("hh:nn:ss", TDateTime(std::abs(difference - days)));
        Tell("Monitor date was adjusted by " + std::to_string(static_cast<long long>(days)) +
                     " day(s) and time by " + time + ".\r\n\r\nMonitor " + TableDateTime(returned) + "\r\nVelto " +
                     TableDateTime(chosen),
             TMsgDlgType::Information);
    } catch (const std::exception &e) {
        ReportClientException(e);
    }
}

void TSiteConfigActions::CheckDateTime()
{
    const TSiteConfigSelection selection = Selection();
    if (!selection.System)
        return;
    try {
        TDateTime value;
        {
            const TWaitCursor wait;
            value = ServerCalls().GetDateTimeFromR3300(selection.System->GetR3300ID());
        }
        Tell(TableDateTime(value), TMsgDlgType::Information);
    } catch (const std::exception &e) {
        ReportClientException(e);
    }
}
