#pragma once

#include "KroShare/uCVLocalMessage.h"
#include "client/foundation/uBaseVeltoForm.h"
#include "client/foundation/uClientMonitorQueue.h"
#include "client/foundation/uSecureAction.h"
#include "client/reporting/uDetailedStatusForm.h"
#include "client/shell/uViewCommands.h"

#include <QToolButton>

#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>

// Until the monitor status view exists: the main window's real-time view
// holding only its Detail page, as that view will hold it. The page runs on
// the view's own job queue, is selected while the view is shown, its "Save
// Report" (401) and "View Report" (403) are bound to SaveToFile and
// PreviewReport and enabled while DataReady holds, and the bus message
// "CLEVENT_CALL_STATUS_DETAIL_FORM" ("R3300ID=<key>;STRING=<n>;") shows
// that string. Window thread only; made by the main window after the login.
class TDetailPageStandIn : public TBaseVeltoForm {
public:
    explicit TDetailPageStandIn(QWidget *owner) : TBaseVeltoForm(owner)
    {
        aPreviewReport = Command("View Report", 403, [this] { FDetail->PreviewReport(); });
        aSaveReport = Command("Save Report", 401, [this] { FDetail->SaveToFile(); });
        for (TSecureAction *action : {aPreviewReport, aSaveReport}) {
            auto *button = new QToolButton(this);
            button->setDefaultAction(action);
            SiteBar().addWidget(button);
        }
        FDetail = new TDetailedStatusForm(this, FQueue);
        Body().addWidget(FDetail, 1);
        FQueue.SetJobComplete([this] { UpdateCommands(); });
        FListener.SetOnMessage([this](TCVLocalMessage &, const std::string &, const std::string &data) {
            const std::int32_t id = Field(data, "R3300ID");
            if (id != FQueue.R3300ID())
                FQueue.SetR3300ID(id);
            FDetail->Select(id, Field(data, "STRING"));
            UpdateCommands();
        });
        FListener.Messages().Add("CLEVENT_CALL_STATUS_DETAIL_FORM");
    }
    // The page goes before the queue it is registered with.
    ~TDetailPageStandIn() override
    {
        FListener.SetEnabled(false);
        delete FDetail;
    }

    TDetailedStatusForm &Detail() const { return *FDetail; }
    TClientMonitorQueue &Queue() { return FQueue; }

    TSecureAction *aPreviewReport;
    TSecureAction *aSaveReport;

protected:
    void showEvent(QShowEvent *event) override
    {
        TBaseVeltoForm::showEvent(event);
        FDetail->SetFormSelected(true);
    }
    void hideEvent(QHideEvent *event) override
    {
        FDetail->SetFormSelected(false);
        TBaseVeltoForm::hideEvent(event);
    }

private:
    template <typename THandler>
    TSecureAction *Command(const char *caption, int actionID, THandler handler)
    {
        auto *action = new TSecureAction(this);
        action->setText(caption);
        action->SetActionID(actionID);
        action->setEnabled(false);
        connect(action, &QAction::triggered, this, handler);
        return action;
    }
    void UpdateCommands()
    {
        aPreviewReport->setEnabled(FDetail->DataReady());
        aSaveReport->setEnabled(FDetail->DataReady());
    }
    // The value after "<name>=" in the ";"-separated fields; 0 when missing
    // or unreadable.
    static std::int32_t Field(std::string_view data, std::string_view name)
    {
        while (!data.empty()) {
            const std::size_t end = data.find(';');
            const std::string_view field = data.substr(0, end);
            if (const std::size_t equals = field.find('='); equals != std::string_view::npos &&
                                                              field.substr(0, equals) == name) {
                std::int32_t value = 0;
                const std::string_view text = field.substr(equals + 1);
                if (std::from_chars(text.data(), text.data() + text.size(), value).ec != std::errc())
                    return 0;
                return value;
            }
            if (end == std::string_view::npos)
                break;
            data.remove_prefix(end + 1);
        }
        return 0;
    }

    TClientMonitorQueue FQueue;
    TDetailedStatusForm *FDetail;
    TCVLocalMessage FListener{"TDetailPageStandIn"};
};

// Puts the stand-in into the main window's real-time view slot for as long
// as it lives.
class TDetailPageStandInFactory {
public:
    TDetailPageStandInFactory()
    {
        SetStandInViewFactory(TViewSlot::FMonitorStatusView,
                              [](QWidget *owner) -> TBaseVeltoForm * { return new TDetailPageStandIn(owner); });
    }
    ~TDetailPageStandInFactory() { SetStandInViewFactory(TViewSlot::FMonitorStatusView, {}); }
    TDetailPageStandInFactory(const TDetailPageStandInFactory &) = delete;
    TDetailPageStandInFactory &operator=(const TDetailPageStandInFactory &) = delete;
};
