/*
 * Checks how a widget's class picks its control profile from a shared registry, and how
 * TActiveEdit switches the controls added to it between read-only and editable. The fixture fills
 * the registry before each test and afterwards takes out the two profiles defined here, so that
 * counts and lookups do not depend on which test ran before. The later tests drive a TActiveEdit
 * and look at the widgets themselves.
 */
#include "client/foundation/uActiveEdit.h"

#include "client/foundation/uItemVCL.h"
#include "qtplatform/tests/QtTestApplication.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// A profile of a widget class that changes nothing.
template <const QMetaObject &TClass>
class TClassProfile final : public TControlProfile {
public:
    // Each meta object given as TClass makes a type of its own, which lets typeid tell the two
    // profiles below apart.
    const QMetaObject &ControlClass() const override { return TClass; }
    void ApplyProfile(QWidget &, const TActiveEdit &) const override {}
};
using TWidgetProfile = TClassProfile<QWidget::staticMetaObject>;
using TButtonProfile = TClassProfile<QAbstractButton::staticMetaObject>;

class ControlProfiles : public ::testing::Test {
protected:
    ControlProfiles() { RegisterControlProfiles(); }
    ~ControlProfiles() override
    {
        // This runs after each test, so unregistering a profile that the test never registered has
        // to be harmless.
        UnRegisterProfile(typeid(TWidgetProfile));
        UnRegisterProfile(typeid(TButtonProfile));
    }

    static std::string ProfileClass(const QWidget &control)
    {
        const TControlProfile *profile = GetProfile(control);
        return profile ? profile->ControlClass().className() : "none";
    }
};

TEST_F(ControlProfiles, TheFiveProfilesStandNewestFirstOnceEach)
{
    RegisterControlProfiles();
    ASSERT_EQ(ProfileCount(), 5);
    std::vector<std::string> classes;
    for (int index = 0; index < ProfileCount(); ++index)
        classes.push_back(Profile(index).ControlClass().className());
    EXPECT_EQ(classes, (std::vector<std::string>{"TCheckBoxItem", "QComboBox", "TRadioGroupItem", "TDateEdit",
                                                 "QLineEdit"}));
    // Five profiles have the indexes 0 to 4, so 5 is one past the end and -1 just before the
    // start. ADD_FAILURE is reached only when nothing is thrown.
    for (int index : {5, -1}) {
        try {
            Profile(index);
            ADD_FAILURE() << index;
        } catch (const EAssertionFailed &e) {
            EXPECT_STREQ(e.what(), "out of bounds");
        }
    }
}

TEST_F(ControlProfiles, TheExactClassComesFirstThenTheFirstAncestorFromTheFront)
{
    TCheckBoxItem boundBox;
    QCheckBox plainBox;
    TEditItem boundEdit;
    QLabel label;
    EXPECT_EQ(ProfileClass(boundBox), "TCheckBoxItem");
    // A profile serves its own class and the classes derived from it, so the one for TCheckBoxItem
    // does not reach a plain QCheckBox.
    EXPECT_EQ(ProfileClass(plainBox), "none");
    EXPECT_EQ(ProfileClass(boundEdit), "QLineEdit");
    EXPECT_EQ(ProfileClass(label), "none");

    RegisterProfile(std::make_unique<TButtonProfile>());
    EXPECT_EQ(ProfileClass(plainBox), "QAbstractButton");
    RegisterProfile(std::make_unique<TWidgetProfile>());
    EXPECT_EQ(ProfileCount(), 7);
    // QWidget is the more distant ancestor, but its profile was registered last and stands in
    // front, so it wins over QAbstractButton and QLineEdit. Only an exact match, as for the bound
    // box, still beats it.
    EXPECT_EQ(ProfileClass(plainBox), "QWidget");
    EXPECT_EQ(ProfileClass(boundEdit), "QWidget");
    EXPECT_EQ(ProfileClass(boundBox), "TCheckBoxItem");

    UnRegisterProfile(typeid(TWidgetProfile));
    EXPECT_EQ(ProfileClass(plainBox), "QAbstractButton");
    EXPECT_EQ(ProfileCount(), 6);
}

// Each control kind in the read-only and the editable look.
TEST_F(ControlProfiles, TheLooksMakeControlsReadOnlyOrEditableInTheirColours)
{
    const QColor editable("#fffbe0"), readOnly("#c8c8d0");
    struct TCase {
        const char *Name;
        std::function<QWidget *(QWidget &)> Make;
        // Answers whether the operator can change the control, and its colour.
        std::function<std::pair<bool, QColor>(QWidget &)> Look;
    };
    // The edits and the date picker show their colour in the Base role, the drop-down in Button
    // and the radio group in Window, so each case reads its own role.
    const auto base = [](QWidget &control) { return control.palette().color(QPalette::Base); };
    const std::vector<TCase> cases = {
        {"edit", [](QWidget &form) { return new TKrEdit(&form); },
         [&](QWidget &c) { return std::pair(!static_cast<QLineEdit &>(c).isReadOnly(), base(c)); }},
        {"bound edit", [](QWidget &form) { return new TEditItem(&form); },
         [&](QWidget &c) { return std::pair(!static_cast<QLineEdit &>(c).isReadOnly(), base(c)); }},
        {"date", [](QWidget &form) { return new TDateEditItem(&form); },
         [&](QWidget &c) { return std::pair(c.isEnabled(), base(static_cast<TDateEdit &>(c).Picker())); }},
        {"drop-down", [](QWidget &form) { return new TItemsComboBoxItem(&form); },
         [&](QWidget &c) {
             return std::pair(!static_cast<TItemsComboBox &>(c).ReadOnly(), c.palette().color(QPalette::Button));
         }},
        {"radio group", [](QWidget &form) { return new TRadioGroupItem(&form); },
         [&](QWidget &c) {
             return std::pair(!static_cast<TRadioGroupItem &>(c).ReadOnly(), c.palette().color(QPalette::Window));
         }},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // Declared before the edit, so the edit is destroyed while the control still exists; the
        // form then deletes the control as its child.
        QWidget form;
        TActiveEdit edit;
        QWidget *control = c.Make(form);
        ASSERT_TRUE(edit.AddControl(*control));
        // A new TActiveEdit is inactive, and adding a control applies that state at once, before
        // any colour is set.
        EXPECT_FALSE(c.Look(*control).first);
        edit.SetColorInActive(readOnly);
        EXPECT_EQ(c.Look(*control), std::pair(false, readOnly));
        edit.SetColorActive(editable);
        edit.SetActive(true);
        EXPECT_EQ(c.Look(*control), std::pair(true, editable));
        edit.SetActive(false);
        EXPECT_EQ(c.Look(*control), std::pair(false, readOnly));
    }
}

TEST_F(ControlProfiles, CheckBoxesAreDisabledAndPlainDropDownsUntouched)
{
    QWidget form;
    TActiveEdit edit;
    auto *box = new TCheckBoxItem(&form);
    auto *plain = new QComboBox(&form);
    // Taken before the box is added, so that a change made by the adding itself would show too. A
    // QComboBox does have a registered profile, yet a plain one must keep its palette and stay
    // enabled.
    const QPalette before = plain->palette();
    edit.AddControl(*box);
    edit.AddControl(*plain);
    edit.SetColorInActive(Qt::red);
    EXPECT_TRUE(box->ReadOnly());
    EXPECT_FALSE(box->isEnabled());
    EXPECT_EQ(plain->palette(), before);
    EXPECT_TRUE(plain->isEnabled());
    edit.SetActive(true);
    EXPECT_FALSE(box->ReadOnly());
    EXPECT_TRUE(box->isEnabled());
}

TEST_F(ControlProfiles, ADestroyedControlLeavesTheActiveEdit)
{
    TActiveEdit edit;
    auto first = std::make_unique<TKrEdit>();
    TKrEdit second;
    edit.AddControl(*first);
    edit.AddControl(second);
    // The edit has to drop the destroyed control by itself; a pointer left in its list would make
    // SetActive below reach a deleted widget.
    first.reset();
    ASSERT_EQ(edit.ControlCount(), 1);
    EXPECT_EQ(edit.Control(0), &second);
    edit.SetActive(true);
    EXPECT_FALSE(second.isReadOnly());
}

} // namespace
