/*
 * Checks the shape of the call stack text: its first line names the test program, addresses appear
 * as "[0x", and no line break ends it.
 */
#include "platform/uCallStack.h"

#include <gtest/gtest.h>

namespace {

TEST(CallStack, OneFramePerLineNamingTheModule)
{
    const std::string stack = platform::CallStackText();
    const auto firstBreak = stack.find('\n');
    ASSERT_NE(firstBreak, std::string::npos) << stack;
    EXPECT_NE(stack.substr(0, firstBreak).find("platformTests"), std::string::npos) << stack;
    EXPECT_NE(stack.find("[0x"), std::string::npos) << stack;
    EXPECT_NE(stack.back(), '\n');
}

} // namespace
