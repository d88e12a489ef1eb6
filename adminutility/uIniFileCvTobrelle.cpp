#include "adminutility/uIniFileCvTobrelle.h"

#include "KroShare/uIniFile.h"
#include "KroShare/uKroStrings.h"
#include "reports/uTobrelleOptions.h"

#include <filesystem>

using namespace kroshare;

namespace adminutility {

namespace {

constexpr const char *Pdf = "PDF";

namespace Defaults = reports::TobrelleIniDefaults;

// The library takes any text but "false" for true.
bool LibraryBool(const TIniFile &file, const char *key, std::string_view defaultText)
{
    return !SameText(file.ReadString(Pdf, key, defaultText), "false");
}

} // namespace

TIniFileCvTobrelle::TIniFileCvTobrelle(std::string fileName) : TIniFileModel(std::move(fileName)) {}

// As the conversion library reads them; it takes another font encoding when
// there is no file at all.
void TIniFileCvTobrelle::Read()
{
    std::error_code error;
    const bool exists = std::filesystem::status(FileName(), error).type() != std::filesystem::file_type::not_found;
    const TMemIniFile file(FileName());
    FHeld.Read(file);
    FSettings.FontEncoding = exists ? file.ReadString(Pdf, "font_encoding", Defaults::FontEncoding)
                                    : std::string(Defaults::FontEncodingWithoutFile);
    FSettings.ImageCompression = file.ReadInteger(Pdf, "image_compression", Defaults::ImageCompression);
    FSettings.CompressionLevel = file.ReadString(Pdf, "compression_level", Defaults::CompressionLevel);
    FSettings.EmbedAllFonts = LibraryBool(file, "embed_all_fonts", Defaults::EmbedAllFonts);
    FSettings.RetryWithEmbeded = LibraryBool(file, "retry_with_embeded", Defaults::RetryWithEmbedded);
    FRead = FSettings;
}

// All five keys together, once any is held or changed: a file created for
// one key alone would switch the library's missing font encoding.
std::vector<TIniWrite> TIniFileCvTobrelle::Writes() const
{
    const TTobrelleSettings &s = FSettings;
    const std::vector<TIniWrite> all = {
        {Pdf, "font_encoding", s.FontEncoding},
        {Pdf, "image_compression", IntegerText(s.ImageCompression)},
        {Pdf, "compression_level", s.CompressionLevel},
        {Pdf, "embed_all_fonts", BoolText(s.EmbedAllFonts)},
        {Pdf, "retry_with_embeded", BoolText(s.RetryWithEmbeded)},
    };
    const bool changed = s.FontEncoding != FRead.FontEncoding || s.ImageCompression != FRead.ImageCompression ||
                         s.CompressionLevel != FRead.CompressionLevel || s.EmbedAllFonts != FRead.EmbedAllFonts ||
                         s.RetryWithEmbeded != FRead.RetryWithEmbeded;
    bool held = false;
    for (const TIniWrite &write : all)
        held = held || FHeld.Holds(write.Section, write.Key);
    return changed || held ? all : std::vector<TIniWrite>{};
}

} // namespace adminutility
