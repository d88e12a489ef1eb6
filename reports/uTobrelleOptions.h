#pragma once

#include <string>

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

// The options from the settings file: the defaults above when it does not
// exist. Raises EIniFileException when it exists but cannot be read.
TTobrelleOptions ReadTobrelleOptions(const std::string &iniFileName);

// One line naming the options, for the log.
std::string DescribeTobrelleOptions(const TTobrelleOptions &options);

} // namespace reports
