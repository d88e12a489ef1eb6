#include "client/views/uDownloadFileJob.h"

#include "client/views/tests/FileTransferWorld.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// What one download reported: its callbacks from the worker, its delivery
// or its failure on the window thread.
struct TDownloadRecord {
    std::mutex Lock;
    std::vector<std::int64_t> Begins;
    std::vector<float> Fractions;
    int Completes = 0;
    bool Delivered = false;
    std::string Failure;
};

class DownloadFileJob : public FileTransferWorld {
protected:
    void SetUp() override
    {
        FileTransferWorld::SetUp();
        Queue.RegisterClient(this, [this](TJob &) { Record.Delivered = true; });
        Queue.SetOnException([this](TJob &, const std::exception &e) { Record.Failure = e.what(); });
    }

    // Pushes a download of the server's file into the download folder and
    // runs the window thread until it is delivered or has failed.
    void Download(const std::string &name, const std::function<void(std::int32_t, float)> &onProgress = {})
    {
        auto job = std::make_unique<TDownloadFileJob>(this);
        job->SetId(Key);
        job->SetSourceLocation("Exports");
        job->SetSourceFilename(name);
        job->SetDestinationFilename(Destination().string());
        job->SetOnBegin([this](std::int32_t id, std::int64_t size) {
            EXPECT_EQ(id, Key);
            std::scoped_lock lock(Record.Lock);
            Record.Begins.push_back(size);
        });
        job->SetOnProgress([this, onProgress](std::int32_t id, float fraction) {
            EXPECT_EQ(id, Key);
            {
                std::scoped_lock lock(Record.Lock);
                Record.Fractions.push_back(fraction);
            }
            if (onProgress)
                onProgress(id, fraction);
        });
        job->SetOnComplete([this](std::int32_t id) {
            EXPECT_EQ(id, Key);
            // The destination is whole when the completion is reported.
            EXPECT_TRUE(fs::exists(Destination()));
            EXPECT_FALSE(fs::exists(PartFile()));
            std::scoped_lock lock(Record.Lock);
            ++Record.Completes;
        });
        Queue.Push(job.release());
        ASSERT_TRUE(RunUntil([this] { return Record.Delivered || !Record.Failure.empty(); }));
    }

    static fs::path Destination() { return Downloads() / "archive.zip"; }
    static fs::path PartFile() { return Downloads() / "archive.zip.part"; }

    // A failed download: no completion, the ".part" file gone, the earlier
    // copy as it was.
    void ExpectFailedKeeping(const std::string &earlier, const std::string &message)
    {
        EXPECT_FALSE(Record.Delivered);
        EXPECT_NE(Record.Failure.find(message), std::string::npos) << Record.Failure;
        EXPECT_EQ(Record.Completes, 0);
        EXPECT_FALSE(fs::exists(PartFile()));
        EXPECT_EQ(ReadWhole(Destination()), earlier);
    }

    static constexpr std::int32_t Key = 41;
    TDownloadRecord Record;
};

TEST_F(DownloadFileJob, FetchesInPartsOfAtMost4096BytesThroughAPartFileOverAnEarlierCopy)
{
    const struct {
        std::size_t Size;
        std::vector<float> Fractions; // one per part, before it
    } rows[] = {
        {1, {0.0F}},
        {4096, {0.0F}},
        {4097, {0.0F, 4096.0F / 4097.0F}},
        {3 * 4096 + 5, {0.0F, 4096.0F / 12293.0F, 8192.0F / 12293.0F, 12288.0F / 12293.0F}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.Size);
        Record.Begins.clear();
        Record.Fractions.clear();
        Record.Completes = 0;
        Record.Delivered = false;
        const std::string bytes = Bytes(row.Size);
        WriteWhole(ServerExports() / "archive.zip", bytes);
        WriteWhole(Destination(), "an earlier copy");
        // The ".part" file exists while the parts arrive, and the
        // destination is still the earlier copy.
        bool partSeen = false;
        Download("archive.zip", [&](std::int32_t, float) {
            partSeen = fs::exists(PartFile()) && ReadWhole(Destination()) == "an earlier copy";
        });
        EXPECT_TRUE(Record.Failure.empty()) << Record.Failure;
        EXPECT_TRUE(partSeen);
        EXPECT_EQ(Record.Begins, std::vector<std::int64_t>{static_cast<std::int64_t>(row.Size)});
        EXPECT_EQ(Record.Fractions, row.Fractions);
        EXPECT_EQ(Record.Completes, 1);
        EXPECT_TRUE(ReadWhole(Destination()) == bytes) << "byte for byte";
        EXPECT_FALSE(fs::exists(PartFile()));
    }
}

TEST_F(DownloadFileJob, AFileMissingOnTheServerFailsAndKeepsTheEarlierCopy)
{
    WriteWhole(Destination(), "an earlier copy");
    Download("not-there.zip");
    ExpectFailedKeeping("an earlier copy", "not-there.zip");
    EXPECT_TRUE(Record.Begins.empty());
}

TEST_F(DownloadFileJob, AFileShrinkingOnTheServerMidTransferFailsAndKeepsTheEarlierCopy)
{
    WriteWhole(ServerExports() / "archive.zip", Bytes(3 * 4096));
    WriteWhole(Destination(), "an earlier copy");
    // After the first part the server's file is cut to less than it.
    Download("archive.zip", [](std::int32_t, float fraction) {
        if (fraction == 0.0F)
            fs::resize_file(ServerExports() / "archive.zip", 100);
    });
    ExpectFailedKeeping("an earlier copy", "changed on the server");
    EXPECT_EQ(Record.Fractions, std::vector<float>{0.0F});
}

TEST_F(DownloadFileJob, ANameThatIsNoPlainFileNameIsRefusedAndNothingIsWritten)
{
    // Each of these names a file the server would serve, or one next to it.
    WriteWhole(ServerExports() / "archive.zip", Bytes(10));
    WriteWhole(ServerExports() / "sub" / "archive.zip", Bytes(10));
    WriteWhole(Destination(), "an earlier copy");
    for (const std::string name : {"sub/archive.zip", "sub\\archive.zip", "../Complete/archive.zip", "..", ".", ""}) {
        SCOPED_TRACE(name);
        Record.Failure.clear();
        Record.Delivered = false;
        Download(name);
        ExpectFailedKeeping("an earlier copy", "cannot be used for a local file");
        EXPECT_TRUE(Record.Begins.empty());
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(Downloads()), fs::directory_iterator()), 1);
}

} // namespace
