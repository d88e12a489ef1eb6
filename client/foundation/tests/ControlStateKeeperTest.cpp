/*
 * Checks that the values of a report form's controls survive closing and reopening through an INI
 * file, and that controls outside the kept set are neither saved nor loaded. Each view test builds
 * a form, hands it to a keeper under a section name and compares the controls; LoadFormState also
 * tells the keeper which form and section a later SaveFormState writes. The temperature box
 * follows the client's unit setting instead of a stored value. The environment and the client
 * settings are shared by the whole process, so the fixture puts both back after each test.
 */
#include "client/foundation/uControlStateKeeper.h"
#include "client/foundation/tests/ControlStateKeeperTest.h"
#include "client/foundation/uCvFloatSpinEdit.h"
#include "client/foundation/uCvSpinEdit.h"
#include "client/foundation/uVeltoClientIniConsts.h"

#include "KroShare/uIniFile.h"
#include "qtplatform/tests/QtTestApplication.h"
#include "testing/uTestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace kroshare;

namespace {

// A report view as designed: the kept controls carry tag 100, the others
// another tag or none.
struct TReportView {
    // Parent of all the controls below, directly or through the group, so Qt deletes them with it
    // and the raw pointers own nothing.
    QWidget Form;
    QSpinBox *Days;
    QCheckBox *Summary;
    QCheckBox *Details;
    TDerivedCheckBox *Derived;
    TCvIntegerSpinEdit *Strings;
    TCvFloatSpinEdit *Limit;
    TCvSpinEdit *Plain;
    QSpinBox *Untagged;
    QComboBox *Temperature;

    TReportView()
    {
        // Created with the form as parent, the layout becomes the form's own, and Add then finds
        // it through parent->layout(). The group has none, so the days box is just its child.
        auto *layout = new QVBoxLayout(&Form);
        // Nested one level: every control of the form counts, not only its
        // direct children.
        auto *group = new QWidget(&Form);
        layout->addWidget(group);
        Days = Add<QSpinBox>(group, "udDays", 100);
        Days->setRange(0, 999);
        Days->setValue(7);
        Summary = Add<QCheckBox>(&Form, "cbSummary", 100);
        Details = Add<QCheckBox>(&Form, "cbDetails", 5);
        Derived = Add<TDerivedCheckBox>(&Form, "cbDerived", 100);
        Strings = Add<TCvIntegerSpinEdit>(&Form, "seStrings", 100);
        Strings->SetValue(1);
        Limit = Add<TCvFloatSpinEdit>(&Form, "seLimit", 100);
        // Two decimals make 1.5 read "1.50", the text the tests compare.
        Limit->SetPrecision(2);
        Limit->SetValue(1.5);
        // Has the kept tag but not a kept class, so the tag alone does not get a control saved.
        Plain = Add<TCvSpinEdit>(&Form, "sePlain", 100);
        Untagged = Add<QSpinBox>(&Form, "udUntagged", 0);
        Temperature = Add<QComboBox>(&Form, "cbTemperature", 0);
        Temperature->addItems({"Celsius", "Fahrenheit"});
        // Adding entries to an empty box selects the first one. Clearing that lets a later index
        // of 0 prove that the keeper chose it.
        Temperature->setCurrentIndex(-1);
    }

    template <class TControl> TControl *Add(QWidget *parent, const char *name, int tag)
    {
        auto *control = new TControl(parent);
        // The object name becomes part of the key in the file: "udDays" is stored as
        // "udDays_value".
        control->setObjectName(name);
        // With tag 0 the property is left unset, so the control has no tag at all instead of one
        // with the value 0.
        if (tag != 0)
            control->setProperty("tag", tag);
        if (parent->layout())
            parent->layout()->addWidget(control);
        return control;
    }
};

// The config folder points at the test's own folder, and the temperature
// unit of the client's settings is the test's to choose.
class ControlStateKeeper : public ::testing::Test {
protected:
    ControlStateKeeper() : FSettings(VeltoClientIniConsts())
    {
        // The text is copied before setenv, which may invalidate the pointer that getenv returned.
        if (const char *old = std::getenv("XDG_CONFIG_HOME"))
            FOldConfig = old;
        setenv("XDG_CONFIG_HOME", Folder.Path().c_str(), 1);
    }
    ~ControlStateKeeper() override
    {
        SetVeltoClientIniConsts(FSettings);
        // An empty optional means the variable was not set, which differs from set but empty, so
        // it is then removed instead of being set to "".
        if (FOldConfig)
            setenv("XDG_CONFIG_HOME", FOldConfig->c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
    }

    void UseTemperatureUnit(const std::string &unit)
    {
        // Starts from the settings saved at construction, so repeated calls change only the unit
        // and do not build on each other.
        TVeltoClientIniConsts settings = FSettings;
        settings.TemperatureUnit = unit;
        SetVeltoClientIniConsts(settings);
    }
    std::filesystem::path File() const { return Folder.Path() / "Corvane/Velto/ReportParameters.ini"; }

    TTempFolder Folder;

private:
    TVeltoClientIniConsts FSettings;
    std::optional<std::string> FOldConfig;
};

TEST_F(ControlStateKeeper, TheFileLiesInTheConfigFolder)
{
    EXPECT_EQ(TControlStateKeeper::FileName(), File().string());
}

TEST_F(ControlStateKeeper, AFirstOpeningShowsTheDesignedValues)
{
    TReportView view;
    TControlStateKeeper keeper;
    keeper.LoadFormState("Discharge", &view.Form);
    EXPECT_EQ(view.Days->value(), 7);
    EXPECT_FALSE(view.Summary->isChecked());
    EXPECT_EQ(view.Strings->text(), "1");
    EXPECT_EQ(view.Limit->text(), "1.50");
    EXPECT_FALSE(std::filesystem::exists(File())) << "loading writes nothing";
}

TEST_F(ControlStateKeeper, SavedValuesComeBackThroughAnotherKeeper)
{
    {
        // This view and keeper are destroyed before the form is reopened, so the values can come
        // back only through the file.
        TReportView view;
        TControlStateKeeper keeper;
        // Nothing is stored yet, but this call is needed: without it SaveFormState has no form and
        // writes nothing.
        keeper.LoadFormState("Discharge", &view.Form);
        view.Days->setValue(30);
        view.Summary->setChecked(true);
        // Changed although it must not be kept, as are the derived, plain and untagged controls,
        // so that a wrongly saved value would show up.
        view.Details->setChecked(true);
        view.Derived->setChecked(true);
        view.Strings->SetValue(12);
        view.Limit->SetValue(2.25);
        view.Plain->SetValue(9);
        view.Untagged->setValue(9);
        keeper.SaveFormState();
    }
    const TIniFile ini(File().string());
    EXPECT_EQ(ini.ReadSection("Discharge"),
              (std::vector<std::string>{"udDays_value", "cbSummary_value", "seStrings_value", "seLimit_value"}))
        << "tag 100 and the exact classes only, in component order";

    TReportView reopened;
    TControlStateKeeper keeper;
    keeper.LoadFormState("Discharge", &reopened.Form);
    EXPECT_EQ(reopened.Days->value(), 30);
    EXPECT_TRUE(reopened.Summary->isChecked());
    EXPECT_EQ(reopened.Strings->Value(), 12);
    EXPECT_EQ(reopened.Limit->text(), "2.25");
    EXPECT_FALSE(reopened.Details->isChecked());
    EXPECT_FALSE(reopened.Derived->isChecked());
    EXPECT_EQ(reopened.Plain->Value(), 0);

    TReportView otherView;
    // The same keeper moves on to a second form; its section holds nothing, so the designed 7
    // stays although "Discharge" has 30.
    keeper.LoadFormState("Ohmic", &otherView.Form);
    EXPECT_EQ(otherView.Days->value(), 7) << "each view keeps its own section";
}

TEST_F(ControlStateKeeper, OnlyControlsWithAStoredValueChange)
{
    // No keeper has saved yet, so the test makes the folder for the file it writes by hand.
    std::filesystem::create_directories(File().parent_path());
    // Still open while the keeper loads, so the test relies on each write reaching the file at
    // once.
    TIniFile ini(File().string());
    ini.WriteInteger("Discharge", "udDays_value", 90);
    ini.WriteBool("Discharge", "cbDetails_value", true);

    TReportView view;
    TControlStateKeeper keeper;
    keeper.LoadFormState("Discharge", &view.Form);
    EXPECT_EQ(view.Days->value(), 90);
    EXPECT_FALSE(view.Details->isChecked()) << "another tag is never read";
    EXPECT_EQ(view.Strings->text(), "1");
    EXPECT_EQ(view.Limit->text(), "1.50");
}

TEST_F(ControlStateKeeper, SavingWithoutAFormWritesNothing)
{
    TControlStateKeeper keeper;
    keeper.SaveFormState();
    EXPECT_FALSE(std::filesystem::exists(File()));
}

TEST_F(ControlStateKeeper, TheTemperatureBoxFollowsTheClientsUnit)
{
    struct TCase {
        std::string Unit;
        int Selected;
    };
    // The index is the place in the view's list: "f" picks Fahrenheit at 1 and "c" Celsius at 0,
    // while "k" matches neither and leaves the cleared selection of -1.
    for (const TCase &c : {TCase{"f", 1}, TCase{"c", 0}, TCase{"k", -1}}) {
        SCOPED_TRACE(c.Unit);
        // Set before LoadFormState, which is where the keeper applies the unit to the box.
        UseTemperatureUnit(c.Unit);
        TReportView view;
        TControlStateKeeper keeper;
        keeper.LoadFormState("Discharge", &view.Form);
        EXPECT_EQ(view.Temperature->currentIndex(), c.Selected);
    }
}

} // namespace
