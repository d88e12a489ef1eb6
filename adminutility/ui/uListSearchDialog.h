#pragma once

#include <QDialog>

#include <string>
#include <vector>

class QLineEdit;
class QListWidget;

namespace adminutility {

// A small dialog to pick one of a list of texts: the list, and beneath it
// "Filter:" with a field that narrows the list as one types and "Select".
// Clicking a text puts it into the field. Window thread only.
class TListSearchDialog : public QDialog {
public:
    TListSearchDialog(const std::string &title, std::vector<std::string> texts, QWidget *parent = nullptr);

    // Shows every text containing `filter` without regard to letter case, in
    // their order; every text when `filter` is empty.
    void Filter(const std::string &filter);
    // Takes the field's text as the value and closes the dialog with OK.
    void ButtonSelectClick();

    // The chosen text; empty unless "Select" was pressed.
    const std::string &Value() const { return FValue; }

private:
    const std::vector<std::string> FTexts;
    std::string FValue;
    QListWidget *FList = nullptr;
    QLineEdit *FFilter = nullptr;
};

} // namespace adminutility
