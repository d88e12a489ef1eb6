#pragma once

#include <atomic>
#include <filesystem>
#include <string>
#include <unistd.h>

// A fresh folder under the system's temporary folder, removed with its
// content when the object goes. Unique per process and object, so tests
// that run in parallel never share one.
class TTempFolder {
public:
    explicit TTempFolder(const std::string &prefix = "velto")
    {
        static std::atomic<int> counter{0};
        FPath = std::filesystem::temp_directory_path() /
                (prefix + "-" + std::to_string(getpid()) + "-" + std::to_string(++counter));
        std::filesystem::create_directories(FPath);
    }
    ~TTempFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(FPath, ec);
    }
    TTempFolder(const TTempFolder &) = delete;
    TTempFolder &operator=(const TTempFolder &) = delete;

    const std::filesystem::path &Path() const { return FPath; }
    std::string File(const std::string &name) const { return (FPath / name).string(); }

private:
    std::filesystem::path FPath;
};
