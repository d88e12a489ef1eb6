#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>

// Points HOME and the XDG folders of the test program at a folder of its
// own, so that what the client keeps per user (settings, profiles, the
// report list, downloads) never reaches the account running the tests, and
// no two programs share it. Set while the process is still single-threaded,
// before the Qt application exists; the folder goes with the program's end.
class TTemporaryHome : public ::testing::Environment {
public:
    TTemporaryHome()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "velto-home-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("cannot make the test program's home folder");
        FRoot = pattern;
        setenv("HOME", FRoot.c_str(), 1);
        for (const auto &[variable, folder] : {std::pair{"XDG_CONFIG_HOME", ".config"},
                                               std::pair{"XDG_DATA_HOME", ".local/share"},
                                               std::pair{"XDG_STATE_HOME", ".local/state"},
                                               std::pair{"XDG_CACHE_HOME", ".cache"},
                                               std::pair{"XDG_RUNTIME_DIR", "runtime"}}) {
            const std::filesystem::path path = FRoot / folder;
            std::filesystem::create_directories(path);
            setenv(variable, path.c_str(), 1);
        }
        // Qt refuses a runtime folder that others may enter.
        std::filesystem::permissions(FRoot / "runtime", std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace);
    }
    // At the program's end, after its tests or a mere listing of them.
    ~TTemporaryHome() override
    {
        std::error_code ignored;
        std::filesystem::remove_all(FRoot, ignored);
    }
    TTemporaryHome(const TTemporaryHome &) = delete;
    TTemporaryHome &operator=(const TTemporaryHome &) = delete;

    const std::filesystem::path &Root() const { return FRoot; }

private:
    std::filesystem::path FRoot;
};

// Registered before main by every test program that includes this header;
// gtest owns the environment.
inline TTemporaryHome *const TemporaryHome =
    static_cast<TTemporaryHome *>(::testing::AddGlobalTestEnvironment(new TTemporaryHome));
