#pragma once

#include <memory>
#include <string>

namespace kroshare {
class TIniFile;
} // namespace kroshare

class QWidget;

// Remembers the values the operator last chose in a report view's controls
// and brings them back the next time the view opens. The controls that take
// part carry the dynamic property "tag" 100 and are exactly a QSpinBox, a
// QCheckBox, a TCvIntegerSpinEdit or a TCvFloatSpinEdit (no subclass); each
// value is stored under the control's object name + "_value" in the view's
// section of "ReportParameters.ini" in the user's config folder. Window
// thread only.
class TControlStateKeeper {
public:
    TControlStateKeeper();
    ~TControlStateKeeper();
    TControlStateKeeper(const TControlStateKeeper &) = delete;
    TControlStateKeeper &operator=(const TControlStateKeeper &) = delete;

    // Remembers the form and its section, then sets each control whose value
    // the section holds (the others keep their designed values) and selects
    // the client's temperature unit in the combo box "cbTemperature".
    void LoadFormState(const std::string &name, QWidget *form);
    // Writes the remembered form's controls; nothing without a form.
    void SaveFormState();

    // The file: Corvane/Velto/ReportParameters.ini in the config folder.
    static std::string FileName();

private:
    // Not owned.
    QWidget *FForm = nullptr;
    std::string FName;
    std::unique_ptr<kroshare::TIniFile> FIniFile;
};
