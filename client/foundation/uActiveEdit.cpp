#include "client/foundation/uActiveEdit.h"

#include "client/foundation/uControlColours.h"
#include "client/foundation/uCustomItemsComboBox.h"
#include "client/foundation/uDateEdit.h"
#include "client/foundation/uItemVCL.h"
#include "KroShare/uKroExceptions.h"

#include <QComboBox>
#include <QLineEdit>

#include <algorithm>
#include <typeindex>

using namespace kroshare;

namespace {

std::vector<std::unique_ptr<TControlProfile>> &Profiles()
{
    static std::vector<std::unique_ptr<TControlProfile>> profiles;
    return profiles;
}

QColor LookColour(const TActiveEdit &activeEdit)
{
    return activeEdit.Active() ? activeEdit.ColorActive() : activeEdit.ColorInActive();
}

// Edit boxes: the colour and read-only.
class TEditControlProfile final : public TControlProfile {
public:
    const QMetaObject &ControlClass() const override { return QLineEdit::staticMetaObject; }
    void ApplyProfile(QWidget &control, const TActiveEdit &activeEdit) const override
    {
        SetColourProperty(control, LookColour(activeEdit));
        control.setProperty("readOnly", !activeEdit.Active());
    }
};

// Date pickers: the colour, and disabled in the read-only look.
class TDateTimePickerProfile final : public TControlProfile {
public:
    const QMetaObject &ControlClass() const override { return TDateEdit::staticMetaObject; }
    void ApplyProfile(QWidget &control, const TActiveEdit &activeEdit) const override
    {
        SetColourProperty(control, LookColour(activeEdit));
        control.setProperty("enabled", activeEdit.Active());
    }
};

// Record drop-downs only, among the drop-downs: the colour and read-only.
class TComboBoxControlProfile final : public TControlProfile {
public:
    const QMetaObject &ControlClass() const override { return QComboBox::staticMetaObject; }
    void ApplyProfile(QWidget &control, const TActiveEdit &activeEdit) const override
    {
        if (!qobject_cast<TItemsComboBox *>(&control))
            return;
        SetColourProperty(control, LookColour(activeEdit));
        control.setProperty("readOnly", !activeEdit.Active());
    }
};

class TRadioGroupControlProfile final : public TControlProfile {
public:
    const QMetaObject &ControlClass() const override { return TRadioGroupItem::staticMetaObject; }
    void ApplyProfile(QWidget &control, const TActiveEdit &activeEdit) const override
    {
        SetColourProperty(control, LookColour(activeEdit));
        control.setProperty("readOnly", !activeEdit.Active());
    }
};

// Check boxes keep their colours: read-only and disabled in the read-only look.
class TCheckBoxControlProfile final : public TControlProfile {
public:
    const QMetaObject &ControlClass() const override { return TCheckBoxItem::staticMetaObject; }
    void ApplyProfile(QWidget &control, const TActiveEdit &activeEdit) const override
    {
        control.setProperty("readOnly", !activeEdit.Active());
        control.setProperty("enabled", activeEdit.Active());
    }
};

} // namespace

void RegisterProfile(std::unique_ptr<TControlProfile> profile)
{
    auto &profiles = Profiles();
    const std::type_index profileClass(typeid(*profile));
    if (std::any_of(profiles.begin(), profiles.end(),
                    [&](const auto &present) { return std::type_index(typeid(*present)) == profileClass; }))
        return;
    profiles.insert(profiles.begin(), std::move(profile));
}

void UnRegisterProfile(const std::type_info &profileClass)
{
    std::erase_if(Profiles(), [&](const auto &present) { return typeid(*present) == profileClass; });
}

int ProfileCount()
{
    return static_cast<int>(Profiles().size());
}

const TControlProfile &Profile(int index)
{
    if (index < 0 || index >= ProfileCount())
        throw EAssertionFailed("out of bounds");
    return *Profiles()[static_cast<std::size_t>(index)];
}

const TControlProfile *GetProfile(const QWidget &control)
{
    const QMetaObject *controlClass = control.metaObject();
    const auto &profiles = Profiles();
    const auto exact = std::find_if(profiles.begin(), profiles.end(),
                                    [&](const auto &profile) { return &profile->ControlClass() == controlClass; });
    if (exact != profiles.end())
        return exact->get();
    const auto ancestor = std::find_if(profiles.begin(), profiles.end(), [&](const auto &profile) {
        return controlClass->inherits(&profile->ControlClass());
    });
    return ancestor != profiles.end() ? ancestor->get() : nullptr;
}

void RegisterControlProfiles()
{
    RegisterProfile(std::make_unique<TEditControlProfile>());
    RegisterProfile(std::make_unique<TDateTimePickerProfile>());
    RegisterProfile(std::make_unique<TRadioGroupControlProfile>());
    RegisterProfile(std::make_unique<TComboBoxControlProfile>());
    RegisterProfile(std::make_unique<TCheckBoxControlProfile>());
}

void UnRegisterControlProfiles()
{
    for (const std::type_info *profileClass :
         {&typeid(TEditControlProfile), &typeid(TDateTimePickerProfile), &typeid(TRadioGroupControlProfile),
          &typeid(TComboBoxControlProfile), &typeid(TCheckBoxControlProfile)})
        UnRegisterProfile(*profileClass);
}

// ---- TActiveEdit ----

TActiveEdit::TActiveEdit(QObject *parent)
    : QObject(parent), FColorActive(WindowColour()), FColorInActive(ButtonFaceColour())
{
}

void TActiveEdit::SetActive(bool value)
{
    FActive = value;
    ApplyProfiles();
}

void TActiveEdit::SetColorActive(const QColor &colour)
{
    FColorActive = colour;
    ApplyProfiles();
}

void TActiveEdit::SetColorInActive(const QColor &colour)
{
    FColorInActive = colour;
    ApplyProfiles();
}

bool TActiveEdit::AddControl(QWidget &control)
{
    if (!AcceptControl(control))
        return false;
    FControls.emplace_back(&control);
    connect(&control, &QObject::destroyed, this, [this](QObject *gone) {
        std::erase_if(FControls, [gone](const QPointer<QWidget> &link) {
            return link.isNull() || static_cast<QObject *>(link.data()) == gone;
        });
    });
    ApplyProfile(control);
    return true;
}

bool TActiveEdit::AcceptControl(QWidget &) const
{
    return true;
}

QWidget *TActiveEdit::Control(int index) const
{
    if (index < 0 || index >= ControlCount())
        throw EAssertionFailed("out of bounds");
    return FControls[static_cast<std::size_t>(index)].data();
}

void TActiveEdit::ApplyProfiles()
{
    for (const QPointer<QWidget> &control : FControls)
        if (control)
            ApplyProfile(*control);
}

void TActiveEdit::ApplyProfile(QWidget &control) const
{
    if (const TControlProfile *profile = GetProfile(control))
        profile->ApplyProfile(control, *this);
}
