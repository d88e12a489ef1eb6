#include "tools/upgradecheck/uRegisterData.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Known to the registry only between the two calls; texts cut at 64 bytes.
TEST(RegisterData, RegisteredWhileTheCheckRunsWithItsTextsCut)
{
    RegisterUpgradeClasses();
    EXPECT_EQ(ItemClassByTagName("registerdata"), &TRegisterData::StaticClass());
    EXPECT_EQ(TRegisterData::StaticClass().ObjectVersion(), 21);
    auto record = TRegisterData::Create();
    record->SetDataKey(std::string(70, 'k'));
    record->SetDataValue(std::string(70, 'v'));
    record->EndUpdate();
    EXPECT_EQ(record->GetDataKey(), std::string(64, 'k'));
    EXPECT_EQ(record->GetDataValue(), std::string(64, 'v'));
    UnRegisterUpgradeClasses();
    EXPECT_EQ(ItemClassByName("TRegisterData"), nullptr);
    EXPECT_EQ(ItemClassByTagName("RegisterData"), nullptr);
}

} // namespace
