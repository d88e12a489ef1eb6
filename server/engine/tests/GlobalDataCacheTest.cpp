/*
 * Checks when the cache calls its loader: two checks with the same copy load once, and the first
 * check after Unload loads again.
 */
#include "KroShare/uItem.h"
#include "KroShare/uKroFrameworkClasses.h"
#include "model/uModelClasses.h"
#include "model/users/uCvUser.h"
#include "server/engine/uGlobalDataCache.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

using namespace kroshare;
using namespace model;
using namespace server;

namespace {

// Once unloaded, the cache reads its list again, and a copy made before is
// brought up to date with the new one.
TEST(GlobalDataCache, AnUnloadedCacheLoadsAgainAndRefreshesItsCopies)
{
    RegisterFrameworkClasses();
    RegisterModelClasses();
    TGlobalDataCache cache;
    int loads = 0;
    // Each load names its user after the running count, so USER1 or USER2 in the copy tells which
    // load it came from.
    const auto load = [&loads](TCvUsers &list) {
        ++loads;
        TCvUser *user = list.Add();
        TItemUpdate bracket(*user, false);
        user->SetUserName("USER" + std::to_string(loads));
    };
    TCvUsers copy;
    std::uint64_t generation = 0;
    cache.CheckUsers(copy, generation, load);
    cache.CheckUsers(copy, generation, load);
    ASSERT_EQ(loads, 1);
    ASSERT_EQ(copy.Count(), 1);
    EXPECT_EQ((*copy.Records().begin())->GetUserName(), "USER1");

    cache.Unload();
    cache.CheckUsers(copy, generation, load);
    EXPECT_EQ(loads, 2);
    // Still one user: the refresh replaces USER1 and does not add USER2 beside it.
    ASSERT_EQ(copy.Count(), 1);
    EXPECT_EQ((*copy.Records().begin())->GetUserName(), "USER2");
}

} // namespace
