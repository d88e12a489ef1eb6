#include "qtplatform/tests/QtTestApplication.h"
#include "adminutility/ui/uListSearchDialog.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <gmock/gmock.h>

#include <string>
#include <vector>

using namespace adminutility;
using ::testing::ElementsAreArray;

namespace {

std::vector<std::string> Listed(TListSearchDialog &dialog)
{
    std::vector<std::string> texts;
    const QListWidget *list = dialog.findChild<QListWidget *>("ListBox");
    for (int row = 0; row < list->count(); ++row)
        texts.push_back(list->item(row)->text().toStdString());
    return texts;
}

} // namespace

TEST(ListSearchDialog, FilterKeepsTheTextsContainingItInAnyCase)
{
    const std::vector<std::string> texts{"Admins", "Domain Users", "Backup Operators", "users-local"};
    TListSearchDialog dialog("velto Groups", texts);
    EXPECT_EQ(dialog.windowTitle().toStdString(), "velto Groups");
    EXPECT_THAT(Listed(dialog), ElementsAreArray(texts));
    struct TCase {
        std::string Filter;
        std::vector<std::string> Listed;
    };
    const TCase cases[] = {
        {"USER", {"Domain Users", "users-local"}},
        {"xyz", {}},
        {"ADMINS", {"Admins"}},
        {"", texts},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Filter);
        dialog.Filter(c.Filter);
        EXPECT_THAT(Listed(dialog), ElementsAreArray(c.Listed));
    }
}

// A clicked text goes into the field, and only "Select" makes it the value.
TEST(ListSearchDialog, ValueOnlyThroughSelect)
{
    TListSearchDialog closed("Groups", {"Admins", "Operators"});
    QListWidget *list = closed.findChild<QListWidget *>("ListBox");
    emit list->itemClicked(list->item(1));
    EXPECT_EQ(closed.findChild<QLineEdit *>("EditFilter")->text().toStdString(), "Operators");
    closed.reject();
    EXPECT_EQ(closed.Value(), "");

    TListSearchDialog chosen("Groups", {"Admins", "Operators"});
    list = chosen.findChild<QListWidget *>("ListBox");
    emit list->itemClicked(list->item(1));
    chosen.findChild<QPushButton *>("ButtonSelect")->click();
    EXPECT_EQ(chosen.Value(), "Operators");
    EXPECT_EQ(chosen.result(), QDialog::Accepted);
}
