#include "platform/uDataProtection.h"
#include "platform/uPlatformError.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <latch>
#include <stdlib.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace platform;

namespace {

// Each test gets its own folder and machine key file (in a folder that does
// not exist yet), never the real one.
class DataProtectionTest : public testing::Test {
protected:
    void SetUp() override
    {
        UseKey(FFolder / "keys" / "machine.key");
    }
    void TearDown() override
    {
        ::unsetenv("VELTO_MACHINE_KEY");
    }

    void UseKey(const fs::path &file)
    {
        FKeyFile = file;
        ::setenv("VELTO_MACHINE_KEY", file.c_str(), 1);
    }


    TTempFolder FTemp;
    fs::path FFolder = FTemp.Path();
    fs::path FKeyFile;
};

TEST_F(DataProtectionTest, FirstUseCreatesAPrivateKeyFile)
{
    // Even a permissive umask must not open the key to others.
    const mode_t umask = ::umask(0);
    const std::string blob = ProtectData("x");
    ::umask(umask);
    EXPECT_EQ(MachineKeyFileName(), FKeyFile.string());
    ASSERT_TRUE(fs::exists(FKeyFile));
    EXPECT_EQ(fs::file_size(FKeyFile), 32u);
    EXPECT_EQ(FileMode(FKeyFile), 0600u);
    EXPECT_EQ(FileMode(FKeyFile.parent_path()), 0700u);
    EXPECT_EQ(std::distance(fs::directory_iterator(FKeyFile.parent_path()), fs::directory_iterator()), 1)
        << "no temporary file may be left behind";

    const std::string key = ReadWholeFile(FKeyFile);
    EXPECT_EQ(UnprotectData(blob), "x");
    EXPECT_EQ(ReadWholeFile(FKeyFile), key) << "a later use must keep the key";

    ::unsetenv("VELTO_MACHINE_KEY");
    EXPECT_EQ(MachineKeyFileName(), "/etc/velto/machine.key");
}

TEST_F(DataProtectionTest, RoundTrip)
{
    const std::string binary("a\0b\xff\x80", 5);
    const std::vector<std::string> cases{"", "sysdba", binary, std::string(100000, 'z')};
    for (const std::string &data : cases) {
        const std::string blob = ProtectData(data);
        EXPECT_EQ(blob.size(), data.size() + ProtectedDataOverhead);
        EXPECT_EQ(UnprotectData(blob), data);
        if (data.size() >= 6) {
            EXPECT_EQ(blob.find(data), std::string::npos) << "the data must not show in the blob";
        }
    }
    EXPECT_NE(ProtectData("same"), ProtectData("same")) << "every blob has its own nonce";
}

TEST_F(DataProtectionTest, DamagedOrForeignBlobsAreRefused)
{
    const std::string blob = ProtectData("masterkey");

    // Every single damaged byte, a cut blob, an empty one.
    for (std::size_t i = 0; i < blob.size(); ++i) {
        std::string damaged = blob;
        damaged[i] = static_cast<char>(damaged[i] ^ 0x01);
        EXPECT_THROW(UnprotectData(damaged), EPlatformError) << "byte " << i;
    }
    EXPECT_THROW(UnprotectData(blob.substr(0, blob.size() - 1)), EPlatformError);
    EXPECT_THROW(UnprotectData(blob.substr(0, ProtectedDataOverhead - 1)), EPlatformError);
    EXPECT_THROW(UnprotectData(""), EPlatformError);

    // Another purpose derives another key.
    EXPECT_THROW(UnprotectData(blob, "other purpose"), EPlatformError);
    EXPECT_EQ(UnprotectData(ProtectData("p", "other purpose"), "other purpose"), "p");

    // Another machine.
    const fs::path ownKey = FKeyFile;
    UseKey(FFolder / "other.key");
    try {
        UnprotectData(blob);
        FAIL() << "another machine's blob must not unprotect";
    } catch (const EPlatformError &e) {
        EXPECT_NE(std::string(e.what()).find("another machine key"), std::string::npos) << e.what();
    }
    UseKey(ownKey);
    EXPECT_EQ(UnprotectData(blob), "masterkey");
}

TEST_F(DataProtectionTest, BadKeyFileIsReportedByName)
{
    const fs::path bad = FFolder / "bad.key";
    UseKey(bad);
    for (const std::size_t size : {0u, 31u, 33u}) {
        WriteWholeFile(bad, std::string(size, 'k'));
        try {
            ProtectData("x");
            FAIL() << "a key file of " << size << " bytes must be refused";
        } catch (const EPlatformError &e) {
            EXPECT_NE(std::string(e.what()).find(bad.string()), std::string::npos) << e.what();
        }
        EXPECT_EQ(fs::file_size(bad), size) << "a bad key file must be left alone";
    }

    const fs::path folder = FFolder / "folder.key";
    fs::create_directory(folder);
    UseKey(folder);
    try {
        ProtectData("x");
        FAIL() << "a folder is no key file";
    } catch (const EPlatformError &e) {
        EXPECT_NE(std::string(e.what()).find(folder.string()), std::string::npos) << e.what();
    }
}

TEST_F(DataProtectionTest, ConcurrentFirstUsesAgreeOnOneKey)
{
    constexpr int Threads = 16;
    std::vector<std::string> blobs(Threads);
    std::latch start(Threads);
    {
        std::vector<std::jthread> threads;
        for (int i = 0; i < Threads; ++i)
            threads.emplace_back([&, i] {
                start.arrive_and_wait();
                blobs[i] = ProtectData(std::to_string(i));
            });
    }
    // A thread that had used a key of its own would leave a blob that does
    // not unprotect under the key on disk.
    for (int i = 0; i < Threads; ++i)
        EXPECT_EQ(UnprotectData(blobs[i]), std::to_string(i));
    EXPECT_EQ(std::distance(fs::directory_iterator(FKeyFile.parent_path()), fs::directory_iterator()), 1);
}

} // namespace
