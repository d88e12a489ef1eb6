/*
 * Tests, on real files in a temporary folder, which owner and mode WriteFileAtomic leaves on a
 * replaced file and on a new one.
 */
#include "platform/uAtomicFile.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct stat StatOf(const std::string &fileName)
{
    struct stat info {};
    ::stat(fileName.c_str(), &info);
    return info;
}

} // namespace

TEST(AtomicFileTest, ReplacedFileKeepsItsOwnerAndStaysOwnerOnly)
{
    // Without root the chown below would be refused, so the test is skipped instead of failing.
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a file another owner takes root";
    TTempFolder folder;
    const std::string fileName = folder.File("security.dat");
    platform::WriteFileAtomic(fileName, "first");
    // A service account's file, as an administrator finds it.
    constexpr uid_t account = 65534;
    constexpr gid_t group = 65534;
    // ASSERT ends the test here on failure, as the owner checks below would mean nothing without
    // the changed owner.
    ASSERT_EQ(::chown(fileName.c_str(), account, group), 0);

    // Root writes over a file that now belongs to another account, so a replacement that took the
    // writer's owner would show up as uid 0.
    platform::WriteFileAtomic(fileName, "second");
    const struct stat info = StatOf(fileName);
    EXPECT_EQ(ReadWholeFile(fileName), "second");
    EXPECT_EQ(info.st_uid, account);
    EXPECT_EQ(info.st_gid, group);
    // The mask drops the file type bits, leaving the permissions to compare.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // A new file belongs to whoever writes it.
    const std::string fresh = folder.File("new.dat");
    platform::WriteFileAtomic(fresh, "new");
    // The test runs as root past the skip above, so the writer's uid is 0.
    EXPECT_EQ(StatOf(fresh).st_uid, 0u);
}
