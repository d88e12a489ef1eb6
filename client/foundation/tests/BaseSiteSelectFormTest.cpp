#include "client/foundation/uBaseSiteSelectForm.h"

#include "client/foundation/uCvR3300Combobox.h"
#include "client/foundation/uCvR3300GuiMgr.h"
#include "client/foundation/uCvR3300Lookup.h"
#include "client/foundation/uCvRemoteProcClient.h"
#include "client/testkit/CallSideLogin.h"
#include "qtplatform/tests/QtTestApplication.h"
#include "qtplatform/tests/WindowShot.h"

#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A site view that notes each key it is given, as a view reloads for it.
class TSiteView : public TBaseSiteSelectForm {
public:
    void SetID(std::int32_t value) override
    {
        Given.push_back(value);
        TBaseSiteSelectForm::SetID(value);
    }
    std::vector<std::int32_t> Given;
};

int IndexOf(const TCvSiteComboBox &picker, int key)
{
    return picker.findData(key);
}

} // namespace

// The world's two systems in the process's controller cache, loaded over the
// main connection (Admin) on the test's thread, the window thread.
class SiteSelectForm : public R3300HandlerCalls {
protected:
    static void SetUpTestSuite()
    {
        R3300HandlerCalls::SetUpTestSuite();
        ConnectMainRPCClient(CallSideOptions(World(), World().Admin()));
    }
    static void TearDownTestSuite()
    {
        TCvR3300GuiMgr::FreeSingleton();
        DisconnectRPC();
        R3300HandlerCalls::TearDownTestSuite();
    }

    // Clicks the search button and, in the search dialog, the system with
    // the key, or Cancel for 0.
    static void Search(TSiteView &view, int key)
    {
        OnNextModal([key](QWidget &modal) {
            auto &lookup = static_cast<TCvR3300Lookup &>(modal);
            if (key == 0) {
                lookup.btnCancel()->click();
                return;
            }
            const QString name = QString::fromStdString(TCvR3300GuiMgr::Singleton().GetSiteName(key));
            const QList<QListWidgetItem *> found = lookup.lbItems()->findItems(name, Qt::MatchExactly);
            ASSERT_EQ(found.size(), 1);
            lookup.lbItems()->setCurrentItem(found.front());
            SaveWindowShot(lookup, "find-system-dialog");
            lookup.btnSelect()->click();
            if (lookup.isVisible())
                lookup.btnCancel()->click();
        });
        view.findChild<QToolButton *>("SearchButton2")->click();
    }
};

TEST_F(SiteSelectForm, OpenedWithoutAKeyShowsNoSystemAndPickingOneSetsTheKey)
{
    TSiteView view;
    TCvSiteComboBox &picker = view.Sites();
    EXPECT_EQ(picker.count(), 2);
    EXPECT_EQ(picker.width(), 223);
    view.resize(700, 200);
    view.show();
    QApplication::processEvents();
    EXPECT_EQ(picker.currentIndex(), -1);
    EXPECT_EQ(view.ID(), 0);
    EXPECT_TRUE(view.Given.empty());
    // The bar along the top, however little the view shows below it.
    EXPECT_LT(picker.mapTo(&view, QPoint(0, 0)).y(), 35);
    SaveWindowShot(view, "site-view-none-chosen");

    picker.setCurrentIndex(IndexOf(picker, World().R3302()));
    EXPECT_EQ(view.ID(), World().R3302());
    EXPECT_EQ(view.Given, std::vector<std::int32_t>{World().R3302()});

    // A key given to the view is shown by its picker, once.
    view.SetID(World().R3300());
    EXPECT_EQ(picker.CurrentPrimaryKey(), World().R3300());
    EXPECT_EQ(view.Given, (std::vector<std::int32_t>{World().R3302(), World().R3300()}));

    // Showing a system in the picker alone leaves the key.
    view.SelectSiteIDFromList(World().R3302());
    EXPECT_EQ(picker.CurrentPrimaryKey(), World().R3302());
    EXPECT_EQ(view.ID(), World().R3300());
    EXPECT_EQ(view.Given.size(), 2u);
}

TEST_F(SiteSelectForm, SearchSetsTheChosenKeyAndCancelKeepsIt)
{
    TSiteView view;
    view.SetID(World().R3300());
    view.show();
    QApplication::processEvents();
    EXPECT_EQ(view.Sites().CurrentPrimaryKey(), World().R3300());

    Search(view, 0);
    EXPECT_EQ(view.ID(), World().R3300());
    EXPECT_EQ(view.Given, std::vector<std::int32_t>{World().R3300()});

    Search(view, World().R3302());
    EXPECT_EQ(view.ID(), World().R3302());
    EXPECT_EQ(view.Sites().CurrentPrimaryKey(), World().R3302());
    EXPECT_EQ(view.Given, (std::vector<std::int32_t>{World().R3300(), World().R3302()}));

    // Shown again, the view keeps its key and its picker shows it.
    view.hide();
    view.SelectSiteIDFromList(World().R3300());
    view.show();
    QApplication::processEvents();
    EXPECT_EQ(view.Sites().CurrentPrimaryKey(), World().R3302());
}
