#pragma once

#include "client/foundation/uVeltoClientTimer.h"

#include <QObject>

#include <functional>
#include <memory>
#include <string>

namespace model {
class TConnectionInfo;
class TConnectionInfoes;
class TCvR3300;
} // namespace model

class QWidget;
class TClientMonitorQueue;

// The system the Systems view has selected and its connection record in the
// view's working list; either may be null.
struct TSiteConfigSelection {
    model::TCvR3300 *System = nullptr;
    model::TConnectionInfo *Connection = nullptr;
};

// What the Systems view hands its actions. Borrowed objects and what the
// callbacks reach live as long as the view, which owns the actions.
struct TSiteConfigActionsContext {
    // Parent of the dialogs the actions open.
    QWidget *Parent = nullptr;
    // The view's job queue, on which the laptop connection check runs.
    TClientMonitorQueue *Queue = nullptr;
    // The server runs as the laptop edition (the shell's flag at login).
    bool Laptop = false;
    // The selection at the moment of asking.
    std::function<TSiteConfigSelection()> Selected;
    // The view's working connection list, for Disable All and Enable All.
    std::function<model::TConnectionInfoes &()> Connections;
    // The name chosen in the view's time-zone list, empty when none.
    std::function<std::string()> TimeZone;
    // Repaints the view between steps and after an action ends (its action
    // states follow Busy()).
    std::function<void()> Refresh;
    // Whether Shift is held now; empty asks the keyboard.
    std::function<bool()> ShiftHeld;
};

// The Systems view's connection and controller actions: enabling and
// disabling one system's connection (with the laptop edition's questions and
// connection check), the limits download after enabling, Disable All and
// Enable All, the controller's name, string configuration and clock.
//
// Window thread only. The server calls use the main connection. An action
// that pauses (enabling's 1000 ms waits, the name-check retry, the laptop
// edition's retry with a changed host) returns at once and goes on from a
// soft timer, so pauses follow the process clock (KroClockNow); while one is
// pending Busy() holds and the view keeps its actions disabled. Actions
// started while Busy() do nothing. Destroying the object drops what is
// pending. Messages go to the operator through the client's dialog slot.
class TSiteConfigActions {
public:
    explicit TSiteConfigActions(TSiteConfigActionsContext context);
    ~TSiteConfigActions();
    TSiteConfigActions(const TSiteConfigActions &) = delete;
    TSiteConfigActions &operator=(const TSiteConfigActions &) = delete;

    // An enabling or its retry is pending.
    bool Busy() const;

    // Enable or Disable of the selected system's connection, by the state of
    // its record in the working list.
    void ChangeSiteState();
    // Disable All (false) or Enable All (true) over the working list.
    void SetAllConnectionsState(bool enabled);

    // Laptop edition: whether the operator lets the system be disabled
    // (queued downloads, discharge memories, limits being synchronised).
    bool CanDisableSite(const model::TCvR3300 &system);
    // Queues the download of the system's limits on every string.
    void StartDownloadLimits(int r3300Id);

    // Alter System (R3300): the controller's name against the stored one,
    // or a new name.
    void AlterSystem();
    // Update System Name (R3302): the server takes the controller's name.
    void UpdateSystemName();
    // Update Velto: compares the stored string configuration with the
    // controller's and applies the merged one after "Apply".
    void UpdateVelto();
    // Sync to PC: the controller's clock to the current time of the chosen
    // time zone.
    void SyncToPC();
    // Set Date/Time: the controller's clock to a time the operator picks.
    void SetDateTime();
    // Check Date/Time: shows the controller's clock.
    void CheckDateTime();

private:
    struct TEnabling;

    TSiteConfigSelection Selection() const;
    bool ShiftHeld() const;
    void Refresh() const;
    // Runs step after the pause on the soft timer; what it raises ends the
    // enabling through its error path.
    void After(std::uint32_t ms, std::function<void()> step);
    void ChangeSiteStateNow();
    void EnableNormal();
    void CheckSiteNameTry();
    void CheckSiteNameAnswer(bool answer);
    void EnableLaptop(model::TConnectionInfo &copy);
    void FinishEnabling(const model::TConnectionInfo &copy);
    void FailEnabling(const std::string &message);
    void EndEnabling();

    TSiteConfigActionsContext FContext;
    // The enabling under way, null when none.
    std::unique_ptr<TEnabling> FEnabling;
    // Set by the laptop edition's changed host: one more run after 1000 ms.
    bool FRetry = false;
    TVCTimer FTimer;
    std::function<void()> FStep;
    // Posted steps die with it.
    QObject FStepContext;
};
