#include "client/reporting/uStatusDetailedReportTitleDialog.h"

TStatusDetailedReportTitleDialog::TStatusDetailedReportTitleDialog(QWidget *owner) : TVeltoDialog(owner) {}

void TStatusDetailedReportTitleDialog::SetDefaultTitle(const std::string &) {}

std::string TStatusDetailedReportTitleDialog::GetReportTitle() const { return {}; }

std::string TStatusDetailedReportTitleDialog::GetReportUser() const { return {}; }
