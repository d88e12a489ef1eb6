#include "KroShare/uKroDateTime.h"
#include "KroShare/uKroVersion.h"
#include "client/foundation/uControlColours.h"
#include "client/foundation/uErrorCodesList.h"
#include "client/foundation/uVeltoButtons.h"
#include "client/foundation/uVeltoClientIniConsts.h"
#include "client/foundation/uVeltoClientTimer.h"
#include "client/shell/uAboutBoxForm.h"
#include "client/shell/uCvDateTimePicker.h"
#include "client/shell/uDateTimeDialog.h"
#include "client/shell/uErrorListDialog.h"
#include "client/shell/uFormErrorCodes.h"
#include "client/shell/uVeltoClientFormConsts.h"
#include "client/testkit/LoggedInClient.h"
#include "qtplatform/tests/QtTestApplication.h"
#include "qtplatform/tests/WindowShot.h"
#include "server/calls/tests/R3300HandlerFixture.h"
#include "testing/uFakeClock.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <QDateTimeEdit>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <typeinfo>
#include <vector>

using namespace kroshare;
using namespace server;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Points the program folder (VELTO_HOME) at a temporary folder for the life
// of the object; what the folder holds is the test's to write.
class TProgramHome {
public:
    TProgramHome()
    {
        if (const char *old = std::getenv("VELTO_HOME"))
            FOld = old;
        ::setenv("VELTO_HOME", FFolder.Path().c_str(), 1);
    }
    ~TProgramHome()
    {
        if (FOld)
            ::setenv("VELTO_HOME", FOld->c_str(), 1);
        else
            ::unsetenv("VELTO_HOME");
    }
    TProgramHome(const TProgramHome &) = delete;
    TProgramHome &operator=(const TProgramHome &) = delete;

    void Write(const std::string &name, const std::string &text) const
    {
        std::ofstream(FFolder / name, std::ios::binary | std::ios::trunc) << text;
    }

private:
    TTempFolder FFolder;
    std::optional<std::string> FOld;
};

// The process's client settings with another server host while the object
// lives.
class TServerHostSetting {
public:
    explicit TServerHostSetting(const std::string &host) : FOld(VeltoClientIniConsts())
    {
        TVeltoClientIniConsts settings = FOld;
        settings.ServerHost = host;
        SetVeltoClientIniConsts(settings);
    }
    ~TServerHostSetting() { SetVeltoClientIniConsts(FOld); }
    TServerHostSetting(const TServerHostSetting &) = delete;
    TServerHostSetting &operator=(const TServerHostSetting &) = delete;

private:
    TVeltoClientIniConsts FOld;
};

class TLaptopMode {
public:
    explicit TLaptopMode(bool value) : FOld(LaptopModeEnabled()) { SetLaptopModeEnabled(value); }
    ~TLaptopMode() { SetLaptopModeEnabled(FOld); }
    TLaptopMode(const TLaptopMode &) = delete;
    TLaptopMode &operator=(const TLaptopMode &) = delete;

private:
    bool FOld;
};

// A tree row as the operator reads it: both cells and whether the first is
// bold (a group row).
using TRow = std::tuple<std::string, std::string, bool>;

std::vector<TRow> Rows(const QTreeWidget &tree)
{
    std::vector<TRow> rows;
    for (int i = 0; i < tree.topLevelItemCount(); ++i) {
        const QTreeWidgetItem &item = *tree.topLevelItem(i);
        EXPECT_FALSE(item.font(1).bold()) << "descriptions are never bold";
        rows.emplace_back(item.text(0).toStdString(), item.text(1).toStdString(), item.font(0).bold());
    }
    return rows;
}

std::string Entry(int number, const std::string &model, const std::string &group, const std::string &code,
                  const std::string &description)
{
    return "[Error" + std::to_string(number) + "]\r\nmodel=" + model + "\r\ngroup=" + group + "\r\ncode=" + code +
           "\r\ndescription=" + description + "\r\n";
}

// The shown window's picture.
QImage Shot(QWidget &window, const std::string &name)
{
    window.show();
    QCoreApplication::processEvents();
    SaveWindowShot(window, name);
    return window.grab().toImage();
}

} // namespace

TEST(LaptopModeText, NamesTheEditionByTheLaptopFlag)
{
    for (const auto &[laptop, text] : {std::pair{false, "Standard"}, std::pair{true, "Service"}}) {
        TLaptopMode mode(laptop);
        EXPECT_EQ(GetLaptopModeAsString(), text);
    }
}

TEST(AboutBox, LoggedOutShowsTheClientVersionTheSettingsHostAndAnUnknownServer)
{
    TServerHostSetting host("monitor.example.net");
    for (const bool laptop : {false, true}) {
        TLaptopMode mode(laptop);
        TAboutBoxForm box;
        EXPECT_EQ(box.windowTitle().toStdString(), "Velto");
        EXPECT_EQ(box.Title(), "About Velto");
        EXPECT_EQ(box.ServerVersion().text().toStdString(), "Unknown") << "before the first showing";
        const QImage shot = Shot(box, "AboutBoxLoggedOut");
        EXPECT_EQ(box.ClientVersion().text().toStdString(), ProgramVersion());
        EXPECT_EQ(box.ServerVersion().text().toStdString(), "Unknown");
        EXPECT_EQ(box.ServerAddress().text().toStdString(), "monitor.example.net");
        EXPECT_EQ(box.Edition().text().toStdString(), laptop ? "Service" : "Standard");
        // The title bar (gradient off) lies on the button face, its
        // picture at its left.
        EXPECT_EQ(shot.pixelColor(shot.width() - 3, 3), ButtonFaceColour());
        box.close();
    }
}

TEST(AboutBox, OkClosesTheModalBoxAccepted)
{
    TAboutBoxForm box;
    OnNextModal([](QWidget &modal) { modal.findChild<QPushButton *>("bnOk")->click(); });
    EXPECT_EQ(box.exec(), QDialog::Accepted);
}

class AboutBoxOnServer : public R3300HandlerCalls {
protected:
    static std::string BareVersion()
    {
        std::string version;
        World().LogIn(World().Admin())->Call("RPC_SERVERVERSION", {}, [&](auto &r) { version = r.GetParam(); });
        return version;
    }
};

TEST_F(AboutBoxOnServer, ShowsTheServersVersionOnlyWhenLoggedInAndUnknownWhenTheCallFails)
{
    const std::string version = BareVersion();
    ASSERT_FALSE(version.empty());
    TServerHostSetting host("velto-monitor.lan");
    TAboutBoxForm box;
    {
        TLoggedInClient client(World(), World().Admin());
        box.LoggedIn = false;
        Shot(box, "AboutBoxNotLoggedIn");
        EXPECT_EQ(box.ServerVersion().text().toStdString(), "Unknown") << "the main window says no login yet";
        box.close();

        box.LoggedIn = true;
        Shot(box, "AboutBox");
        EXPECT_EQ(box.ServerVersion().text().toStdString(), version);
        EXPECT_EQ(box.ServerAddress().text().toStdString(), "velto-monitor.lan");
        box.close();
    }
    // Logged out since: the call has no connection and fails.
    box.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(box.ServerVersion().text().toStdString(), "Unknown");
    box.close();
}

TEST_F(AboutBoxOnServer, KeepsUnknownWhenTheServerNoLongerAnswers)
{
    TAboutBoxForm box;
    box.LoggedIn = true;
    TLoggedInClient client(World(), World().Admin());
    World().Daemon().Stop();
    Shot(box, "AboutBoxServerStopped");
    EXPECT_EQ(box.ServerVersion().text().toStdString(), "Unknown");
    EXPECT_EQ(box.ClientVersion().text().toStdString(), ProgramVersion()) << "the rest is still filled";
    box.close();
}

class ErrorCodesWindow : public ::testing::Test {
protected:
    TProgramHome FHome;
};

TEST_F(ErrorCodesWindow, ListsEachModelsGroupsWithTheCodesOfThoseGroupsOfAnyModel)
{
    FHome.Write(ErrorCodesFileName,
                Entry(0, "R3300", "Voltage", "V01", "Cell voltage high") +
                    Entry(1, "R3300", "Temperature", "T01", "Ambient too warm") +
                    Entry(2, "R3302", "Communication", "C01", "No answer") +
                    Entry(3, "R3300", "Voltage", "V02", "Cell voltage low") +
                    // A controller entry of an R3300 group: listed under it.
                    Entry(4, "R3302", "Voltage", "V03", "String voltage") +
                    // The last entry of a code gives every showing of it
                    // its description, whatever the model.
                    Entry(5, "R3302", "Communication", "v01", "Bus voltage fault") +
                    "[Notes]\r\nmodel=R3300\r\ngroup=Ignored\r\ncode=X\r\n");
    TFormErrorCodes window;
    EXPECT_EQ(window.windowTitle().toStdString(), "Error Codes");
    EXPECT_EQ(window.Title(), "Error code descriptions");
    ASSERT_EQ(window.Pages().count(), 2);
    EXPECT_EQ(window.Pages().tabText(0).toStdString(), "Tarvik / R3400");
    EXPECT_EQ(window.Pages().tabText(1).toStdString(), "Controller");
    EXPECT_FALSE(window.isVisible()) << "made hidden";
    EXPECT_FALSE(window.isModal());

    EXPECT_EQ(Rows(window.TarvikTree()), (std::vector<TRow>{
                                             {"Voltage", "", true},
                                             {"V01", "Bus voltage fault", false},
                                             {"V02", "Cell voltage low", false},
                                             {"V03", "String voltage", false},
                                             {"Temperature", "", true},
                                             {"T01", "Ambient too warm", false},
                                         }));
    EXPECT_EQ(Rows(window.ControllerTree()), (std::vector<TRow>{
                                                 {"Communication", "", true},
                                                 {"C01", "No answer", false},
                                                 {"v01", "Bus voltage fault", false},
                                                 {"Voltage", "", true},
                                                 {"V01", "Bus voltage fault", false},
                                                 {"V02", "Cell voltage low", false},
                                                 {"V03", "String voltage", false},
                                             }));

    Shot(window, "ErrorCodes");
    window.findChild<QPushButton *>("bnClose")->click();
    EXPECT_FALSE(window.isVisible());
    window.show();
    EXPECT_EQ(window.TarvikTree().topLevelItemCount(), 6) << "alive and filled for the next showing";
    window.close();
}

TEST_F(ErrorCodesWindow, AModelWithoutEntriesOrAMissingFileGivesEmptyPages)
{
    {
        FHome.Write(ErrorCodesFileName, Entry(0, "R3300", "Voltage", "V01", "Cell voltage high"));
        TFormErrorCodes window;
        EXPECT_EQ(window.TarvikTree().topLevelItemCount(), 2);
        EXPECT_EQ(window.ControllerTree().topLevelItemCount(), 0);
    }
    fs::remove(fs::path(std::getenv("VELTO_HOME")) / ErrorCodesFileName);
    TFormErrorCodes window;
    EXPECT_EQ(window.TarvikTree().topLevelItemCount(), 0);
    EXPECT_EQ(window.ControllerTree().topLevelItemCount(), 0);
}

// The program's one error-list window lives from the first call on: this is
// the only test that makes it.
TEST(ErrorList, TheFirstCallsTextStaysAndEveryCallShowsTheWindowNonModal)
{
    ASSERT_EQ(ErrorListDialog(), nullptr);
    ShowErrorList("1,  First\r\n2,  Second\r\n\r\n10,  Tenth\r\n");
    TErrorListDialog *dialog = ErrorListDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(dialog->isModal());
    EXPECT_EQ(dialog->windowTitle().toStdString(), "Velto");
    EXPECT_EQ(dialog->Title(), "Error code descriptions");
    EXPECT_EQ(dialog->Memo().toPlainText().toStdString(), "1,  First\n2,  Second\n\n10,  Tenth");
    EXPECT_EQ(dialog->Memo().document()->blockCount(), 4);

    dialog->findChild<QPushButton *>("bnClose")->click();
    EXPECT_FALSE(dialog->isVisible());
    ShowErrorList(GetErrorCodeList());
    EXPECT_EQ(ErrorListDialog(), dialog) << "one window per program";
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->Memo().toPlainText().toStdString(), "1,  First\n2,  Second\n\n10,  Tenth");
    dialog->close();
}

class DateTimeDialog : public ::testing::Test {
protected:
    // 13:45:07.250 on 2 March 2026, local time.
    TFakeClock FClock{EncodeDateTime(2026, 3, 2, 13, 45, 7, 250)};
};

TEST_F(DateTimeDialog, OpensOnTheCurrentTimeAndShowsTheRunningTimeEveryHalfSecond)
{
    TDateTimeDialog dialog;
    EXPECT_EQ(dialog.Title(), "Set Monitor Date and Time");
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Velto");
    const QDateTime now(QDate(2026, 3, 2), QTime(13, 45, 7, 250));
    EXPECT_EQ(dialog.TimePicker().Picker().dateTime(), now);
    EXPECT_EQ(dialog.DatePicker().Picker().date(), now.date());
    EXPECT_EQ(dialog.TimePicker().Kind(), TCvDateTimePicker::TKind::Time);
    EXPECT_EQ(dialog.DatePicker().Kind(), TCvDateTimePicker::TKind::Date);
    EXPECT_TRUE(dialog.SetButton().isDefault());

    FClock.Advance(499ms);
    processtimers();
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Velto") << "not before half a second";
    FClock.Advance(1ms);
    processtimers();
    const std::string caption = dialog.windowTitle().toStdString();
    EXPECT_TRUE(caption.starts_with("Velto (") && caption.ends_with(")")) << caption;
    EXPECT_NE(caption.find("45:07"), std::string::npos) << caption;
    FClock.Advance(2s);
    processtimers();
    EXPECT_NE(dialog.windowTitle().toStdString().find("45:09"), std::string::npos)
        << dialog.windowTitle().toStdString();
    Shot(dialog, "DateTimeDialog");
    dialog.close();
}

TEST_F(DateTimeDialog, TakesTheDateOfOnePickerAndTheTimeOfTheOtherHoweverItCloses)
{
    for (const bool set : {true, false}) {
        SCOPED_TRACE(set ? "Set" : "Cancel");
        TDateTimeDialog dialog;
        dialog.DatePicker().Picker().setDateTime(QDateTime(QDate(2025, 12, 24), QTime(1, 2, 3)));
        dialog.TimePicker().Picker().setDateTime(QDateTime(QDate(2020, 1, 1), QTime(22, 30, 15)));
        OnNextModal([set](QWidget &modal) {
            modal.findChild<QPushButton *>(set ? "bnSet" : "bnCancel")->click();
        });
        EXPECT_EQ(dialog.exec(), set ? QDialog::Accepted : QDialog::Rejected);
        EXPECT_EQ(DateTimeToStr(dialog.FDateAndTime), DateTimeToStr(EncodeDateTime(2025, 12, 24, 22, 30, 15, 0)));
    }
}

TEST(CvDateTimePicker, KeepsItsCheckBoxStateWhenTheBoxOrTheWindowIsMadeAnew)
{
    QWidget first;
    auto *picker = new TCvDateTimePicker(&first);
    picker->SetShowCheckBox(true);
    picker->SetChecked(false);
    first.show();
    QCoreApplication::processEvents();

    picker->SetShowCheckBox(false);
    picker->SetShowCheckBox(true);
    EXPECT_FALSE(picker->Checked());
    EXPECT_FALSE(picker->Picker().isEnabled()) << "an unticked box greys the value";

    QWidget second;
    picker->setParent(&second);
    second.show();
    picker->show();
    QCoreApplication::processEvents();
    EXPECT_FALSE(picker->Checked());
    EXPECT_FALSE(picker->Picker().isEnabled());
    picker->SetChecked(true);
    EXPECT_TRUE(picker->Picker().isEnabled());
}

TEST(CvDateTimePicker, TheTimeKindShowsTheLongTimeWithoutAZoneAndNoCalendar)
{
    TCvDateTimePicker picker;
    picker.SetKind(TCvDateTimePicker::TKind::Time);
    EXPECT_FALSE(picker.Picker().calendarPopup());
    const QString format = picker.Picker().displayFormat();
    EXPECT_FALSE(format.contains(QLatin1Char('t'))) << format.toStdString();
    EXPECT_TRUE(format.contains(QStringLiteral("ss")));
    picker.SetKind(TCvDateTimePicker::TKind::Date);
    EXPECT_TRUE(picker.Picker().calendarPopup());
    EXPECT_EQ(picker.Picker().displayFormat(), QLocale().dateFormat(QLocale::ShortFormat));
}

TEST(VeltoButtons, EachFormButtonIsAVeltoButtonOfItsOwnTypeAndBehavesAsOne)
{
    const TVeltoButton plain;
    const std::vector<std::unique_ptr<TVeltoButton>> buttons = [] {
        std::vector<std::unique_ptr<TVeltoButton>> list;
        list.push_back(std::make_unique<TCvAddButton>());
        list.push_back(std::make_unique<TCvEditButton>());
        list.push_back(std::make_unique<TCvCancelButton>());
        list.push_back(std::make_unique<TCvDeleteButton>());
        list.push_back(std::make_unique<TCvSaveButton>());
        list.push_back(std::make_unique<TCvSearchButton>());
        return list;
    }();
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        EXPECT_EQ(buttons[i]->autoRaise(), plain.autoRaise());
        EXPECT_EQ(buttons[i]->focusPolicy(), plain.focusPolicy());
        for (std::size_t j = 0; j < i; ++j)
            EXPECT_NE(typeid(*buttons[i]), typeid(*buttons[j]));
    }
}
