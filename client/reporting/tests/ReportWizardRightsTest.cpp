/*
 * Takes the rights for creating and cancelling reports from the guest's level, logs the guest in
 * and sends a request through the wizard. The button must still be enabled, so that the refusal
 * comes from the server and not from the client. The outcome is read in three places: the scripted
 * dialogs, the wizard and the guest's item count on the server.
 */
#include "client/reporting/uNewReport.h"

#include "KroShare/uKroStrings.h"
#include "client/foundation/uClientDialogs.h"
#include "client/foundation/uClientReportInfo.h"
#include "client/foundation/uClientReportManager.h"
#include "client/foundation/uCvR3300Combobox.h"
#include "client/reporting/uReportForm.h"
#include "client/reporting/uReportViewRegistry.h"
#include "client/testkit/LoggedInClient.h"
#include "client/testkit/OtherOperator.h"
#include "model/jobs/uReportItem.h"
#include "model/users/uCvUser.h"
#include "model/users/uVeltoAction.h"
#include "model/users/uVeltoActionSetting.h"
#include "protocol/uCvServerModule.h"
#include "qtplatform/tests/QtTestApplication.h"
#include "testing/uScriptedDialogs.h"

#include <QAction>
#include <QCheckBox>
#include <QPushButton>

#include <memory>
#include <QTest>

#include <gtest/gtest.h>

using namespace kroshare;
using namespace model;
using namespace protocol;

// A level the administrator made without either right the server's policy
// accepts for saving a report item: a request forced through the wizard
// meets the server's refusal, the wizard stays open and nothing is
// registered.
class ReportWizardRights : public TOtherOperatorCalls {
protected:
    // Hides the base class's function of the same name, so it has to call that one itself; the
    // view classes are needed before a wizard can show a request view.
    static void SetUpTestSuite()
    {
        TOtherOperatorCalls::SetUpTestSuite();
        registerReportViewClasses();
    }
    static int GuestRequests() { return ReportItemCount(World().Guest().Name); }
};

TEST_F(ReportWizardRights, ARefusedRequestKeepsTheWizardOpenAndRegistersNothing)
{
    const int level = AccessLevelOf(World().Guest().UserID);
    // The rights belong to the level, not to the user, and are changed before the login below.
    SetLevelRight(level, ACTION_REPORTS_NEW, false);
    SetLevelRight(level, ACTION_REPORTS_CANCEL, false);

    const auto dialogs = std::make_shared<TScriptedDialogs>();
    // The script takes the refusal message in place of a real message box, which would wait for an
    // operator.
    SetClientDialogs(dialogs);
    {
        // The inner block ends the wizard, the report list and the login, in that order, before
        // the dialogs are cleared.
        const TLoggedInClient client(World(), World().Guest());
        TClientReportInfo requested(TClientReportManager::Singleton(), ReportsFolder());
        TfrmNewReport wizard;
        wizard.SetReportsStatus(&requested);
        wizard.SetReportTypes({rtSiteLog});
        wizard.show();
        wizard.ReportAction(rtSiteLog)->trigger();
        TReportForm &view = *wizard.View(rtSiteLog);
        view.cbSites->setCurrentIndex(view.cbSites->findText(QStringLiteral("North")));
        wizard.UpdateCommands();
        ASSERT_TRUE(wizard.bnGenerate->isEnabled());
        QTest::mouseClick(wizard.bnGenerate, Qt::LeftButton);

        EXPECT_EQ(dialogs->Messages(), std::vector<std::string>{"Access denied: SAVEREPORTITEM"});
        EXPECT_TRUE(wizard.isVisible());
        // 0 means that no request went through.
        EXPECT_EQ(wizard.LastRequestedID(), 0);
        EXPECT_EQ(GuestRequests(), 0);
    }
    ClearClientDialogs();
}
