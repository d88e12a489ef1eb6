#include "adminutility/ui/uBaseConfigurationForm.h"

#include "adminutility/uCvServices.h"
#include "KroShare/uIniFile.h"

#include <algorithm>
#include <utility>
#include <vector>

using namespace kroshare;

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

bool TBaseConfigurationForm::ServicesStopped(std::string *unknownWhy)
{
    TCvServices services(FEnvironment.ServiceControl);
    std::vector<std::string> installed;
    // Services that cannot be listed may be running.
    if (const TCvServices::TResult listed = services.ServiceGetCleanList("", installed); !listed.Done) {
        if (unknownWhy)
            *unknownWhy = listed.Refusal;
        return false;
    }
    if (!FLocalIniFile)
        return true;
    for (int n = 0; n <= 1024; ++n) {
        const std::string key = "Service" + std::to_string(n) + ".Process";
        if (!FLocalIniFile->ValueExists("Services", key))
            continue;
        const std::string name = FLocalIniFile->ReadString("Services", key, "");
        if (std::find(installed.begin(), installed.end(), name) != installed.end() &&
            services.ServiceGetStatus("", name) != platform::ServiceStopped)
            return false;
    }
    return true;
}

} // namespace adminutility
