#pragma once

#include "client/testkit/MainWindowClient.h"

#include <memory>

// A settings world (SettingsWorld or one derived from it) with an
// installation of the program for a real-window run, from Options(): the
// profile "t.ini" unless a test's fixture asks for more.
//
// The test's thread only, as its world.
template <typename TWorld>
class TSettingsRealWindow : public TWorld {
protected:
    virtual TClientInstallation::TOptions Options() const { return {.Profile = "t.ini"}; }

    void SetUp() override
    {
        TWorld::SetUp();
        FInstallation = std::make_unique<TClientInstallation>(TWorld::World(), Options());
    }
    void TearDown() override
    {
        FInstallation.reset();
        TWorld::TearDown();
    }

    std::unique_ptr<TClientInstallation> FInstallation;
};
