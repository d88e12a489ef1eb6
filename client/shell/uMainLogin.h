#pragma once

#include "KroShare/uThreadSafeContainers.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace kroshare;

class QWidget;
class TCvMessageReceiver;

// The main window's login: its Windows-domain facts, the login steps and the
// notification receiver. Window thread only. The pending-notice list must
// outlive the object.
class TMainLogin {
public:
    struct THooks {
        // The main window's Log out command (guarded: it acts only while a
        // main connection exists).
        std::function<void()> RunLogout;
        // Before the login dialog shows.
        std::function<void()> ShowConnectMenu;
        // After a dialog login: visible only in legacy mode.
        std::function<void(bool visible)> SetConnectMenuVisible;
        // The profile name changed after a dialog login.
        std::function<void()> PlaceWindowFromSettings;
    };

    // How long the credential probe waits between its two attempts, by the
    // process's clock (KroClockNow).
    static constexpr std::chrono::milliseconds ProbePause{1000};

    TMainLogin(TThreadSafeList &pendingNotices, THooks hooks);
    ~TMainLogin();
    TMainLogin(const TMainLogin &) = delete;
    TMainLogin &operator=(const TMainLogin &) = delete;

    // FDomainName, FDomainUser, FDomainGroups. Raises when the process's
    // user cannot be named.
    void LoadDomainGroups();
    // The shared account's silent login with the notification receiver;
    // false leaves no main connection.
    bool DoGlobalLogin();
    // The login half of ConnectToServer: runs only when no main connection
    // exists; profileFile is the window's FIniWorkFile and gains ".ini"
    // after a dialog login; parent centres the dialog.
    void ConnectToServer(bool autoConnect, std::string &profileFile, QWidget *parent);
    // Probes the current credentials, then their older reading, and keeps
    // the pair that worked as the current one; leaves no main connection.
    // Runs only when none exists; errors are ignored.
    void TestConnectToServer(bool keepLoggedIn, const std::string &profileFile);
    bool HasMessageReceiver() const { return FRPCMessageReceiver != nullptr; }
    // Ends and frees the receiver; errors are ignored.
    void TerminateMessageReceiver();

    const std::string &DomainName() const { return FDomainName; }
    const std::string &DomainUser() const { return FDomainUser; }
    const std::vector<std::string> &DomainGroups() const { return FDomainGroups; }

private:
    // Opens the notification receiver as the user; on failure tells the
    // operator, runs Log out and answers false.
    bool CreateMessageReceiver(const std::string &user, const std::string &password);
    // One probe attempt through an unshown dialog; the main connection is
    // released after it.
    bool ProbeLogin(bool keepLoggedIn, const std::string &profileFile);

    TThreadSafeList &FPendingNotices;
    const THooks FHooks;
    std::string FDomainName;
    std::string FDomainUser;
    std::vector<std::string> FDomainGroups;
    std::unique_ptr<TCvMessageReceiver> FRPCMessageReceiver;
};

// The main window's profile name up to ".ini" (found without regard to
// case), or the whole name when it has none.
std::string ProfileNameOf(const std::string &profileFile);
