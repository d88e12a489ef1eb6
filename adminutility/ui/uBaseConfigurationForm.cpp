#include "adminutility/ui/uBaseConfigurationForm.h"

#include <utility>

namespace adminutility {

TBaseConfigurationForm::TBaseConfigurationForm(TAdminEnvironment environment, QWidget *parent)
    : QWidget(parent, Qt::FramelessWindowHint), FEnvironment(std::move(environment))
{
}

TBaseConfigurationForm::~TBaseConfigurationForm() = default;

void TBaseConfigurationForm::SetAdmin(bool) {}

void TBaseConfigurationForm::Execute(const std::string &) {}

void TBaseConfigurationForm::SetLocalIniFile(TIniFile *iniFile, const std::string &fileName)
{
    FLocalIniFile = iniFile;
    FLocalIniFilename = fileName;
}

} // namespace adminutility
