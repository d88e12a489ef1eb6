// The verifier set and the store that rebuilds it: which accounts get an
// entry, and when the store reloads them.

#include "protocol/uSrpVerifierStore.h"

#include "KroShare/uKroChallenge.h"
#include "KroShare/uKroCodePage.h"
#include "protocol/tests/TlsSrpLoopback.h"
#include "testing/uFakeClock.h"
#include "testing/uLogCapture.h"

#include <gtest/gtest.h>
#include <openssl/srp.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace kroshare;
using namespace protocol;

using namespace std::chrono_literals;

namespace {

// Whether the entry is the verifier of that SRP user and password.
bool Matches(const TSrpVerifierSet::TEntry *entry, const std::string &user, const std::string &hash)
{
    // An absent entry counts as no match, so the result of Find can be passed straight in.
    if (entry == nullptr)
        return false;
    // Given a salt, SRP_create_verifier_BN_ex uses it instead of drawing a random one, so the
    // right name and password give the entry's verifier again. The copy keeps the entry's own salt
    // out of the call.
    BIGNUM *salt = BN_dup(entry->Salt.get());
    BIGNUM *verifier = nullptr;
    // The name is part of what the verifier hashes, so it needs the bytes that travel in the
    // handshake, not UTF-8.
    const std::string wireUser = Utf8ToAnsi(user);
    const bool made = SRP_create_verifier_BN_ex(wireUser.c_str(), hash.c_str(), &salt, &verifier,
                                                TSrpVerifierSet::Prime(), TSrpVerifierSet::Generator(), nullptr,
                                                nullptr) == 1;
    const bool same = made && BN_cmp(verifier, entry->Verifier.get()) == 0;
    BN_free(salt);
    BN_free(verifier);
    return same;
}

// The hash, not the plain password, serves as the SRP password. It is computed over the upper-case
// name, the form under which the set keeps its entries.
const std::string AliceHash = GetPasswordHash("ALICE", "secret");

// The cases pin the form of a hash that gets an entry: exactly 32 lower-case hex digits. The name
// goes in as "alice" and is found as "ALICE" only, because Find does not fold case. For a refused
// hash Find returns null, which Matches turns into false.
TEST(SrpVerifierSetTest, EntriesOfValidHashesByUpperCaseName)
{
    struct TCase {
        std::string Hash;
        bool Entry;
    };
    const TCase cases[] = {
        {AliceHash, true},
        {"0123456789abcdef0123456789abcdef", true},
        {"0123456789ABCDEF0123456789abcdef", false}, // upper case
        {"0123456789abcdef0123456789abcde", false},  // 31 digits
        {"0123456789abcdef0123456789abcdef0", false}, // 33
        {"0123456789abcdef0123456789abcdeg", false},
        {"", false},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Hash);
        const TSrpVerifierSet set({{"alice", c.Hash}});
        EXPECT_EQ(set.Size(), c.Entry ? 1u : 0u);
        EXPECT_EQ(Matches(set.Find("ALICE"), "ALICE", c.Hash), c.Entry);
        EXPECT_EQ(set.Find("alice"), nullptr);
    }
}

// Three accounts make two entries, since "alice" becomes "ALICE" and its later hash is dropped.
// Salts differ between two sets of one account and between two users with the same hash, so
// Matches has to recompute with the entry's own salt.
TEST(SrpVerifierSetTest, SaltsAreFreshAndTheFirstOfOneNameCounts)
{
    const std::string other = GetPasswordHash("ALICE", "other");
    const TSrpVerifierSet first({{"ALICE", AliceHash}, {"alice", other}, {"BOB", AliceHash}});
    const TSrpVerifierSet second({{"ALICE", AliceHash}});
    EXPECT_EQ(first.Size(), 2u);
    EXPECT_TRUE(Matches(first.Find("ALICE"), "ALICE", AliceHash));
    EXPECT_NE(BN_cmp(first.Find("ALICE")->Salt.get(), second.Find("ALICE")->Salt.get()), 0);
    EXPECT_NE(BN_cmp(first.Find("ALICE")->Salt.get(), first.Find("BOB")->Salt.get()), 0);
}

// A loader of accounts that a test changes, fails or holds at will.
class TAccounts {
public:
    std::vector<TSrpAccount> Load()
    {
        std::unique_lock guard(FLock);
        // Counted before the wait and before any failure, so a load that is held or throws counts
        // too.
        ++FLoads;
        FLoader = std::this_thread::get_id();
        FChanged.notify_all();
        FChanged.wait(guard, [this] { return !FHeld; });
        // Looked at after the wait, so a held load answers with the state at its release, not at
        // its start.
        if (FFailing)
            throw std::runtime_error("database gone");
        return FAccounts;
    }
    void Set(std::vector<TSrpAccount> accounts)
    {
        const std::lock_guard guard(FLock);
        FAccounts = std::move(accounts);
    }
    void SetFailing(bool failing)
    {
        const std::lock_guard guard(FLock);
        FFailing = failing;
    }
    // Loads from now on wait until Release.
    void Hold()
    {
        const std::lock_guard guard(FLock);
        FHeld = true;
    }
    void Release()
    {
        const std::lock_guard guard(FLock);
        FHeld = false;
        FChanged.notify_all();
    }
    // Returns once that many loads have begun, held ones included; it has no time-out.
    void WaitForLoads(int count)
    {
        std::unique_lock guard(FLock);
        FChanged.wait(guard, [&] { return FLoads >= count; });
    }
    int Loads()
    {
        const std::lock_guard guard(FLock);
        return FLoads;
    }
    std::thread::id Loader()
    {
        const std::lock_guard guard(FLock);
        return FLoader;
    }

private:
    std::mutex FLock;
    // Wakes two kinds of waiters, held loads and WaitForLoads, hence notify_all: waking just one
    // could pick the wrong kind.
    std::condition_variable FChanged;
    std::vector<TSrpAccount> FAccounts{{"ALICE", AliceHash}};
    bool FFailing = false;
    bool FHeld = false;
    int FLoads = 0;
    std::thread::id FLoader;
};

class SrpVerifierStoreTest : public testing::Test {
protected:
    // The loader refers to this fixture, so the store must go first; the tests keep it in a local
    // variable or a temporary.
    std::unique_ptr<TSrpVerifierStore> NewStore(std::optional<TSrpAccount> watchdog = std::nullopt)
    {
        return std::make_unique<TSrpVerifierStore>([this] { return Accounts.Load(); }, std::move(watchdog));
    }
    // The loads there have been once the store has done what it was asked.
    int LoadsWhenIdle(TSrpVerifierStore &store)
    {
        // Rebuilds run on another thread, so a count taken without the wait could miss one just
        // asked for.
        EXPECT_TRUE(store.WaitIdle(10s));
        return Accounts.Loads();
    }

    const std::chrono::system_clock::time_point Start{std::chrono::hours(24 * 365 * 50)};
    TFakeClock Clock{Start};
    TAccounts Accounts;
};

// Each trigger is tried just before its limit, at it, and again straight after. A failed login at
// 1.999 s adds no load, one at 2 s adds one, and the repeat adds none because the limit now counts
// from the new rebuild.
TEST_F(SrpVerifierStoreTest, LimitedRebuildsAtTheirEdges)
{
    struct TCase {
        const char *Trigger;
        std::function<void(TSrpVerifierStore &)> Call;
        std::chrono::microseconds Interval;
    };
    const TCase cases[] = {
        {"a failed login", [](TSrpVerifierStore &store) { store.LoginFailed(); }, 2s},
        {"an old set", [](TSrpVerifierStore &store) { store.CurrentSet(); }, 30s},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Trigger);
        Clock.Set(Start);
        const auto store = NewStore();
        const int first = LoadsWhenIdle(*store);
        Clock.Set(Start + c.Interval - 1ms);
        c.Call(*store);
        EXPECT_EQ(LoadsWhenIdle(*store), first);
        Clock.Set(Start + c.Interval);
        c.Call(*store);
        EXPECT_EQ(LoadsWhenIdle(*store), first + 1);
        // Once more at once: within the interval of that rebuild.
        c.Call(*store);
        EXPECT_EQ(LoadsWhenIdle(*store), first + 1);
    }
}

// The limit counts from the last rebuild, whatever caused it. The requested one comes at 10 s, so
// a failed login at 11.999 s adds no load, although the first load is long past, and one at 12 s
// does.
TEST_F(SrpVerifierStoreTest, FailedLoginsWithinTwoSecondsOfAnyRebuildWait)
{
    const auto store = NewStore();
    Clock.Advance(10s);
    store->Rebuild();
    const int loads = LoadsWhenIdle(*store);
    Clock.Advance(1999ms);
    store->LoginFailed();
    EXPECT_EQ(LoadsWhenIdle(*store), loads);
    Clock.Advance(1ms);
    store->LoginFailed();
    EXPECT_EQ(LoadsWhenIdle(*store), loads + 1);
}

// With the clock an hour back, the set's age is negative and would stay under 30 s for over an
// hour. The second load shows that such a set counts as outdated at once.
TEST_F(SrpVerifierStoreTest, AClockSetBackDoesNotStallTheRules)
{
    const auto store = NewStore();
    Clock.Set(Start - 1h);
    store->CurrentSet();
    EXPECT_EQ(LoadsWhenIdle(*store), 2);
}

TEST_F(SrpVerifierStoreTest, RebuildOnRequestPublishesOffTheCallersThread)
{
    const auto store = NewStore();
    EXPECT_NE(store->CurrentSet()->Find("ALICE"), nullptr);
    Accounts.Set({{"BOB", AliceHash}});
    // Not limited: asked for whenever accounts change here.
    store->Rebuild();
    EXPECT_EQ(LoadsWhenIdle(*store), 2);
    EXPECT_NE(Accounts.Loader(), std::this_thread::get_id());
    EXPECT_EQ(store->CurrentSet()->Find("ALICE"), nullptr);
    EXPECT_NE(store->CurrentSet()->Find("BOB"), nullptr);
    store->Rebuild();
    EXPECT_EQ(LoadsWhenIdle(*store), 3);
}

TEST_F(SrpVerifierStoreTest, AFailedRebuildKeepsThePreviousSet)
{
    const TLogCapture log;
    const auto store = NewStore();
    // Holding this pointer keeps the old set alive, so its address cannot be reused and comparing
    // pointers tells whether the set was replaced.
    const auto before = store->CurrentSet();
    Accounts.SetFailing(true);
    store->Rebuild();
    EXPECT_EQ(LoadsWhenIdle(*store), 2);
    EXPECT_EQ(store->CurrentSet(), before);
    const auto lines = TLogCapture::Containing("could not be loaded");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].Message.find("database gone"), std::string::npos);
    EXPECT_EQ(lines[0].Level, kltError);
    // The kept set ages from its own load: the retry comes at 30 s.
    Clock.Advance(30s);
    Accounts.SetFailing(false);
    store->CurrentSet();
    EXPECT_EQ(LoadsWhenIdle(*store), 3);
    EXPECT_NE(store->CurrentSet(), before);
}

// The failure does not escape the constructor: the store starts with an empty set. The retry is
// due at 2 s rather than 30 s, and the CurrentSet call at 0 s adds no load, so the count is 2.
TEST_F(SrpVerifierStoreTest, AFailedFirstLoadLeavesAnOutdatedEmptySet)
{
    Accounts.SetFailing(true);
    const auto store = NewStore();
    EXPECT_EQ(store->CurrentSet()->Size(), 0u);
    Accounts.SetFailing(false);
    Clock.Advance(2s);
    store->CurrentSet();
    EXPECT_EQ(LoadsWhenIdle(*store), 2);
    EXPECT_NE(store->CurrentSet()->Find("ALICE"), nullptr);
}

TEST_F(SrpVerifierStoreTest, WatchdogEntryWhilePresent)
{
    const std::string watchdogHash = GetPasswordHash("GUARDIAN", "watch");
    EXPECT_EQ(NewStore()->CurrentSet()->Find("GUARDIAN"), nullptr);
    // The store and its set are temporaries that last until the end of the full expression, so the
    // entry is still valid inside Matches.
    EXPECT_TRUE(Matches(NewStore(TSrpAccount{"guardian", watchdogHash})->CurrentSet()->Find("GUARDIAN"), "GUARDIAN",
                        watchdogHash));
    // An account of the same name comes first.
    const std::string userHash = GetPasswordHash("GUARDIAN", "user");
    Accounts.Set({{"GUARDIAN", userHash}});
    EXPECT_TRUE(Matches(NewStore(TSrpAccount{"GUARDIAN", watchdogHash})->CurrentSet()->Find("GUARDIAN"), "GUARDIAN",
                        userHash));
}

TEST_F(SrpVerifierStoreTest, HandshakesSeeTheOldSetOrTheNew)
{
    const std::string oldHash = AliceHash, newHash = GetPasswordHash("ALICE", "changed");
    const auto store = NewStore();
    const auto logsIn = [&](const std::string &hash) {
        const TPair pair = Connect(*store, "alice", hash);
        return pair.ServerError.empty() && pair.ClientError.empty();
    };
    Accounts.Set({{"ALICE", newHash}, {"CAROL", newHash}});
    Accounts.Hold();
    store->Rebuild();
    // The first load was the store's own, so the second is this rebuild. Without the wait the
    // logins could run before it had begun.
    Accounts.WaitForLoads(2);
    // While the rebuild waits inside its load.
    EXPECT_TRUE(logsIn(oldHash));
    EXPECT_FALSE(logsIn(newHash));
    Accounts.Release();
    ASSERT_TRUE(store->WaitIdle(10s));
    EXPECT_FALSE(logsIn(oldHash));
    EXPECT_TRUE(logsIn(newHash));
}

TEST_F(SrpVerifierStoreTest, AnAccountAddedElsewhereLogsInAfterTheRebuildItsFirstTryCauses)
{
    const auto store = NewStore();
    const std::string hash = GetPasswordHash("DAVE", "pw");
    Accounts.Set({{"ALICE", AliceHash}, {"DAVE", hash}});
    // Two seconds reach the limit for failed logins but not the 30 s for an old set, so only the
    // refused try can cause the reload.
    Clock.Advance(2s);
    const TPair refused = Connect(*store, "dave", hash);
    EXPECT_NE(refused.ServerError.find("unknown user"), std::string::npos) << refused.ServerError;
    ASSERT_TRUE(store->WaitIdle(10s));
    const TPair accepted = Connect(*store, "dave", hash);
    EXPECT_EQ(accepted.ServerError + accepted.ClientError, "");
}

} // namespace
