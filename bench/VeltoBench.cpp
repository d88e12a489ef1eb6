// The benchmarks' program: runs the benchmarks the command line picks, then
// ends the fixtures they kept for the run while the Firebird client still
// serves. It ends non-zero when a scratch database could not be dropped.

#include "bench/uRunFixtures.h"
#include "testing/uScratchDatabase.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <iostream>
#include <string>

namespace {

std::atomic<bool> ScratchLeft{false};

void ReportScratchLeft(const std::string &message)
{
    ScratchLeft = true;
    std::cerr << message << std::endl;
}

} // namespace

int main(int argc, char **argv)
{
    TScratchDatabase::SetDropFailureReporter(ReportScratchLeft);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    EndRunFixtures();
    return ScratchLeft ? 1 : 0;
}
