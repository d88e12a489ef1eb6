#pragma once

#include "client/testkit/MainWindowClient.h"
#include "client/views/tests/ViewsWorld.h"

#include <filesystem>
#include <memory>
#include <vector>

// A views world (ViewsWorld or one derived from it) without the in-process
// client and the set-up of its own tests: the program logs in itself, on the
// real clock, from an installation whose program folder also holds the
// conversion library, with the profile "t.ini".
template <typename TWorld>
class TViewsRealWindow : public TWorld {
protected:
    void SetUp() override
    {
        TClientInstallation::TOptions options;
        options.Profile = "t.ini";
        FInstallation = std::make_unique<TClientInstallation>(TWorld::World(), options);
        std::filesystem::copy_file(TOBRELLE_LIBRARY, FInstallation->ProgramFolder() / "libTobrelle.so");
    }
    void TearDown() override
    {
        FInstallation.reset();
        ViewsWorld::TearDown();
    }

    // The reports (PDF files) the program has written to the documents
    // folder.
    static std::vector<std::filesystem::path> WrittenReports()
    {
        std::vector<std::filesystem::path> reports;
        for (const auto &entry : std::filesystem::directory_iterator(TWorld::DocumentsFolder()))
            if (entry.path().extension() == ".pdf")
                reports.push_back(entry.path());
        return reports;
    }

    std::unique_ptr<TClientInstallation> FInstallation;
};
