/*
 * Saves the values of marked controls on a form to an ini file and puts them back later.
 * LoadFormState remembers the form and its section name, and SaveFormState writes to that same
 * section, so it does nothing until a form has been loaded. Both walk all nested child widgets and
 * choose the value type by the control's class.
 */
#include "client/foundation/uControlStateKeeper.h"

#include "client/foundation/uCvFloatSpinEdit.h"
#include "client/foundation/uCvSpinEdit.h"
#include "client/foundation/uVeltoClientIniConsts.h"

#include "KroShare/uIniFile.h"
#include "KroShare/uKroExceptions.h"
#include "KroShare/uKroSystem.h"
#include "KroShare/uKroUtils.h"
#include "model/rules/uMeasurementCodeConv.h"

#include <QCheckBox>
#include <QComboBox>
#include <QSpinBox>
#include <QVariant>
#include <QWidget>

#include <filesystem>

using namespace kroshare;
using namespace model;

namespace {

// The tag of the controls whose values are kept.
constexpr int KeptTag = 100;

std::string Key(const QWidget &control)
{
    // A control named "edDays" is stored as "edDays_value", so names must be unique within a form
    // or the controls share one entry.
    return control.objectName().toStdString() + "_value";
}

bool Kept(const QWidget &control)
{
    return control.property("tag").toInt() == KeptTag;
}

template <class TControl> TControl *Exactly(QWidget *control)
{
    // Compares the meta object itself, so a subclass with its own Q_OBJECT is refused where
    // qobject_cast would accept it. A kept control of a class not tested for is passed over
    // without an error.
    return control->metaObject() == &TControl::staticMetaObject ? static_cast<TControl *>(control) : nullptr;
}

} // namespace

TControlStateKeeper::TControlStateKeeper() : FIniFile(std::make_unique<TIniFile>(FileName())) {}

TControlStateKeeper::~TControlStateKeeper() = default;

std::string TControlStateKeeper::FileName()
{
    return GetFolder(TFolderType::PrivateAppDataRoaming) + "/Corvane/Velto/ReportParameters.ini";
}

void TControlStateKeeper::LoadFormState(const std::string &name, QWidget *form)
{
    FForm = form;
    FName = name;
    for (QWidget *control : form->findChildren<QWidget *>()) {
        // Runs ahead of the tag test, so this box follows the client's temperature unit whether or
        // not it is marked. A unit missing from the box leaves the selection alone.
        if (control->objectName() == "cbTemperature") {
            if (auto *combo = qobject_cast<QComboBox *>(control)) {
                const std::string unit = TemperatureUnitToDescription(VeltoClientIniConsts().TemperatureUnit);
                if (const int index = combo->findText(QString::fromStdString(unit), Qt::MatchExactly); index >= 0)
                    combo->setCurrentIndex(index);
            }
        }
        // Without a stored entry the control keeps the value it was designed with.
        if (!Kept(*control) || !FIniFile->ValueExists(FName, Key(*control)))
            continue;
        const std::string key = Key(*control);
        if (auto *upDown = Exactly<QSpinBox>(control))
            upDown->setValue(FIniFile->ReadInteger(FName, key, upDown->value()));
        else if (auto *check = Exactly<QCheckBox>(control))
            check->setChecked(FIniFile->ReadBool(FName, key, check->isChecked()));
        else if (auto *integerEdit = Exactly<TCvIntegerSpinEdit>(control))
            integerEdit->SetValue(FIniFile->ReadInteger(FName, key, integerEdit->Value()));
        else if (auto *floatEdit = Exactly<TCvFloatSpinEdit>(control)) {
            try {
                floatEdit->SetValue(KroStrToFloat(FIniFile->ReadString(FName, key, "")));
            } catch (const EConvertError &) {
                // A value that is no number leaves the designed one.
            }
        }
    }
}

void TControlStateKeeper::SaveFormState()
{
    if (!FForm)
        return;
    // Creates the folder before the first write; this overload throws on failure, so no value is
    // written then.
    std::filesystem::create_directories(std::filesystem::path(FIniFile->FileName()).parent_path());
    for (QWidget *control : FForm->findChildren<QWidget *>()) {
        if (!Kept(*control))
            continue;
        const std::string key = Key(*control);
        // The classes and value types here must match those in LoadFormState. Floats are stored as
        // text by KroFloatToStr and read back with KroStrToFloat, so these two have to change
        // together.
        if (auto *upDown = Exactly<QSpinBox>(control))
            FIniFile->WriteInteger(FName, key, upDown->value());
        else if (auto *check = Exactly<QCheckBox>(control))
            FIniFile->WriteBool(FName, key, check->isChecked());
        else if (auto *integerEdit = Exactly<TCvIntegerSpinEdit>(control))
            FIniFile->WriteInteger(FName, key, integerEdit->Value());
        else if (auto *floatEdit = Exactly<TCvFloatSpinEdit>(control))
            FIniFile->WriteString(FName, key, KroFloatToStr(floatEdit->Value()));
    }
}
