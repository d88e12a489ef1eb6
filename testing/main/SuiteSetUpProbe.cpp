// A test program for the tests of the test main: a suite whose set-up
// fails, a deliberate skip and a test that passes.

#include <gtest/gtest.h>

class FailingSetUp : public ::testing::Test {
protected:
    static void SetUpTestSuite() { FAIL() << "no server to start"; }
};

TEST_F(FailingSetUp, NeverRuns) {}

TEST(DeliberateSkip, SkipsItself)
{
    GTEST_SKIP() << "not on this machine";
}

TEST(Plain, Passes) {}
