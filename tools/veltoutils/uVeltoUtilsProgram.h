#pragma once

#include "tools/veltoutils/uDatabaseConnection.h"
#include "tools/veltoutils/uVeltoUtilsModule.h"

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace veltoutils {

using TModuleClass = std::function<std::unique_ptr<TVeltoUtilsModule>(const TModuleContext &)>;

// One registered module: the option word that selects it, how to make it
// (empty: the module cannot be made), its description, and whether the
// database is opened before it is made.
struct TVeltoUtilsModuleItem {
    std::string ModuleParam;
    TModuleClass ModuleClass;
    std::string ModuleDescription;
    bool ModuleRequiresDatabase = false;
};

// What the console assumes where its command line says nothing.
struct TVeltoUtilsOptions {
    // The database file without "-Database": the server's DATABASE setting.
    std::string DefaultDatabase;
    // The credentials store holding the database account; empty: the one
    // beside the program.
    std::string CredentialsStore;
};

// The server's settings beside the program decide the default database.
TVeltoUtilsOptions DefaultVeltoUtilsOptions();

// One run of the maintenance console: the database options, the registry
// of modules, the selection of one module by its option word and its run,
// everything reported on the console.
//
// The console must outlive the program object; one thread.
class TVeltoUtilsProgram {
public:
    TVeltoUtilsProgram(std::vector<std::string> arguments, std::ostream &console, TVeltoUtilsOptions options);

    void RegisterModule(std::string param, TModuleClass moduleClass, std::string description,
                        bool requiresDatabase);
    // Prints and applies the database options, then runs the selected module
    // or lists the modules when none is selected.
    // Answers the exit code: 1 when the run ended with an error line, a
    // failed validation or a module that cannot be made, else 0.
    int Run();

    void ListModules();
    bool ParseDatabaseParam(std::string_view name, std::string &value) const;
    void ParseDatabaseParams();
    // Whether an argument equals the text, both compared in lower case.
    bool ParamExists(std::string_view argument) const;
    // The last registered module whose option word is on the command line.
    const TVeltoUtilsModuleItem *GetSelectedModule() const;
    void WriteStringList(const std::string &title, const std::vector<std::string> &lines);
    // False when the module could not be made or its validation failed.
    bool ExecuteModule(const TVeltoUtilsModuleItem &module);

    const TDatabaseConnection &DatabaseConnection() const { return FDatabaseConnection; }

private:
    // Constant after construction.
    const std::vector<std::string> FArguments;
    std::ostream &FConsole;
    const TVeltoUtilsOptions FOptions;

    std::vector<TVeltoUtilsModuleItem> FModules;
    TDatabaseConnection FDatabaseConnection;
};

// Registers the console's six modules in their order.
void RegisterVeltoUtilsModules(TVeltoUtilsProgram &program);

} // namespace veltoutils
