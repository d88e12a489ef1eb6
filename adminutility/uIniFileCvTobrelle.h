#pragma once

#include "adminutility/uIniFileModel.h"

#include <string>

namespace adminutility {

// The [PDF] keys of CvTobrelle.ini.
struct TTobrelleSettings {
    std::string FontEncoding;
    int ImageCompression = 0;
    std::string CompressionLevel;
    bool EmbedAllFonts = false;
    bool RetryWithEmbeded = false;
};

// The utility's model of the conversion library's settings file. Each key is
// read as the library reads it, a missing one as its default; a save writes
// the five keys together, as the Configuration page sets them.
class TIniFileCvTobrelle : public TIniFileModel {
public:
    // Nothing is read yet.
    explicit TIniFileCvTobrelle(std::string fileName);

    // Fills Settings() from the file; a missing file gives the defaults.
    void Read();

    TTobrelleSettings &Settings() { return FSettings; }
    const TTobrelleSettings &Settings() const { return FSettings; }

private:
    std::vector<TIniWrite> Writes() const override;
    void Saved() override { FRead = FSettings; }

    TTobrelleSettings FSettings;
    // The fields as Read gave them: a field that differs has been changed.
    TTobrelleSettings FRead;
};

} // namespace adminutility
