/*
 * Drives the program's main window the way a user would and then reads back what one Save left on
 * disk. Values go into the widgets of two pages, found by object name, and the window's save
 * button carries both pages to storage together. The checks use fresh readers over the same
 * temporary folder, so they see the settings file and the credentials store and not the window's
 * memory.
 */
#include "qtplatform/tests/QtTestApplication.h"
#include "adminutility/ui/uMainForm.h"

#include "KroShare/uIniFile.h"
#include "KroShare/uVeltoSecurity.h"
#include "adminutility/ui/tests/AdminHomeFixture.h"
#include "services/uEmailConfiguration.h"

#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTime>
#include <QTimeEdit>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

using namespace kroshare;

using namespace adminutility;

namespace {

// The program's window over the shipped settings files (AdminHomeFixture).
class SaveThroughPages : public AdminHomeFixture {
protected:
    // Static and given the page as an argument, because one test takes widgets from several pages
    // of the same window.
    template <typename T> static T &Child(QWidget &page, const char *name)
    {
        T *child = page.findChild<T *>(name);
        if (!child)
            throw std::runtime_error(std::string("no ") + name);
        return *child;
    }
};

} // namespace

// The alarm window and limit set on the Alarms page and StartTLS with an
// account on the Email Settings page reach the dispatcher's file and the
// credentials store through one Save; the file keeps no account.
TEST_F(SaveThroughPages, AlarmWindowAndStartTlsAccountReachTheDispatcher)
{
    // A user name already in the file before the window reads it, so the save has to remove one
    // and not merely refrain from writing it.
    TIniFile(FTemp.File("CvEmailDispatcher.ini")).WriteString("server", "username", "former");
    TMainForm window(Options());
    window.show();
    ASSERT_TRUE(FDialogs.Messages().empty()) << FDialogs.Messages().front();

    window.ShowPage(FPAGE_ALARMS);
    QWidget &alarms = *window.Page(FPAGE_ALARMS);
    Child<QRadioButton>(alarms, "RadioButtonSpecifiedHours").setChecked(true);
    Child<QTimeEdit>(alarms, "TimePickerStart").setTime(QTime(8, 0));
    Child<QTimeEdit>(alarms, "TimePickerEnd").setTime(QTime(18, 0));
    Child<QSpinBox>(alarms, "SpinEditLimit").setValue(5);

    window.ShowPage(FPAGE_EMAIL);
    QWidget &email = *window.Page(FPAGE_EMAIL);
    Child<QComboBox>(email, "ComboSecurity").setCurrentText("StartTLS");
    Child<QRadioButton>(email, "RadioUserAuthentication").setChecked(true);
    Child<QLineEdit>(email, "EditUsername").setText("alarms@site.example.org");
    Child<QLineEdit>(email, "EditPassword").setText("s3cret, with blanks");

    window.ButtonSaveClick();
    EXPECT_TRUE(FDialogs.Messages().empty()) << FDialogs.Messages().front();

    // Reads the folder as the dispatcher does, after the window has saved.
    TEmailConfiguration dispatcher(FTemp.Path().string());
    dispatcher.ReadConfiguration();
    EXPECT_NEAR(dispatcher.TimeWindowStart.Value, EncodeTime(8, 0, 0, 0).Value, 1e-9);
    EXPECT_NEAR(dispatcher.TimeWindowStop.Value, EncodeTime(18, 0, 0, 0).Value, 1e-9);
    EXPECT_EQ(dispatcher.NotificationsLimit, 5);
    const TMemIniFile file(FTemp.File("CvEmailDispatcher.ini"));
    // The single choice "StartTLS" is stored as two flags, and both have to be true.
    EXPECT_EQ(file.ReadString("Server", "ssl", ""), "true");
    EXPECT_EQ(file.ReadString("Server", "tls", ""), "true");
    for (const char *key : {"username", "password", "encrypted"})
        EXPECT_FALSE(file.ValueExists("Server", key)) << key;

    const TVeltoSecurity store(FTemp.File("security.dat"));
    EXPECT_EQ(store.ReadData(VeltoSecuritySlot::MailAuthentication), "TRUE");
    EXPECT_EQ(store.ReadData(VeltoSecuritySlot::MailUser), "alarms@site.example.org");
    // The comma and the blanks have to come back unchanged.
    EXPECT_EQ(store.ReadData(VeltoSecuritySlot::MailPassword), "s3cret, with blanks");
}
