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

// A level the administrator made without either right the server's policy
// accepts for saving a report item: a request forced through the wizard
// meets the server's refusal, the wizard stays open and nothing is
// registered.
class ReportWizardRights : public TOtherOperatorCalls {
protected:
    static void SetUpTestSuite()
    {
        TOtherOperatorCalls::SetUpTestSuite();
        registerReportViewClasses();
    }
    static void SwitchOff(int level, int code)
    {
        TVeltoActionSettings settings;
        OtherClient().GetVeltoActionSettings(level, settings);
        for (TVeltoActionSetting *setting : settings.Records())
            if (setting->GetVeltoActionCode() == code) {
                setting->SetSettings(EncodeVeltoActionSettings(false, true));
                OtherClient().SetVeltoActionSetting(*setting);
                // The store has no reply: read back on the same connection,
                // so the change is in force before the Guest's login.
                const std::unique_ptr<TVeltoActionSetting> stored = TVeltoActionSetting::Create();
                OtherClient().GetVeltoActionSetting(setting->GetVeltoActionSettingID(), *stored);
                ASSERT_EQ(stored->GetSettings(), setting->GetSettings());
                return;
            }
        FAIL() << "the level has no setting of " << code;
    }
    static int GuestRequests()
    {
        TReportItems items;
        OtherClient().GetReportItems(UpperCase(World().Guest().Name), items);
        return items.Count();
    }
};

TEST_F(ReportWizardRights, ARefusedRequestKeepsTheWizardOpenAndRegistersNothing)
{
    const std::unique_ptr<TCvUser> guest = TCvUser::Create();
    OtherClient().GetUser(World().Guest().UserID, *guest);
    SwitchOff(guest->GetAccessLevel(), ACTION_REPORTS_NEW);
    SwitchOff(guest->GetAccessLevel(), ACTION_REPORTS_CANCEL);

    const auto dialogs = std::make_shared<TScriptedDialogs>();
    SetClientDialogs(dialogs);
    {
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
        EXPECT_EQ(wizard.LastRequestedID(), 0);
        EXPECT_EQ(GuestRequests(), 0);
    }
    ClearClientDialogs();
}
