#pragma once

// Helpers the fuzz targets share: a broken promise stops the run the way a
// sanitizer report does, and a file of the input for readers that open files.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>
#include <unistd.h>

// Aborts, so libFuzzer keeps the input, when a reader breaks its promise.
inline void Require(bool condition, const char *promise)
{
    if (!condition) {
        std::fprintf(stderr, "Broken promise: %s\n", promise);
        std::abort();
    }
}

// A folder of this process's own, removed when the process ends normally:
// parallel fuzzing processes never share a file. It lies in memory where the
// machine has such a folder, since writers sync every file they replace.
class TFuzzFolder {
public:
    TFuzzFolder()
    {
        std::error_code error;
        const std::filesystem::path base = std::filesystem::is_directory("/dev/shm", error)
                                               ? std::filesystem::path("/dev/shm")
                                               : std::filesystem::temp_directory_path();
        std::string pattern = (base / "velto-fuzz-XXXXXX").string();
        Require(::mkdtemp(pattern.data()) != nullptr, "the scratch folder can be made");
        FPath = pattern;
    }
    ~TFuzzFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(FPath, ignored);
    }
    TFuzzFolder(const TFuzzFolder &) = delete;
    TFuzzFolder &operator=(const TFuzzFolder &) = delete;

    std::string File(std::string_view name) const { return (FPath / name).string(); }

    // Replaces the file's content with the bytes.
    std::string Write(std::string_view name, std::string_view content) const
    {
        const std::string fileName = File(name);
        std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
        out.close();
        Require(out.good(), "the input file can be written");
        return fileName;
    }

private:
    std::filesystem::path FPath;
};
