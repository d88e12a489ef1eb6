/*
 * Makes the process's QApplication on the first call and hands its owner to the run's fixtures, so
 * that EndRunFixtures destroys it.
 */
#include "bench/uBenchApplication.h"

#include "bench/uRunFixtures.h"

#include <memory>

namespace {

class TBenchApplication {
public:
    TBenchApplication()
    {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        FApplication = std::make_unique<QApplication>(FArgc, FArgv);
    }

    QApplication &Application() { return *FApplication; }

private:
    // QApplication keeps references to the argument count and array, so both are members declared
    // before FApplication and outlive it.
    int FArgc = 1;
    char FName[11] = "VeltoBench";
    char *FArgv[2] = {FName, nullptr};
    std::unique_ptr<QApplication> FApplication;
};

} // namespace

QApplication &BenchApplication()
{
    static TBenchApplication &application = KeepForTheRun(std::make_unique<TBenchApplication>());
    return application.Application();
}
