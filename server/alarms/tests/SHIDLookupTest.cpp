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
    std::vector<std::string> expected = ItemRegistrationProblems();
    // The pool entries of both controller models ("R3300ConnMgrItem",
    // "R3302ConnMgrItem") shorten alike; neither is ever stored or written.
    // The R3300 alarm type shortens like the R3302's; neither is stored.
    expected.push_back("R3AlTy already exists in item tagging");
    expected.push_back("R3CoMgIt already exists in item tagging");
    RegisterServerClasses();
    EXPECT_EQ(ItemRegistrationProblems(), expected); // no other tag name taken twice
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
