#pragma once

#include "client/foundation/uVeltoDialog.h"

#include <cstdint>

class QLabel;
class QPushButton;
class QRadioButton;

// Asks whether an ohmic measurement covers the offered string or all
// strings, noting beside each choice when it is not in float. Window thread
// only.
class TStringSelectDialog : public TVeltoDialog {
public:
    // The chosen number of all strings.
    static constexpr std::int32_t AllStrings = -2;

    explicit TStringSelectDialog(QWidget *owner = nullptr);

    // The chosen string, AllStrings for all.
    std::int32_t MBStringNum() const { return FMBStringNum; }
    // Offers string n, chosen until the operator picks all strings.
    void SetMBStringNum(std::uint16_t n);
    bool MBStringInFloat() const { return FMBStringInFloat; }
    void SetMBStringInFloat(bool value) { FMBStringInFloat = value; }
    bool AllStringsInFloat() const { return FAllStringsInFloat; }
    void SetAllStringsInFloat(bool value) { FAllStringsInFloat = value; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void btnSingleStringClick();
    void btnAllStringsClick();

    QRadioButton *btnSingleString;
    QRadioButton *btnAllStrings;
    QLabel *lblSingleString;
    QLabel *lblAllStrings;
    QPushButton *FOk;
    QPushButton *FCancel;
    std::int32_t FMBStringNum = 0;
    std::uint16_t FMBStringNumStart = 0;
    bool FMBStringInFloat = false;
    bool FAllStringsInFloat = false;
};
