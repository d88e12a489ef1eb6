/*
 * Checks that cancel and delete requests for an export become marker files named after its number
 * in a control folder. Each test starts with a fresh temporary folder in which the control folder
 * does not exist yet, so the first request has to create it. The tests then cover a repeated
 * request and a folder that cannot be created.
 */
#include "server/uServerExportManager.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

class ExportWatcherTest : public ::testing::Test {
protected:
    TTempFolder FTemp;
    // Not there until the first marker.
    const fs::path FControl = FTemp / "Exports" / "Control";
    TServerExportManager FWatcher{{FControl.string()}};
};

TEST_F(ExportWatcherTest, MarkersAreMadeEmptyAndTheFolderWithThem)
{
    ASSERT_FALSE(fs::exists(FControl));
    FWatcher.CancelExport(17);
    ASSERT_TRUE(fs::is_regular_file(FControl / "17.cancel"));
    EXPECT_EQ(fs::file_size(FControl / "17.cancel"), 0u);
    FWatcher.DeleteExport(17);
    EXPECT_EQ(fs::file_size(FControl / "17.delete"), 0u);
    EXPECT_EQ(FWatcher.MarkerFile(17, ".cancel"), (FControl / "17.cancel").string());
}

TEST_F(ExportWatcherTest, ASecondRequestLeavesTheMarkerAsItIs)
{
    FWatcher.CancelExport(5);
    FWatcher.DeleteExport(5);
    WriteWholeFile(FControl / "5.cancel", "noted by the operator");
    WriteWholeFile(FControl / "5.delete", "noted by the operator");
    // Taken after the operator's text is written, so a later rewrite of the file could show in the
    // time as well as in the content.
    const auto stamp = fs::last_write_time(FControl / "5.cancel");
    FWatcher.CancelExport(5);
    FWatcher.DeleteExport(5);
    EXPECT_EQ(ReadWholeFile(FControl / "5.cancel"), "noted by the operator");
    EXPECT_EQ(ReadWholeFile(FControl / "5.delete"), "noted by the operator");
    EXPECT_EQ(fs::last_write_time(FControl / "5.cancel"), stamp);
}

TEST_F(ExportWatcherTest, AMarkerThatCannotBeMadeFailsNamingIt)
{
    // The control folder's place is taken by a file.
    fs::create_directories(FControl.parent_path());
    // A plain file at the folder's path makes creating anything below it fail.
    WriteWholeFile(FControl, "");
    EXPECT_EQ(ErrorOf([&] { FWatcher.CancelExport(3); }),
              "EInOutError: Cannot create file \"" + (FControl / "3.cancel").string() + "\". Not a directory");
}

} // namespace
