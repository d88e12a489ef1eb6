#pragma once

#include "client/testkit/MainWindowClient.h"
#include "client/views/tests/ViewsWorld.h"

#include <filesystem>
#include <memory>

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

    std::unique_ptr<TClientInstallation> FInstallation;
};
