#pragma once

#include <string>
#include <string_view>

// The PDF options of the conversion library, read from its settings file
// "CvTobrelle.ini" (section "PDF") at every call.

namespace reports {

enum class TPdfFontEncoding { Ansi, Unicode };
enum class TPdfCompressionLevel { None, Fastest, Default, Max };

struct TTobrelleOptions {
    // The defaults when there is no settings file; a file that exists
    // starts from ANSI font encoding.
    TPdfFontEncoding FontEncoding = TPdfFontEncoding::Unicode;
    int ImageCompression = 25;
    TPdfCompressionLevel CompressionLevel = TPdfCompressionLevel::Default;
    bool EmbedAllFonts = false;
    bool RetryWithEmbedded = true;

    friend bool operator==(const TTobrelleOptions &, const TTobrelleOptions &) = default;
};

// The texts a settings file that exists stands for when it lacks a key; the
// administration utility shows the same.
namespace TobrelleIniDefaults {
inline constexpr std::string_view FontEncoding = "feAnsi";
// The encoding without a settings file.
inline constexpr std::string_view FontEncodingWithoutFile = "feUnicode";
inline constexpr int ImageCompression = 25;
inline constexpr std::string_view CompressionLevel = "clDefault";
inline constexpr std::string_view EmbedAllFonts = "false";
inline constexpr std::string_view RetryWithEmbedded = "true";
} // namespace TobrelleIniDefaults

// The options from the settings file: the defaults above when it does not
// exist. Raises EIniFileException when it exists but cannot be read.
TTobrelleOptions ReadTobrelleOptions(const std::string &iniFileName);

// One line naming the options, for the log.
std::string DescribeTobrelleOptions(const TTobrelleOptions &options);

} // namespace reports
