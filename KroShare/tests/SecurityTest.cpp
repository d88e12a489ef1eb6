/*
 * Exercises TVeltoSecurity, a file of numbered credential slots encrypted under a machine key,
 * through its whole life: creation with defaults, writing, saving, reloading and refusal. The
 * fixture names the key file through VELTO_MACHINE_KEY, so a test can switch machines by switching
 * that variable between two openings. WriteData changes the values in memory and SaveToFile puts
 * them on disk, which is why the tests compare both the slots and the raw file bytes. A refused
 * store must leave both as they were.
 */
#include "KroShare/uKroExceptions.h"
#include "KroShare/uVeltoSecurity.h"
#include "platform/uDataProtection.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace kroshare;

namespace fs = std::filesystem;

namespace {

// Valid slots run from 0 to 31; the error cases below use -1 and 32 as the nearest indexes
// outside.
constexpr int Slots = TVeltoSecurity::SlotCount;
// The longest text whose protected form still fits a slot.
constexpr std::size_t LongestText = TVeltoSecurity::SlotDataSize - platform::ProtectedDataOverhead;

// Each test has its own folder and machine key, never the real one.
class SecurityTest : public testing::Test {
protected:
    void SetUp() override
    {
        UseKey("machine.key");
        FStore = (FFolder / "security.dat").string();
    }
    void TearDown() override
    {
        ::unsetenv("VELTO_MACHINE_KEY");
        ::unsetenv("VELTO_HOME");
    }

    // The name is resolved inside the test's folder, and an earlier setting is overwritten, so a
    // test may call this again midway to change the key.
    void UseKey(const std::string &name) { ::setenv("VELTO_MACHINE_KEY", (FFolder / name).c_str(), 1); }

    static std::vector<std::string> ReadAll(const TVeltoSecurity &store)
    {
        std::vector<std::string> texts;
        for (int slot = 0; slot < Slots; ++slot)
            texts.push_back(store.ReadData(slot));
        return texts;
    }

    // FFolder is initialized from FTemp and must stay declared after it.
    TTempFolder FTemp;
    fs::path FFolder = FTemp.Path();
    std::string FStore;
};

TEST_F(SecurityTest, MissingStoreIsCreatedWithTheDefaults)
{
    ::setenv("VELTO_HOME", FFolder.c_str(), 1);
    // With an empty umask the process takes no permission bits away, so the mode 0600 checked
    // below has to come from the store's own code. The old mask is put back right after the
    // constructor.
    const mode_t umask = ::umask(0);
    // Without a file name the store takes its place from VELTO_HOME, which is why its path must
    // equal FStore.
    const TVeltoSecurity store;
    ::umask(umask);

    EXPECT_EQ(store.GetFileName(), FStore);
    ASSERT_TRUE(fs::exists(FStore));
    EXPECT_EQ(FileMode(FStore), 0600u) << "the store must never be readable by others";
    // SetUp only named the key file; counting it here shows that opening the store also created
    // it.
    EXPECT_EQ(std::distance(fs::directory_iterator(FFolder), fs::directory_iterator()), 2)
        << "the key and the store, no temporary file";

    std::vector<std::string> expected(Slots);
    expected[VeltoSecuritySlot::DatabaseUser] = "sysdba";
    expected[VeltoSecuritySlot::DatabasePassword] = "masterkey";
    expected[VeltoSecuritySlot::MailAuthentication] = "FALSE";
    EXPECT_EQ(ReadAll(store), expected);
    EXPECT_EQ(ReadAll(TVeltoSecurity(FStore)), expected) << "the defaults must be on disk";
    EXPECT_EQ(ReadWholeFile(FStore).find("masterkey"), std::string::npos);

    // The settings give other defaults, and only to a new store.
    const std::string other = (FFolder / "other.dat").string();
    const TVeltoSecurityDefaults defaults{"SYSDBA", "s3cret"};
    EXPECT_EQ(TVeltoSecurity(other, defaults).ReadData(VeltoSecuritySlot::DatabasePassword), "s3cret");
    // FStore already exists with "masterkey", so the defaults passed here must not replace what it
    // holds.
    EXPECT_EQ(TVeltoSecurity(FStore, defaults).ReadData(VeltoSecuritySlot::DatabasePassword), "masterkey");
}

TEST_F(SecurityTest, EverySlotRoundTripsThroughTheFile)
{
    std::vector<std::string> texts;
    for (int slot = 0; slot < Slots; ++slot)
        texts.push_back("value of slot " + std::to_string(slot));
    texts[2] = "";
    // The explicit length of 9 keeps the leading zero byte and what follows it (1 + 6 + 2 bytes);
    // without it the string would end at that zero and be empty.
    texts[3] = std::string("\0binary\xFF\x80", 9);
    texts[5] = "B\xC3\xA4r \xE2\x82\xAC";
    // The last slot filled to its limit also shows that the block has room for a full slot at its
    // very end.
    texts[31] = std::string(LongestText, 'x');
    {
        TVeltoSecurity store(FStore);
        for (int slot = 0; slot < Slots; ++slot)
            store.WriteData(slot, texts[slot]);
        // A store someone made readable is replaced by a private one.
        fs::permissions(FStore, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                    fs::perms::others_read);
        store.SaveToFile();
        EXPECT_EQ(FileMode(FStore), 0600u);
    }
    // A new object, opened after the writing one is gone, can have these texts only from the file.
    TVeltoSecurity store(FStore);
    EXPECT_EQ(ReadAll(store), texts);

    // LoadDefaults replaces the values in memory but not the file, so LoadFromFile can bring the
    // saved texts back.
    store.LoadDefaults();
    EXPECT_EQ(store.ReadData(VeltoSecuritySlot::DatabaseUser), "sysdba");
    EXPECT_EQ(store.ReadData(7), "");
    store.LoadFromFile();
    EXPECT_EQ(ReadAll(store), texts);
}

TEST_F(SecurityTest, SlotErrorsChangeNothing)
{
    TVeltoSecurity store(FStore);
    // Slot 7 is the target of the oversized writes below, so it needs a value whose loss would
    // show.
    store.WriteData(7, "kept");
    const std::vector<std::string> before = ReadAll(store);

    struct TCase {
        std::function<void()> Call;
        std::string Message;
    };
    // Three limits are tried: the index, the plain length and the protected length. 4097 bytes
    // fail the plain check, whereas LongestText + 1 passes it and is one byte too long once
    // protected.
    const std::vector<TCase> cases{
        {[&] { store.WriteData(32, "x"); }, "Invalid Index"},
        {[&] { store.WriteData(-1, "x"); }, "Invalid Index"},
        {[&] { store.ReadData(32); }, "Invalid Index"},
        {[&] { store.ReadData(-1); }, "Invalid Index"},
        {[&] { store.WriteData(7, std::string(4097, 'x')); }, "Data too big"},
        // 4096 bytes pass the length check; their protected form does not fit.
        {[&] { store.WriteData(7, std::string(4096, 'x')); }, "Encrypted Data too big"},
        {[&] { store.WriteData(7, std::string(LongestText + 1, 'x')); }, "Encrypted Data too big"},
    };
    for (const TCase &c : cases) {
        try {
            c.Call();
            ADD_FAILURE() << "expected " << c.Message;
        } catch (const Exception &e) {
            EXPECT_EQ(e.Message(), c.Message);
            EXPECT_STREQ(e.ClassName(), "Exception");
        }
        EXPECT_EQ(ReadAll(store), before) << c.Message;
    }
}

TEST_F(SecurityTest, StoreOfAnotherMachineIsRefusedAndKept)
{
    {
        TVeltoSecurity store(FStore);
        store.WriteData(VeltoSecuritySlot::DatabasePassword, "topsecret");
        store.SaveToFile();
    }
    const std::string bytes = ReadWholeFile(FStore);

    UseKey("other-machine.key");
    try {
        TVeltoSecurity store(FStore);
        // FAIL records the failure and leaves the test, so the checks after the handler are not
        // run on a store that opened wrongly.
        FAIL() << "another machine's store must not open";
    } catch (const EOSError &e) {
        const std::string message = e.Message();
        EXPECT_NE(message.find(FStore), std::string::npos) << message;
        EXPECT_NE(message.find("another machine key"), std::string::npos) << message;
        EXPECT_EQ(message.find("topsecret"), std::string::npos);
    }
    EXPECT_EQ(ReadWholeFile(FStore), bytes) << "the store must be left untouched";

    UseKey("machine.key");
    // Opening it with the first key again proves that the refusal cost no data.
    EXPECT_EQ(TVeltoSecurity(FStore).ReadData(VeltoSecuritySlot::DatabasePassword), "topsecret");
}

TEST_F(SecurityTest, UnreadableStoreIsRefusedAndKept)
{
    TVeltoSecurity store(FStore);
    store.WriteData(9, "archive password");
    store.SaveToFile();
    const std::string valid = ReadWholeFile(FStore);
    const std::vector<std::string> before = ReadAll(store);

    // Flips the lowest bit of one byte in a copy; the valid bytes stay as the starting point for
    // each case.
    const auto changed = [&](std::size_t at) {
        std::string bytes = valid;
        bytes[at] = static_cast<char>(bytes[at] ^ 0x01);
        return bytes;
    };
    struct TCase {
        const char *Name;
        std::string Bytes;
        const char *ClassName;
    };
    // The class tells the two kinds of refusal apart. A wrong length, magic or version gives
    // EInOutError before decryption matters; right-looking bytes whose protected content was
    // altered give EOSError.
    const TCase cases[] = {
        {"empty", "", "EInOutError"},
        {"short", "hello", "EInOutError"},
        // What the Windows system wrote: the block in 16-byte cipher blocks.
        {"foreign", std::string(TVeltoSecurity::BlockSize + 16, '\x5A'), "EInOutError"},
        {"wrong magic", changed(0), "EInOutError"},
        {"unknown version", changed(8), "EInOutError"},
        {"cut", valid.substr(0, valid.size() - 1), "EInOutError"},
        {"too long", valid + "x", "EInOutError"},
        {"damaged", changed(valid.size() / 2), "EOSError"},
        {"damaged tag", changed(valid.size() - 1), "EOSError"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        WriteWholeFile(FStore, c.Bytes);
        try {
            TVeltoSecurity opened(FStore);
            ADD_FAILURE() << "must not open";
        } catch (const Exception &e) {
            EXPECT_STREQ(e.ClassName(), c.ClassName) << e.Message();
            EXPECT_NE(e.Message().find(FStore), std::string::npos) << e.Message();
        }
        // Loading into an open store must fail the same way as opening one. ErrorOf's text starts
        // with the class name up to the colon, so cutting there leaves, say, "EOSError".
        const std::string loadError = ErrorOf([&] { store.LoadFromFile(); });
        EXPECT_EQ(loadError.substr(0, loadError.find(':')), c.ClassName) << loadError;
        EXPECT_NE(loadError.find(FStore), std::string::npos) << loadError;
        EXPECT_EQ(ReadAll(store), before) << "a failed load must keep the values in memory";
        EXPECT_EQ(ReadWholeFile(FStore), c.Bytes) << "the file must be left untouched";
    }
}

TEST_F(SecurityTest, OnlyAnUnusableStoreIsToBeReplaced)
{
    TVeltoSecurity(FStore).SaveToFile();
    const std::string valid = ReadWholeFile(FStore);
    const std::string wayOut = "move it aside (for example to " + FStore +
                               ".damaged) and store the credentials again with \"VeltoSetup "
                               "store-database-credentials\"";
    // Opens the store anew at each call and returns the error text, or "opened" if there was none,
    // which contains none of the searched phrases and so fails the positive checks.
    const auto messageOf = [&] {
        try {
            TVeltoSecurity store(FStore);
        } catch (const Exception &e) {
            return e.Message();
        }
        return std::string("opened");
    };

    std::string damaged = valid;
    damaged[valid.size() / 2] ^= 0x01;
    // Stands for three kinds of loss: a file that never was a store, one cut to half its length,
    // and one of full length with a changed bit.
    for (const std::string &bytes : {std::string("hello"), valid.substr(0, valid.size() / 2), damaged}) {
        WriteWholeFile(FStore, bytes);
        EXPECT_NE(messageOf().find(wayOut), std::string::npos) << messageOf();
    }
    UseKey("other-machine.key");
    EXPECT_NE(messageOf().find(wayOut), std::string::npos) << messageOf();

    // A machine key that cannot be used, or a store that cannot be read, is
    // no reason to give the store up.
    WriteWholeFile(FStore, valid);
    WriteWholeFile(FFolder / "short.key", "too short");
    UseKey("short.key");
    EXPECT_NE(messageOf().find("short.key"), std::string::npos) << messageOf();
    EXPECT_EQ(messageOf().find("move it aside"), std::string::npos) << messageOf();
    UseKey("machine.key");
    // A directory in the file's place exists but cannot be read as a file, even by root, whom
    // permission bits would not stop. It must not be taken for a missing store either, which would
    // be created anew.
    fs::remove(FStore);
    fs::create_directory(FStore);
    EXPECT_NE(messageOf().find("Cannot read the credentials store"), std::string::npos) << messageOf();
    EXPECT_EQ(messageOf().find("move it aside"), std::string::npos) << messageOf();
}

} // namespace
