#include "client/settings/uLogFileDownload.h"

#include "KroShare/uFileInformation.h"
#include "client/foundation/uCvRemoteProcClient.h"
#include "client/settings/tests/SettingsWorld.h"

#include <filesystem>
#include <fstream>
#include <iterator>

using namespace kroshare;

namespace {

namespace fs = std::filesystem;

std::string Bytes(int size)
{
    std::string bytes(static_cast<std::size_t>(size), '\0');
    for (int i = 0; i < size; ++i)
        bytes[static_cast<std::size_t>(i)] = static_cast<char>((i * 7 + i / 251) & 0xff);
    return bytes;
}

std::string ReadFile(const fs::path &path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Server log files fetched part by part into a local file, on the world's
// daemon: the file is placed in the server's base folder and found through
// the server's own listing.
class LogFileDownload : public SettingsWorld {
protected:
    void TearDown() override
    {
        std::error_code ignored;
        for (const fs::path &placed : FPlaced)
            fs::remove(placed, ignored);
        SettingsWorld::TearDown();
    }

    // Writes the bytes as a file of the server's base folder and answers the
    // name the server lists it under, with its listed size.
    std::pair<std::string, int> Place(const std::string &name, const std::string &bytes)
    {
        const fs::path path = World().Daemon().Home() / name;
        std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        FPlaced.push_back(path);
        TFileInformations list;
        ServerCalls().ListLogFiles(list);
        for (int i = 0; i < list.Count(); ++i) {
            const auto *info = static_cast<const TFileInformation *>(list.GetItem(i));
            if (fs::path(info->GetFilename()).filename() == name)
                return {info->GetFilename(), info->GetFilesize()};
        }
        ADD_FAILURE() << name << " not listed by the server";
        return {};
    }

    // Runs the transfer to its end, noting the position after each part.
    std::vector<int> RunToEnd(TLogFileDownload &download)
    {
        std::vector<int> positions;
        download.SetOnProgress([&] { positions.push_back(download.Position()); });
        EXPECT_TRUE(Client->RunUntil([&] { return !download.Running(); }));
        return positions;
    }

    fs::path Local(const std::string &name) const { return FLocal.Path() / name; }

private:
    std::vector<fs::path> FPlaced;
    TTempFolder FLocal;
};

// Whole files come over byte for byte in parts of at most 16384 bytes,
// the progress bar counting whole kilobytes and back at 0 once done; an
// empty file takes one request and leaves an empty local file.
TEST_F(LogFileDownload, FetchesWholeFilesInPartsAgainstKilobyteProgress)
{
    struct TCase {
        int Size;
        std::vector<int> Positions;
        int ProgressMax;
    };
    const std::vector<TCase> cases = {
        {40000, {16384, 32768, 40000}, 39},
        {0, {0}, 0},
        {16384, {16384}, 16},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Size);
        const std::string bytes = Bytes(c.Size);
        const std::string name = "fetch-" + std::to_string(c.Size) + ".log";
        const auto [serverFile, size] = Place(name, bytes);
        ASSERT_EQ(size, c.Size);

        TLogFileDownload download;
        int ends = 0;
        download.SetOnEnd([&] { ++ends; });
        ASSERT_TRUE(download.Start(serverFile, size, Local(name).string()));
        EXPECT_EQ(download.ProgressMax(), c.ProgressMax);
        EXPECT_EQ(RunToEnd(download), c.Positions);
        EXPECT_EQ(ends, 1);
        EXPECT_EQ(download.Progress(), 0);
        EXPECT_EQ(ReadFile(Local(name)), bytes);
    }
    EXPECT_TRUE(Dialogs->Messages().empty());
}

// A file that shrinks while it is fetched: the server answers the part
// past its new end with nothing, which ends the transfer with one message
// instead of writing a gap or asking forever; what came stays written.
TEST_F(LogFileDownload, AnEmptyPartBeforeTheEndStopsWithTheBytesReceived)
{
    const std::string bytes = Bytes(40000);
    const auto [serverFile, size] = Place("shrinks.log", bytes);
    TLogFileDownload download;
    download.SetOnProgress([&] {
        if (download.Position() == 16384)
            fs::resize_file(World().Daemon().Home() / "shrinks.log", 20000);
    });
    ASSERT_TRUE(download.Start(serverFile, size, Local("shrinks.log").string()));
    ASSERT_TRUE(Client->RunUntil([&] { return !download.Running(); }));

    EXPECT_EQ(download.Position(), 20000);
    EXPECT_EQ(ReadFile(Local("shrinks.log")), bytes.substr(0, 20000));
    ASSERT_EQ(Dialogs->Messages().size(), 1u);
    EXPECT_NE(Dialogs->Messages()[0].find("shrinks.log"), std::string::npos) << Dialogs->Messages()[0];
}

// A refused call (the log files are administrator-only) ends the transfer
// after one message: the same part is not asked for again and again.
TEST_F(LogFileDownload, AFailedCallEndsTheTransferAfterOneMessage)
{
    const auto [serverFile, size] = Place("refused.log", Bytes(40000));
    LogInAs(User());
    TLogFileDownload download;
    ASSERT_TRUE(download.Start(serverFile, size, Local("refused.log").string()));
    ASSERT_TRUE(Client->RunUntil([&] { return !download.Running(); }));
    // Ticks that would follow a retry.
    Client->RunUntil([] { return false; }, std::chrono::milliseconds(300));

    EXPECT_EQ(Dialogs->Messages(), std::vector<std::string>{"Access denied: RPC_FETCH_LOG_FILE"});
    EXPECT_EQ(download.Position(), 0);
    EXPECT_TRUE(fs::exists(Local("refused.log")));
    EXPECT_EQ(fs::file_size(Local("refused.log")), 0u);
}

} // namespace
