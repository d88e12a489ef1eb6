/*
 * Holds the CvTobrelle.ini model to the reader that the conversion library uses itself. The first
 * test runs several file contents through both and compares the resulting options, then saves the
 * model unchanged to see what a save does to the disk. The second changes two settings and
 * compares the saved file as a whole, then reads it back through the library. OptionsOf is the
 * bridge: it turns the model's text fields into the library's option type so that both sides
 * compare with one equality.
 */
#include "adminutility/uIniFileCvTobrelle.h"

#include "reports/uTobrelleOptions.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace adminutility;

namespace {

using reports::TPdfCompressionLevel;
using reports::TPdfFontEncoding;

// The library's options for the model's fields, as the library maps the texts.
reports::TTobrelleOptions OptionsOf(const TTobrelleSettings &s)
{
    reports::TTobrelleOptions o;
    // Any text but "feAnsi" counts as Unicode, so an empty or unknown word gives the same option
    // as "feUnicode". The compression level below falls back to Default in the same way.
    o.FontEncoding = s.FontEncoding == "feAnsi" ? TPdfFontEncoding::Ansi : TPdfFontEncoding::Unicode;
    o.ImageCompression = s.ImageCompression;
    o.CompressionLevel = s.CompressionLevel == "clMax" ? TPdfCompressionLevel::Max : TPdfCompressionLevel::Default;
    o.EmbedAllFonts = s.EmbedAllFonts;
    o.RetryWithEmbedded = s.RetryWithEmbeded;
    return o;
}

TEST(IniFileCvTobrelleTest, TheModelShowsWhatTheLibraryReads)
{
    const struct {
        const char *Name;
        const char *Content; // nullptr: no file
    } cases[] = {
        {"no file", nullptr},
        {"a file without the keys", "[Other]\r\nx=1\r\n"},
        {"switches in other words", "[PDF]\r\nembed_all_fonts=no\r\nretry_with_embeded=FALSE\r\n"},
        {"every key", "[PDF]\r\nfont_encoding=feAnsi\r\nimage_compression=40\r\ncompression_level=clMax\r\n"
                      "embed_all_fonts=true\r\nretry_with_embeded=false\r\n"},
    };
    for (const auto &c : cases) {
        // A fresh folder per case keeps the file of one case from standing in for the missing file
        // of another.
        TTempFolder temp;
        if (c.Content)
            WriteWholeFile(temp / "CvTobrelle.ini", c.Content);
        TIniFileCvTobrelle model(temp.File("CvTobrelle.ini"));
        model.Read();
        EXPECT_EQ(OptionsOf(model.Settings()), reports::ReadTobrelleOptions(temp.File("CvTobrelle.ini"))) << c.Name;
        // Nothing was changed since the read, so this save must not create an absent file or add a
        // [PDF] section to a file that lacks one.
        model.Save();
        if (!c.Content) {
            EXPECT_FALSE(std::filesystem::exists(temp / "CvTobrelle.ini")) << c.Name;
        } else if (c.Content == std::string("[Other]\r\nx=1\r\n")) {
            // The std::string in the condition makes it compare contents; two char pointers would
            // compare addresses.
            EXPECT_EQ(ReadWholeFile(temp / "CvTobrelle.ini"), c.Content) << c.Name;
        }
    }
}

TEST(IniFileCvTobrelleTest, ASaveWritesTheFiveKeysAsThePageSetsThem)
{
    TTempFolder temp;
    TIniFileCvTobrelle model(temp.File("CvTobrelle.ini"));
    // With no file to read, the model takes its defaults. The three keys not set below show them
    // in the expected text: feUnicode, 25 and true.
    model.Read();
    model.Settings().CompressionLevel = "clMax";
    model.Settings().EmbedAllFonts = true;
    model.Save();
    EXPECT_EQ(ReadWholeFile(temp / "CvTobrelle.ini"),
              "[PDF]\r\nfont_encoding=feUnicode\r\nimage_compression=25\r\ncompression_level=clMax\r\n"
              "embed_all_fonts=true\r\nretry_with_embeded=true\r\n");
    // The font encoding the library used without a file is still the one it uses.
    EXPECT_EQ(reports::ReadTobrelleOptions(temp.File("CvTobrelle.ini")), OptionsOf(model.Settings()));
}

} // namespace
