// The main of every test program: Google Test's, with one change to what it
// prints. When the set-up of a suite fails, Google Test marks each of its
// tests skipped, and CTest, which takes "[  SKIPPED ]" in a test's output
// for a deliberate skip, would count them as skipped rather than failed.
// Those tests print as failed instead; deliberate skips print as before.
// The exit code is Google Test's: not 0 when a suite's set-up failed.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

namespace {

using ::testing::TestEventListener;
using ::testing::TestInfo;
using ::testing::TestPartResult;
using ::testing::TestSuite;
using ::testing::UnitTest;

bool SetUpFailed(const TestSuite *suite)
{
    return suite && suite->ad_hoc_test_result().Failed();
}

bool AnySetUpFailed(const UnitTest &unit)
{
    for (int i = 0; i < unit.total_test_suite_count(); ++i)
        if (unit.GetTestSuite(i)->should_run() && SetUpFailed(unit.GetTestSuite(i)))
            return true;
    return false;
}

// Google Test's own printer, but for the tests of a suite whose set-up
// failed and the summary of a run that had one.
class TSuiteFailurePrinter : public TestEventListener {
public:
    explicit TSuiteFailurePrinter(TestEventListener *printer) : FPrinter(printer) {}

    void OnTestProgramStart(const UnitTest &unit) override { FPrinter->OnTestProgramStart(unit); }
    void OnTestIterationStart(const UnitTest &unit, int iteration) override
    {
        FPrinter->OnTestIterationStart(unit, iteration);
    }
    void OnEnvironmentsSetUpStart(const UnitTest &unit) override { FPrinter->OnEnvironmentsSetUpStart(unit); }
    void OnEnvironmentsSetUpEnd(const UnitTest &unit) override { FPrinter->OnEnvironmentsSetUpEnd(unit); }
    void OnTestSuiteStart(const TestSuite &suite) override { FPrinter->OnTestSuiteStart(suite); }
#ifndef GTEST_REMOVE_LEGACY_TEST_CASEAPI_
    void OnTestCaseStart(const ::testing::TestCase &suite) override { FPrinter->OnTestCaseStart(suite); }
    void OnTestCaseEnd(const ::testing::TestCase &suite) override { FPrinter->OnTestCaseEnd(suite); }
#endif
    void OnTestStart(const TestInfo &test) override { FPrinter->OnTestStart(test); }
    void OnTestPartResult(const TestPartResult &result) override { FPrinter->OnTestPartResult(result); }
    void OnTestEnd(const TestInfo &test) override
    {
        if (!(test.result()->Skipped() && SetUpFailed(UnitTest::GetInstance()->current_test_suite()))) {
            FPrinter->OnTestEnd(test);
            return;
        }
        std::printf("[  FAILED  ] %s.%s (not run: the set-up of its suite failed)\n", test.test_suite_name(),
                    test.name());
        std::fflush(stdout);
    }
    void OnTestSuiteEnd(const TestSuite &suite) override { FPrinter->OnTestSuiteEnd(suite); }
    void OnEnvironmentsTearDownStart(const UnitTest &unit) override { FPrinter->OnEnvironmentsTearDownStart(unit); }
    void OnEnvironmentsTearDownEnd(const UnitTest &unit) override { FPrinter->OnEnvironmentsTearDownEnd(unit); }
    void OnTestIterationEnd(const UnitTest &unit, int iteration) override
    {
        if (!AnySetUpFailed(unit)) {
            FPrinter->OnTestIterationEnd(unit, iteration);
            return;
        }
        std::printf("[==========] %d tests from %d test suites ran.\n", unit.test_to_run_count(),
                    unit.test_suite_to_run_count());
        for (int i = 0; i < unit.total_test_suite_count(); ++i) {
            const TestSuite &suite = *unit.GetTestSuite(i);
            if (!suite.should_run())
                continue;
            if (SetUpFailed(&suite))
                std::printf("[  FAILED  ] %s: SetUpTestSuite or TearDownTestSuite\n", suite.name());
            for (int j = 0; j < suite.total_test_count(); ++j) {
                const TestInfo &test = *suite.GetTestInfo(j);
                if (!test.should_run())
                    continue;
                if (test.result()->Failed() || (SetUpFailed(&suite) && test.result()->Skipped()))
                    std::printf("[  FAILED  ] %s.%s\n", suite.name(), test.name());
                else if (test.result()->Skipped())
                    std::printf("[  SKIPPED ] %s.%s\n", suite.name(), test.name());
            }
        }
        std::fflush(stdout);
    }
    void OnTestProgramEnd(const UnitTest &unit) override { FPrinter->OnTestProgramEnd(unit); }

private:
    const std::unique_ptr<TestEventListener> FPrinter;
};

} // namespace

int main(int argc, char **argv)
{
    ::testing::InitGoogleMock(&argc, argv);
    ::testing::TestEventListeners &listeners = UnitTest::GetInstance()->listeners();
    if (TestEventListener *printer = listeners.Release(listeners.default_result_printer()))
        listeners.Append(new TSuiteFailurePrinter(printer));
    return RUN_ALL_TESTS();
}
