#pragma once

#include "KroShare/uIniFile.h"
#include "KroShare/uVeltoSecurity.h"
#include "testing/uReportDatabase.h"
#include "testing/uScriptedDialogs.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>

using namespace kroshare;

// A service's window on one whole-schema database for the suite, each test
// in a base folder of its own (the credentials store and the settings file
// named, which names the database) under a machine key of its own.
class ServiceHomeFixture : public testing::Test {
protected:
    static void SetUpTestSuite() { Database = std::make_unique<TReportDatabase>(); }
    static void TearDownTestSuite() { Database.reset(); }

    explicit ServiceHomeFixture(std::string settingsFile) : FSettingsFile(std::move(settingsFile)) {}

    void SetUp() override
    {
        ::setenv("VELTO_MACHINE_KEY", FTemp.File("machine.key").c_str(), 1);
        std::filesystem::create_directories(FHome);
        TVeltoSecurity store((FHome / "security.dat").string());
        store.WriteData(VeltoSecuritySlot::DatabaseUser, Database->Database().Params().User);
        store.WriteData(VeltoSecuritySlot::DatabasePassword, Database->Database().Params().Password);
        store.SaveToFile();
        TIniFile((FHome / FSettingsFile).string())
            .WriteString("Main", "Database", Database->Database().Params().Database);
    }
    void TearDown() override { ::unsetenv("VELTO_MACHINE_KEY"); }

    static inline std::unique_ptr<TReportDatabase> Database;
    const std::string FSettingsFile;
    TTempFolder FTemp;
    std::filesystem::path FHome = FTemp / "home";
    TScriptedDialogs Dialogs;
};
