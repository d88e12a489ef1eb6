#pragma once

#include "tools/veltoutils/uDatabaseConnection.h"

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace veltoutils {

// What every module is given: the console's database connection (connected
// before the module is made when the module needs it), the command line
// (index 0 the program) and the console, where a module may write lines
// while it runs.
struct TModuleContext {
    TDatabaseConnection &DatabaseConnection;
    const std::vector<std::string> &Arguments;
    std::ostream &Console;
};

// One maintenance task family of the console. The program validates the
// command line with the module, then runs it once; lines added to the output
// list are printed after the task, lines written to the console stand
// before them. A task that fails raises: the program prints the error line.
//
// The context must outlive the module; one thread.
class TVeltoUtilsModule {
public:
    explicit TVeltoUtilsModule(const TModuleContext &context) : FContext(context) {}
    virtual ~TVeltoUtilsModule() = default;
    TVeltoUtilsModule(const TVeltoUtilsModule &) = delete;
    TVeltoUtilsModule &operator=(const TVeltoUtilsModule &) = delete;

    // One help line per option.
    virtual void ListParams(std::vector<std::string> &lines) = 0;
    // True when the command line holds a runnable task; adds exactly one
    // line to the errors, empty when there is no error.
    virtual bool ValidateParams(std::vector<std::string> &errors) = 0;
    virtual void Execute(std::vector<std::string> &output) = 0;
    // Warnings of a validated task, printed before it runs: secrets of its
    // own still at their published defaults.
    virtual std::vector<std::string> Warnings() const { return {}; }

protected:
    // Whether "-" + name is an argument, both compared in lower case.
    bool ParamExists(std::string_view name) const;
    // Whether "-" + name is an argument; the value is every argument after
    // it up to the next one that begins with "-", joined by one blank
    // (empty when the option is last or absent).
    bool ParseParam(std::string_view name, std::string &value) const;

    TDatabaseConnection &DatabaseConnection() const { return FContext.DatabaseConnection; }
    std::ostream &Console() const { return FContext.Console; }

private:
    const TModuleContext FContext;
};

// The value of "-" + name on the command line, as a module reads it.
bool ParseOption(const std::vector<std::string> &arguments, std::string_view name, std::string &value);

} // namespace veltoutils
