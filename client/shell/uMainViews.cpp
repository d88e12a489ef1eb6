// The main window's view switching and its logged-in and logged-out looks.

#include "client/foundation/uBaseVeltoForm.h"
#include "client/foundation/uSecureAction.h"
#include "client/foundation/uCvRemoteProcClient.h"
#include "client/foundation/uSecureActionMgr.h"
#include "client/foundation/uVeltoClientIniConsts.h"
#include "client/shell/uLoginForm.h"
#include "client/shell/uMain.h"
#include "client/shell/uMainNavigator.h"
#include "client/shell/uMonitorStatusView.h"
#include "client/shell/uThermalRunawayBanner.h"
#include "client/shell/uVeltoClientFormConsts.h"
#include "platform/uProgramFolder.h"

#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>

// Returns with the slot filled, building the view on first use and reusing it afterwards. A
// placeholder is kept in the slot just like a real view. A new view is left hidden; showing it is
// up to ShowFormNew.
void TMainForm::CreateFormNew(TViewSlot slot, int tag)
{
    TBaseVeltoForm *&view = FViews[static_cast<std::size_t>(slot)];
    if (!view) {
        // A view whose class is not built yet shows the placeholder.
        const auto row = std::find_if(ViewCommands().begin(), ViewCommands().end(),
                                      [slot](const TViewCommand &command) { return command.Slot == slot && command.Create; });
        view = row != ViewCommands().end() ? row->Create(this) : new TLoginForm(this);
        view->hide();
    }
    view->setParent(pBody);
    FBodyLayout->addWidget(view);
    view->SetTag(tag);
}

// The tag is set before show() because a view may read it in its show event: TMonitorStatusView
// opens its detail page for tag 1.
void TMainForm::ShowFormNew(TViewSlot slot, int tag)
{
    if (FActiveForm)
        FActiveForm->hide();
    CreateFormNew(slot, tag);
    TBaseVeltoForm *view = View(slot);
    view->show();
    FActiveForm = view;
    FThermalRunawayBanner->SetButtonVisibility(slot != TViewSlot::FHomeView);
    // The real-time view polls only while it is the view shown.
    if (auto *monitor = dynamic_cast<TMonitorStatusView *>(View(TViewSlot::FMonitorStatusView)))
        monitor->SetFormSelected(view == monitor);
}

void TMainForm::SetLoggedIn(bool value)
{
    FLoggedOn = value;
    if (value) {
        pNavigator->show();
        mnView->menuAction()->setVisible(true);
        StatusPanel(0).setText(QString::fromStdString(VeltoClientIniConsts().CurrentUserName));
        SetSecureActions(true);
        // The home view comes last, once the commands have been enabled.
        RunCommand("anHomeView");
    } else {
        ShowFormNew(TViewSlot::FLoginForm, 0);
        pNavigator->hide();
        mnView->menuAction()->setVisible(false);
        SecureActionMgr().Clear();
        SetSecureActions(false);
        StatusPanel(0).clear();
        StatusPanel(2).clear();
    }
    UpdateCommandStates();
}

// This makes every command visible whatever value is, so anything that hides a command for the
// edition or the user must run after it.
void TMainForm::SetSecureActions(bool value)
{
    for (TSecureAction *command : FViewActions.Actions) {
        command->setEnabled(value);
        command->setVisible(true);
    }
}

void TMainForm::ConfigureLaptopMode()
{
    // Only the existence of the file counts; its content is not read.
    const bool exportEnabled = std::filesystem::exists(platform::ProgramFolder() + "/ExportEnabled");
    ::ConfigureLaptopMode(*FNavigator, LaptopModeEnabled(), exportEnabled, Command("anManualImport"));
}

void TMainForm::DestroyAllForms()
{
    // Cleared first, because ShowFormNew would otherwise call hide() on a deleted view.
    FActiveForm = nullptr;
    // FSiteConfigExView is passed over and keeps both its view and its pointer. The other slots
    // are set to null, which lets CreateFormNew build them afresh; deleting an empty slot does
    // nothing.
    for (std::size_t i = 0; i < FViews.size(); ++i) {
        if (static_cast<TViewSlot>(i) == TViewSlot::FSiteConfigExView)
            continue;
        delete FViews[i];
        FViews[i] = nullptr;
    }
}
