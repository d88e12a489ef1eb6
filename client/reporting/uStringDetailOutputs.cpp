#include "client/reporting/uStringDetailOutputs.h"

std::string StringDetailFolder() { return {}; }

TStringDetailOutputs::TStringDetailOutputs(const TStringDetailState &state, QWidget *window)
    : FState(state), FWindow(window)
{
}

std::string TStringDetailOutputs::FileStem() const { return {}; }
void TStringDetailOutputs::SaveCSVFile(const std::string &) const {}
bool TStringDetailOutputs::SavePDFFile(const std::string &, bool) { return false; }
bool TStringDetailOutputs::SaveLithiumPDFFile(const std::string &, bool) { return false; }
void TStringDetailOutputs::SaveToFile(bool) {}
void TStringDetailOutputs::PreviewReport() {}
bool TStringDetailOutputs::SaveReport(const std::string &, bool) { return false; }
