#include "tools/veltoutils/uVeltoUtilsProgram.h"

#include "KroShare/uIniFile.h"
#include "KroShare/uKroExceptions.h"
#include "KroShare/uKroStrings.h"
#include "services/uDatabaseCredentials.h"
#include "platform/uProgramFolder.h"
#include "protocol/uCvProtocolErrors.h"
#include "server/settings/uServerParameters.h"

#include <filesystem>

using namespace kroshare;
using namespace protocol;
using namespace server;

namespace veltoutils {

TVeltoUtilsOptions DefaultVeltoUtilsOptions()
{
    const TMemIniFile server((std::filesystem::path(platform::ProgramFolder()) / "CvMonitorServer.ini").string());
    TVeltoUtilsOptions options;
    options.DefaultDatabase = services::DatabaseFilePath(
        server.ReadString("SERVER", "DATABASE", std::string(ServerIniDefaults::Database)));
    return options;
}

TVeltoUtilsProgram::TVeltoUtilsProgram(std::vector<std::string> arguments, std::ostream &console,
                                       TVeltoUtilsOptions options)
    : FArguments(std::move(arguments)), FConsole(console), FOptions(std::move(options))
{
}

void TVeltoUtilsProgram::RegisterModule(std::string param, TModuleClass moduleClass, std::string description,
                                        bool requiresDatabase)
{
    FModules.push_back({std::move(param), std::move(moduleClass), std::move(description), requiresDatabase});
}

void TVeltoUtilsProgram::ListModules()
{
    FConsole << "\n[Modules]-----------------------------------------\n";
    for (const TVeltoUtilsModuleItem &module : FModules)
        FConsole << "-" << module.ModuleParam << "  (" << module.ModuleDescription << ")\n";
}

bool TVeltoUtilsProgram::ParseDatabaseParam(std::string_view name, std::string &value) const
{
    return ParseOption(FArguments, name, value);
}

void TVeltoUtilsProgram::ParseDatabaseParams()
{
    FConsole << "[Database Settings]-------------------------------\n";
    // The account of the credentials store, as every tool of the server
    // uses it; the command line may still name another. As the server, the
    // console never takes the engine's built-in account in its place.
    try {
        const services::TDatabaseCredentials credentials =
            services::LoadDatabaseCredentials(FOptions.CredentialsStore);
        FDatabaseConnection.Username = credentials.User;
        FDatabaseConnection.Password = credentials.Password;
    } catch (const std::exception &e) {
        FDatabaseConnection.Username.clear();
        FDatabaseConnection.AccountError = e.what();
    }

    std::string value;
    FDatabaseConnection.Filename = ParseDatabaseParam("database", value) ? value : FOptions.DefaultDatabase;
    if (ParseDatabaseParam("hostname", value))
        FDatabaseConnection.Hostname = value;
    const bool userGiven = ParseDatabaseParam("username", value);
    if (userGiven)
        FDatabaseConnection.Username = value;
    const bool passwordGiven = ParseDatabaseParam("password", value);
    if (passwordGiven)
        FDatabaseConnection.Password = value;
    if (userGiven && passwordGiven)
        FDatabaseConnection.AccountError.clear();
    if (ParseDatabaseParam("dll", value))
        FDatabaseConnection.DllName = value;

    FConsole << "-Database " << FDatabaseConnection.Filename << "\n";
    FConsole << "-Username " << FDatabaseConnection.Username << "\n";
    FConsole << "-Password " << std::string(FDatabaseConnection.Password.size(), '*') << "\n";
    FConsole << "-DLL " << FDatabaseConnection.DllName << "\n";
    if (!FDatabaseConnection.AccountError.empty())
        FConsole << "/!\\No database account: " << FDatabaseConnection.AccountError << "\n";
    if (passwordGiven)
        FConsole << "/!\\A password on the command line can be seen by other users of this machine\n";
    std::error_code error;
    if (!std::filesystem::exists(FDatabaseConnection.Filename, error))
        FConsole << "/!\\Database file not found\n";
}

bool TVeltoUtilsProgram::ParamExists(std::string_view argument) const
{
    const std::string wanted = LowerCase(argument);
    for (const std::string &each : FArguments)
        if (LowerCase(each) == wanted)
            return true;
    return false;
}

const TVeltoUtilsModuleItem *TVeltoUtilsProgram::GetSelectedModule() const
{
    const TVeltoUtilsModuleItem *selected = nullptr;
    for (const TVeltoUtilsModuleItem &module : FModules)
        if (ParamExists("-" + module.ModuleParam))
            selected = &module;
    return selected;
}

void TVeltoUtilsProgram::WriteStringList(const std::string &title, const std::vector<std::string> &lines)
{
    if (!title.empty())
        FConsole << "\n[" << title << "]\n";
    for (const std::string &line : lines)
        FConsole << line << "\n";
}

bool TVeltoUtilsProgram::ExecuteModule(const TVeltoUtilsModuleItem &module)
{
    if (!module.ModuleClass) {
        FConsole << "Error: Missing class for module:" << module.ModuleParam << "\n";
        return false;
    }
    const std::unique_ptr<TVeltoUtilsModule> instance =
        module.ModuleClass(TModuleContext{FDatabaseConnection, FArguments, FConsole});
    std::vector<std::string> errors;
    if (instance->ValidateParams(errors)) {
        for (const std::string &warning : instance->Warnings())
            FConsole << "/!\\" << warning << "\n";
        FConsole << "\n[" << module.ModuleParam << "]\n";
        std::vector<std::string> output;
        instance->Execute(output);
        WriteStringList("", output);
        return true;
    }
    std::vector<std::string> parameters;
    instance->ListParams(parameters);
    WriteStringList(module.ModuleParam + " Parameters", parameters);
    WriteStringList(module.ModuleParam + " Error", errors);
    return false;
}

int TVeltoUtilsProgram::Run()
{
    FConsole << "\n";
    int exitCode = 0;
    std::string errorLine;
    try {
        ParseDatabaseParams();
        if (const TVeltoUtilsModuleItem *module = GetSelectedModule()) {
            if (module->ModuleRequiresDatabase) {
                FDatabaseConnection.CheckAccount();
                FConsole << "Opened database\n";
                FDatabaseConnection.Connect();
            }
            if (!ExecuteModule(*module))
                exitCode = 1;
        } else {
            ListModules();
        }
    } catch (const std::exception &e) {
        // The call connection's failures are no Exception, yet have classes of their own.
        errorLine = CvExceptionClassName(e) + ": " + e.what();
        exitCode = 1;
    }
    FConsole << "Complete\n";
    FDatabaseConnection = TDatabaseConnection();
    if (!errorLine.empty())
        FConsole << errorLine << "\n";
    FConsole.flush();
    return exitCode;
}

} // namespace veltoutils
