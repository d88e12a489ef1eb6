#include "server/calls/tests/R3300HandlerFixture.h"

#include "KroShare/uIniFile.h"
#include "protocol/uCvBitmap.h"
#include "server/calls/tests/HandlerCallHelpers.h"
#include "server/calls/tests/PictureDifference.h"
#include "server/calls/uCompanyLogoImage.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using namespace kroshare;
using namespace protocol;
using namespace server;

namespace fs = std::filesystem;

namespace {

// Stripes of colour, 40 x 24 pixels: rows of 120 bytes need no padding, so
// the picture also shows that a reply's rows are laid out right.
TRgbImage Stripes(int width = 40, int height = 24)
{
    TRgbImage image{width, height, {}};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            image.Pixels.push_back(y < height / 2 ? 200 : 20);
            image.Pixels.push_back(x < width / 2 ? 30 : 220);
            image.Pixels.push_back(90);
        }
    return image;
}

// The logo calls of a running server whose report server has a folder of
// its own below the program folder, where the server's working folder is
// not. Each test starts with an empty report server folder.
class CompanyLogoCalls : public R3300HandlerCalls {
protected:
    static void SetUpTestSuite()
    {
        R3300HandlerCalls::SetUpTestSuite({{"DIRECTORIES", "ReportServer", "Reports"}}, {});
    }

    void SetUp() override
    {
        fs::remove_all(Reports());
        fs::create_directory(Reports());
        FClient = World().LogIn(World().Admin());
    }
    void TearDown() override { fs::remove_all(Reports()); }

    static fs::path Home() { return World().Daemon().Home(); }
    static fs::path Reports() { return Home() / "Reports"; }
    static fs::path ReportsIni() { return Reports() / "reports.ini"; }

    bool Upload(const std::string &name, const std::string &bmp)
    {
        bool stored = false;
        FClient->Call(
            "RPC_UPLOADCOMPANYLOGO",
            [&](auto &w) {
                w.AddParam(name);
                w.AddBitmap(bmp);
            },
            [&](auto &r) { stored = r.GetBoolean(); });
        return stored;
    }

    // Found, and the bitmap.
    std::pair<bool, std::string> Fetch(const std::string &name)
    {
        std::pair<bool, std::string> reply;
        FClient->Call("RPC_GETCOMPANYLOGO", [&](auto &w) { w.AddParam(name); },
                      [&](auto &r) {
                          reply.first = r.GetBoolean();
                          reply.second = r.GetBitmap();
                      });
        return reply;
    }

    // Path and content of every file below the program folder but the logs.
    static std::string FilesState()
    {
        std::string state;
        for (const fs::directory_entry &entry : fs::recursive_directory_iterator(Home()))
            if (entry.path().extension() != ".log") {
                const std::string content = entry.is_regular_file() ? ReadWholeFile(entry.path()) : "a folder";
                state += entry.path().string() + " " + std::to_string(std::hash<std::string>{}(content)) + "\n";
            }
        return state;
    }

    std::unique_ptr<TCvClientConnection> FClient;
};

void ExpectTheSamePicture(const std::string &bmp, const TRgbImage &image)
{
    const TRgbImage fetched = DecodeBitmap(bmp);
    EXPECT_EQ(fetched.Width, image.Width);
    EXPECT_EQ(fetched.Height, image.Height);
    // JPEG is lossy, but a swapped colour or a flipped row would be far off.
    EXPECT_LE(MeanDifference(fetched, image), 10);
}

TEST_F(CompanyLogoCalls, AnUploadedLogoComesBackAsABitmapOfTheSameSize)
{
    const TRgbImage image = Stripes();
    ASSERT_TRUE(Upload("Plant", EncodeBitmap(image)));

    EXPECT_EQ(TIniFile(ReportsIni().string()).ReadString("Images", "Plant", ""), "Plant.jpg");
    const std::string jpeg = ReadWholeFile(Reports() / "Plant.jpg");
    EXPECT_EQ(jpeg.substr(0, 2), "\xff\xd8") << "a JPEG file";
    EXPECT_EQ(DecodeJpeg(jpeg).Width, image.Width);

    const auto [found, bmp] = Fetch("Plant");
    EXPECT_TRUE(found);
    EXPECT_EQ(bmp[28], 24) << "a 24-bit bitmap";
    ExpectTheSamePicture(bmp, image);
}

TEST_F(CompanyLogoCalls, ANameWithAFolderPartIsStoredUnderItsNamePartAndKeptAsItsKey)
{
    const std::string name = "C:\\Logos\\North/Site";
    // Rows of 99 bytes, padded to 100 in the bitmaps.
    const TRgbImage image = Stripes(33, 17);
    ASSERT_TRUE(Upload(name, EncodeBitmap(image)));

    EXPECT_EQ(TIniFile(ReportsIni().string()).ReadString("Images", name, ""), "Site.jpg");
    EXPECT_TRUE(fs::is_regular_file(Reports() / "Site.jpg"));
    EXPECT_FALSE(fs::exists(Reports() / "C:")) << "no folder of the name's folder part";
    EXPECT_FALSE(fs::exists(Reports() / "Logos"));

    const auto [found, bmp] = Fetch(name);
    EXPECT_TRUE(found);
    ExpectTheSamePicture(bmp, image);
    EXPECT_FALSE(Fetch("Site").first) << "looked up by the name as received";
}

TEST_F(CompanyLogoCalls, ARelativeImageFolderLiesBesideReportsIni)
{
    TIniFile(ReportsIni().string()).WriteString("Main", "ImagesPath", "Images/Logos");
    ASSERT_TRUE(Upload("Plant", EncodeBitmap(Stripes())));
    EXPECT_TRUE(fs::is_regular_file(Reports() / "Images/Logos/Plant.jpg")) << "the folder made with its parents";
    EXPECT_TRUE(Fetch("Plant").first);

    const fs::path elsewhere = Home() / "Elsewhere";
    TIniFile(ReportsIni().string()).WriteString("Main", "ImagesPath", elsewhere.string());
    ASSERT_TRUE(Upload("Plant", EncodeBitmap(Stripes())));
    EXPECT_TRUE(fs::is_regular_file(elsewhere / "Plant.jpg"));
    EXPECT_TRUE(Fetch("Plant").first);
    fs::remove_all(elsewhere);
}

TEST_F(CompanyLogoCalls, ALogoThatCannotBeSavedIsFalseButNamedAllTheSame)
{
    // The image folder's place is taken by a file.
    WriteWholeFile(Reports() / "Taken", "a file");
    TIniFile(ReportsIni().string()).WriteString("Main", "ImagesPath", "Taken");
    EXPECT_FALSE(Upload("Plant", EncodeBitmap(Stripes())));
    EXPECT_EQ(TIniFile(ReportsIni().string()).ReadString("Images", "Plant", ""), "Plant.jpg");
    EXPECT_FALSE(Fetch("Plant").first);
}

TEST_F(CompanyLogoCalls, ALogoThatIsNotThereIsFalseAndAnEmptyBitmap)
{
    // The default file of a name without an entry is a bitmap, no JPEG.
    const std::string corvane = EncodeBitmap(Stripes());
    WriteWholeFile(Reports() / "Corvane.bmp", corvane);
    TIniFile reports(ReportsIni().string());
    reports.WriteString("Images", "Gone", "Gone.jpg");
    reports.WriteString("Images", "Broken", "Broken.jpg");
    WriteWholeFile(Reports() / "Broken.jpg", "\xff\xd8 not a picture");

    for (const std::string name : {"Nobody", "Gone", "Broken"}) {
        SCOPED_TRACE(name);
        const auto [found, bmp] = Fetch(name);
        EXPECT_FALSE(found);
        EXPECT_EQ(CvBitmapFileLength(bmp), 54u) << "headers alone";
        EXPECT_THROW(DecodeBitmap(bmp), EImageError) << "no pixels";
    }
}

TEST_F(CompanyLogoCalls, RefusedLogosAnswerFalseAndWriteNothing)
{
    const std::string good = EncodeBitmap(Stripes());
    // Rows the headers promise but the file does not hold.
    std::string tooShort = good;
    tooShort[22] = 25;
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Plant\r\n[Main]\r\nImagesPath=/tmp", good},
        {"Plant\rA", good},
        {"Plant\nA", good},
        {"Plant=North", good},
        {"[Images]", good},
        {"Plant[", good},
        {"Plant]", good},
        {"Logos/", good},
        {"C:", good},
        {"", good},
        {"Plant", tooShort},
    };
    TIniFile(ReportsIni().string()).WriteString("Main", "ImagesPath", ".");
    for (const auto &[name, bmp] : cases) {
        SCOPED_TRACE(testing::PrintToString(name));
        const std::string before = FilesState();
        EXPECT_FALSE(Upload(name, bmp));
        EXPECT_EQ(FilesState(), before);
    }
}

// The settings file the logo is named in is no file: the upload fails with
// the settings file's own error, and no picture is left behind.
TEST_F(CompanyLogoCalls, AReportsIniThatCannotBeWrittenFailsTheUpload)
{
    fs::create_directory(ReportsIni());
    const std::string before = FilesState();
    const auto error = ErrorReply([&] { Upload("Plant", EncodeBitmap(Stripes())); });
    EXPECT_EQ(error, "Velto error: Unable to read " + ReportsIni().string() + ": Is a directory");
    EXPECT_EQ(FilesState(), before);
    ExpectLegacyVersionInStep(*FClient, "the failed upload");
}

} // namespace
