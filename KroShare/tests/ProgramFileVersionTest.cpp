#include "KroShare/uKroVersion.h"
#include "platform/uFileVersion.h"

#include <gtest/gtest.h>

using namespace kroshare;

// The build writes each program's version file beside it: the program
// version with its build number.
TEST(ProgramFileVersion, TheBuildWritesItBesideTheProgram)
{
    EXPECT_EQ(platform::GetExternalExeVersion(VELTO_EMAIL_DISPATCHER_PROGRAM), ProgramVersion() + ".0");
}
