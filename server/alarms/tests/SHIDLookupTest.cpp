#include "KroShare/uKroFrameworkClasses.h"
#include "model/uModelClasses.h"
#include "model/rules/uSHIDLookup.h"
#include "server/uServerClasses.h"
#include "testing/uRecordRoundTrip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace kroshare;
using namespace model;
using namespace server;

TEST(SHIDLookup, IsARegisteredRecordThatCutsItsDeviceName)
{
    RegisterFrameworkClasses();
    RegisterModelClasses();
    std::vector<std::string> expected = ItemRegistrationProblems();
    // The R3300 alarm type shortens like the R3302's, and the pool entries of
    // both controller models ("R3300ConnMgrItem", "R3302ConnMgrItem") alike;
    // none is ever stored or written. (Another test of this program may have
    // registered them already.)
    for (const std::string line : {"R3AlTy already exists in item tagging", "R3CoMgIt already exists in item tagging"})
        if (std::find(expected.begin(), expected.end(), line) == expected.end())
            expected.push_back(line);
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
