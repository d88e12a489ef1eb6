#include "KroShare/uKroFrameworkClasses.h"
#include "model/uModelClasses.h"
#include "server/alarms/uSHIDLookup.h"
#include "server/uServerClasses.h"
#include "testing/uRecordRoundTrip.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(SHIDLookup, IsARegisteredRecordThatCutsItsDeviceName)
{
    RegisterFrameworkClasses();
    RegisterModelClasses();
    const std::vector<std::string> domainProblems = ItemRegistrationProblems();
    RegisterServerClasses();
    EXPECT_EQ(ItemRegistrationProblems(), domainProblems); // no tag name taken twice
    ASSERT_EQ(ItemClassByName("TSHIDLookup"), &TSHIDLookup::StaticClass());
    EXPECT_EQ(ItemClassByTagName("SHIDLookup"), &TSHIDLookup::StaticClass());

    auto lookup = TSHIDLookup::Create();
    EXPECT_EQ(lookup->PrimaryField(), "SHIDLookupID");
    EXPECT_EQ(lookup->ObjectVersion(), 1);
    EXPECT_EQ(lookup->GetDisplayName(), "SHIDLookup");
    lookup->SetDeviceName(std::string(63, 'a') + "bc");
    EXPECT_EQ(lookup->GetDeviceName(), std::string(63, 'a') + "b");
    lookup->EndUpdate();

    ExpectXmlRoundTrip(&TSHIDLookup::StaticClass());
}
