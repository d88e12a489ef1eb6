/*
 * Reads the PDF options from section "PDF" of an INI file and describes them in one line of text.
 * A missing file gives the defaults of TTobrelleOptions itself; in a file that exists, a missing
 * key takes its value from TobrelleIniDefaults, which is then interpreted like a written one.
 */
#include "reports/uTobrelleOptions.h"

#include "KroShare/uIniFile.h"
#include "KroShare/uKroStrings.h"

#include <filesystem>

using namespace kroshare;

namespace reports {

namespace {

constexpr std::string_view Section = "PDF";

bool Is(std::string_view value, std::string_view word)
{
    return SameText(value, word);
}

const char *NameOf(TPdfCompressionLevel level)
{
    switch (level) {
    case TPdfCompressionLevel::None: return "none";
    case TPdfCompressionLevel::Fastest: return "fastest";
    case TPdfCompressionLevel::Max: return "maximum";
    // Goes on to the return below, which also serves a value outside the enumeration.
    case TPdfCompressionLevel::Default: break;
    }
    return "default";
}

} // namespace

TTobrelleOptions ReadTobrelleOptions(const std::string &iniFileName)
{
    TTobrelleOptions options;
    // Only a file that is not there gives these defaults; one that cannot
    // even be looked at is read, and its error raised.
    std::error_code error;
    if (std::filesystem::status(iniFileName, error).type() == std::filesystem::file_type::not_found)
        return options;
    const TIniFile ini(iniFileName);
    // Any text other than "feAnsi" means Unicode, so a misspelt value raises no error.
    options.FontEncoding = Is(ini.ReadString(Section, "font_encoding", TobrelleIniDefaults::FontEncoding), "feAnsi")
                               ? TPdfFontEncoding::Ansi
                               : TPdfFontEncoding::Unicode;
    options.ImageCompression = ini.ReadInteger(Section, "image_compression", TobrelleIniDefaults::ImageCompression);
    const std::string level = ini.ReadString(Section, "compression_level", TobrelleIniDefaults::CompressionLevel);
    // The tests run in turn, and an unknown level ends at Default.
    options.CompressionLevel = Is(level, "clNone")      ? TPdfCompressionLevel::None
                               : Is(level, "clFastest") ? TPdfCompressionLevel::Fastest
                               : Is(level, "clMax")     ? TPdfCompressionLevel::Max
                                                        : TPdfCompressionLevel::Default;
    // Only "false" switches this off; "0" or "no" leaves it on. The same holds for the retry
    // below.
    options.EmbedAllFonts =
        !Is(ini.ReadString(Section, "embed_all_fonts", TobrelleIniDefaults::EmbedAllFonts), "false");
    options.RetryWithEmbedded =
        !Is(ini.ReadString(Section, "retry_with_embeded", TobrelleIniDefaults::RetryWithEmbedded), "false");
    return options;
}

std::string DescribeTobrelleOptions(const TTobrelleOptions &options)
{
    // Starts with a std::string, since two character pointers cannot be joined with +.
    return std::string("font encoding ") +
           (options.FontEncoding == TPdfFontEncoding::Ansi ? "ANSI" : "Unicode") + ", image compression " +
           std::to_string(options.ImageCompression) + ", compression level " + NameOf(options.CompressionLevel) +
           ", embed all fonts " + (options.EmbedAllFonts ? "true" : "false") + ", retry with embedded fonts " +
           (options.RetryWithEmbedded ? "true" : "false");
}

} // namespace reports
