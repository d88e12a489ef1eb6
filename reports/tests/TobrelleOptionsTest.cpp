/*
 * Checks how a settings file becomes an options record and how that record is worded for the log.
 * A table test writes each INI text into a fresh folder, reads it back and compares the whole
 * record, so a key that disturbs a neighbouring option fails too. Two further tests fix the error
 * for a settings path that cannot be read and the exact text of the log line.
 */
#include "reports/uTobrelleOptions.h"

#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

namespace {

using reports::TPdfCompressionLevel;
using reports::TPdfFontEncoding;
using reports::TTobrelleOptions;

// Fills the record by position, so the arguments must keep the field order of TTobrelleOptions.
// The two bools are easily swapped: the compiler accepts either order.
TTobrelleOptions Options(TPdfFontEncoding encoding, int image, TPdfCompressionLevel level, bool embed, bool retry)
{
    return TTobrelleOptions{encoding, image, level, embed, retry};
}

constexpr auto Ansi = TPdfFontEncoding::Ansi;
constexpr auto Unicode = TPdfFontEncoding::Unicode;
constexpr auto Default = TPdfCompressionLevel::Default;

TEST(TobrelleOptions, TheSettingsFileGivesTheOptions)
{
    struct TCase {
        const char *Name;
        std::optional<std::string> Ini; // none: no settings file
        TTobrelleOptions Expected;
    };
    // A missing file and an empty one differ: the first gives Unicode, the second ANSI. For the
    // two flags only the word false, in any case, counts as off here, so "no" and "0" turn
    // embedding on and "no" leaves the retry on.
    const TCase cases[] = {
        {"no file", std::nullopt, Options(Unicode, 25, Default, false, true)},
        {"an empty file", "", Options(Ansi, 25, Default, false, true)},
        {"another section only", "[Other]\nfont_encoding=feUnicode\nembed_all_fonts=yes\n",
         Options(Ansi, 25, Default, false, true)},
        {"ANSI in any case", "[PDF]\nfont_encoding=FEANSI\n", Options(Ansi, 25, Default, false, true)},
        {"any other encoding", "[PDF]\nfont_encoding=feUnicode\n", Options(Unicode, 25, Default, false, true)},
        {"keys and section in any case", "[pdf]\nFONT_Encoding=x\nImage_Compression=7\n",
         Options(Unicode, 7, Default, false, true)},
        {"an image level that is no number", "[PDF]\nimage_compression=high\n",
         Options(Ansi, 25, Default, false, true)},
        {"CLMAX", "[PDF]\ncompression_level=CLMAX\n", Options(Ansi, 25, TPdfCompressionLevel::Max, false, true)},
        {"clnone", "[PDF]\ncompression_level=clnone\n", Options(Ansi, 25, TPdfCompressionLevel::None, false, true)},
        {"ClFastest", "[PDF]\ncompression_level=ClFastest\n",
         Options(Ansi, 25, TPdfCompressionLevel::Fastest, false, true)},
        {"fast", "[PDF]\ncompression_level=fast\n", Options(Ansi, 25, Default, false, true)},
        {"embed: no", "[PDF]\nembed_all_fonts=no\n", Options(Ansi, 25, Default, true, true)},
        {"embed: 0", "[PDF]\nembed_all_fonts=0\n", Options(Ansi, 25, Default, true, true)},
        {"embed: FALSE", "[PDF]\nembed_all_fonts=FALSE\n", Options(Ansi, 25, Default, false, true)},
        {"retry: False", "[PDF]\nretry_with_embeded=False\n", Options(Ansi, 25, Default, false, false)},
        {"retry: no", "[PDF]\nretry_with_embeded=no\n", Options(Ansi, 25, Default, false, true)},
        {"retry spelt right is another key", "[PDF]\nretry_with_embedded=false\n",
         Options(Ansi, 25, Default, false, true)},
    };
    for (const TCase &c : cases) {
        TTempFolder folder;
        // The optional keeps "no file" apart from "", which does create an empty file.
        if (c.Ini)
            WriteWholeFile(folder / "CvTobrelle.ini", *c.Ini);
        // The options are read a second time only when the comparison fails, as gtest evaluates
        // the streamed message only then.
        EXPECT_EQ(reports::ReadTobrelleOptions(folder.File("CvTobrelle.ini")), c.Expected)
            << c.Name << ": " << reports::DescribeTobrelleOptions(reports::ReadTobrelleOptions(folder.File("CvTobrelle.ini")));
    }
}

TEST(TobrelleOptions, ASettingsFileThatCannotBeReadIsAnError)
{
    TTempFolder folder;
    // A folder under the file's name exists but cannot be read as a file, so the reader cannot
    // fall back to its no-file defaults. Unlike removed permissions, this also works when the
    // tests run as root.
    std::filesystem::create_directory(folder / "CvTobrelle.ini");
    EXPECT_EQ(ErrorOf([&] { reports::ReadTobrelleOptions(folder.File("CvTobrelle.ini")); }),
              "EIniFileException: Unable to read " + folder.File("CvTobrelle.ini") + ": Is a directory");
}

TEST(TobrelleOptions, TheLogLineNamesEveryOption)
{
    // All five values differ from the no-file defaults, so a description that printed a default
    // instead of the option would fail.
    EXPECT_EQ(reports::DescribeTobrelleOptions(Options(Ansi, 40, TPdfCompressionLevel::Max, true, false)),
              "font encoding ANSI, image compression 40, compression level maximum, embed all fonts true, "
              "retry with embedded fonts false");
}

} // namespace
