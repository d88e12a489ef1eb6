#pragma once

#include "reports/uRAFtoPDF.h"
#include "testing/uTestSupport.h"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

// A program folder for the test's lifetime: VELTO_HOME names it, and it
// holds the conversion library (the test program's TOBRELLE_LIBRARY) when
// asked to. The test's thread only; one at a time.
class TProgramFolder {
public:
    explicit TProgramFolder(bool withLibrary = true)
    {
        if (withLibrary)
            std::filesystem::copy_file(TOBRELLE_LIBRARY, FFolder / reports::ConversionLibraryName);
        if (const char *saved = std::getenv("VELTO_HOME"))
            FSaved = saved;
        ::setenv("VELTO_HOME", FFolder.Path().c_str(), 1);
    }
    ~TProgramFolder()
    {
        if (FSaved)
            ::setenv("VELTO_HOME", FSaved->c_str(), 1);
        else
            ::unsetenv("VELTO_HOME");
    }
    TProgramFolder(const TProgramFolder &) = delete;
    TProgramFolder &operator=(const TProgramFolder &) = delete;

    const std::filesystem::path &Path() const { return FFolder.Path(); }
    std::string Library() const { return FFolder.File(reports::ConversionLibraryName); }

private:
    TTempFolder FFolder;
    std::optional<std::string> FSaved;
};
