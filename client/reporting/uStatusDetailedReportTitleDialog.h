#pragma once

#include "client/foundation/uVeltoDialog.h"

#include <string>

class QLineEdit;
class QPushButton;

// Asks for the title and the user name printed on a string detail report.
// Created, shown modally and freed by the output that writes the report;
// window thread only.
class TStatusDetailedReportTitleDialog : public TVeltoDialog {
public:
    explicit TStatusDetailedReportTitleDialog(QWidget *owner = nullptr);

    // Puts the text into the title edit, all of it selected.
    void SetDefaultTitle(const std::string &text);
    std::string GetReportTitle() const;
    std::string GetReportUser() const;

    QLineEdit *EditReportDetailTitle;
    QLineEdit *EditReportDetailUser;
    QPushButton *bnOk;
    QPushButton *bnCancel;
};
