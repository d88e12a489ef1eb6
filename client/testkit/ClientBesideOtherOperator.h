#pragma once

#include "client/foundation/uClientDialogs.h"
#include "client/foundation/uVeltoClientIniConsts.h"
#include "client/testkit/LoggedInClient.h"
#include "client/testkit/OtherOperator.h"
#include "testing/uFakeClock.h"
#include "testing/uScriptedDialogs.h"

#include <QLocale>

#include <chrono>
#include <memory>

// The client under test beside the other operator's, for a suite that makes
// its world in SetUpTestSuite: per test the client logged in (as the
// administrator unless a test logs in again) with the soft timers on a fake
// clock that the test moves, dates in the en_GB forms, the dialog slot
// answered by a script and the client's settings as they were at the start
// again at the end. The test's thread only.
class TClientBesideOtherOperator : public TOtherOperatorCalls {
protected:
    void SetUp() override
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        FSettings = VeltoClientIniConsts();
        SetClientDialogs(Dialogs);
        LogInAs(World().Admin());
    }
    void TearDown() override
    {
        LogOut();
        ClearClientDialogs();
        SetVeltoClientIniConsts(FSettings);
        QLocale::setDefault(QLocale::c());
    }

    // Logs the client out and in again as the user.
    void LogInAs(const TDaemonUser &user)
    {
        LogOut();
        Client = std::make_unique<TLoggedInClient>(World(), user, &Clock);
        LoggedIn();
    }

    // A suite ends what it holds of the session (its view) before the
    // client goes, and starts what it needs once the client has logged in.
    virtual void LogOut() { Client.reset(); }
    virtual void LoggedIn() {}

    std::shared_ptr<TScriptedDialogs> Dialogs = std::make_shared<TScriptedDialogs>();
    TFakeClock Clock{std::chrono::system_clock::now()};
    std::unique_ptr<TLoggedInClient> Client;

private:
    TVeltoClientIniConsts FSettings;
};
