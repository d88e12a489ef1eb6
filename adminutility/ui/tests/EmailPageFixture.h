#pragma once

#include "qtplatform/tests/QtTestApplication.h"

#include "adminutility/uIniFileCvEmailDispatcher.h"
#include "adminutility/ui/uBaseConfigurationForm.h"
#include "adminutility/ui/uTestResultPanel.h"
#include "testing/uScriptedDialogs.h"
#include "testing/uTestSupport.h"

#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

// The e-mail pages over the dispatcher model of CvEmailDispatcher.ini in a
// base folder (VELTO_HOME) that belongs to another user, as the services'
// base folder does, under a machine key of the test's own. The pages'
// timers are stepped by the test.
class EmailPageFixture : public testing::Test {
protected:
    static constexpr uid_t ServiceUser = 4242;
    static constexpr gid_t ServiceGroup = 4343;

    EmailPageFixture()
    {
        std::filesystem::create_directories(FHome);
        if (::chown(FHome.c_str(), ServiceUser, ServiceGroup) != 0)
            throw std::runtime_error("cannot give the base folder away");
        ::setenv("VELTO_HOME", FHome.c_str(), 1);
        ::setenv("VELTO_MACHINE_KEY", FMachineKey.c_str(), 1);
    }
    ~EmailPageFixture() override
    {
        ::unsetenv("VELTO_HOME");
        ::unsetenv("VELTO_MACHINE_KEY");
    }

    std::filesystem::path SettingsFile() const { return FHome / "CvEmailDispatcher.ini"; }
    std::filesystem::path TestFolder() const { return FHome / "Emails" / "EmailTest" / "EmailTest"; }

    // The model, read at its first use, so a test writes the file first.
    adminutility::TIniFileCvEmailDispatcher &Model()
    {
        if (!FModel) {
            FModel = std::make_unique<adminutility::TIniFileCvEmailDispatcher>(SettingsFile().string());
            FModel->Read();
        }
        return *FModel;
    }

    // A page over the model, initialised.
    template <typename TPage> std::unique_ptr<TPage> MakePage()
    {
        auto page = std::make_unique<TPage>(adminutility::TAdminEnvironment{.Dialogs = &FDialogs, .RunTimers = false});
        page->SetIniFileCvEmailDispatcher(&Model());
        page->Execute("INITIALIZE");
        return page;
    }

    template <typename T> static T &Child(QWidget &page, const char *name)
    {
        T *child = page.findChild<T *>(name);
        if (!child)
            throw std::runtime_error(std::string("no ") + name);
        return *child;
    }

    // Polls the page's results until it shows `shown` (the dispatcher takes a
    // request within 5 s and answers within about two outbox passes).
    template <typename TPage> bool WaitForShown(TPage &page, const std::string &shown)
    {
        return WaitFor(
            [&] {
                page.CheckTestResults();
                return page.ResultPanel().Shown() == shown;
            },
            std::chrono::seconds(60));
    }

    // A picture of the page, to look at.
    void Screenshot(QWidget &page, const std::string &name)
    {
        page.resize(640, 560);
        page.show();
        const char *folder = std::getenv("VELTO_SCREENSHOT_DIR");
        const std::filesystem::path picture = std::filesystem::path(folder ? folder : FTemp.Path().string()) / name;
        EXPECT_TRUE(page.grab().save(QString::fromStdString(picture.string())));
    }

    static std::pair<uid_t, unsigned> OwnerAndMode(const std::filesystem::path &path)
    {
        struct stat info {};
        if (::stat(path.c_str(), &info) != 0)
            return {static_cast<uid_t>(-1), 0};
        return {info.st_uid, info.st_mode & 0777};
    }

    TTempFolder FTemp;
    std::filesystem::path FHome = FTemp / "home";
    std::filesystem::path FMachineKey = FTemp / "machine.key";
    TScriptedDialogs FDialogs;
    std::unique_ptr<adminutility::TIniFileCvEmailDispatcher> FModel;
};
