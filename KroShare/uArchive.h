#pragma once

#include "KroShare/uKroExceptions.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

// An archive could not be written; no file is left at the archive's path.
KRO_DECLARE_EXCEPTION(EArchive, Exception);

// Writes one zip archive: deflate at the highest level, each entry stored
// under a bare name, and, with a password, traditional zip encryption, which
// every unzip opens. The archive is written under a temporary name beside
// its path and appears there only when Save succeeds.
//
// One thread uses an object.
class TZipArchiveWriter {
public:
    // An empty password writes the entries unencrypted.
    TZipArchiveWriter(std::string archivePath, std::string password);
    // Without Save the partial archive is removed.
    ~TZipArchiveWriter();
    TZipArchiveWriter(const TZipArchiveWriter &) = delete;
    TZipArchiveWriter &operator=(const TZipArchiveWriter &) = delete;

    // Adds the file at `path` under `entryName` (its file name when empty).
    // Raises EArchive when the file cannot be read; the archive then stays
    // usable and holds the entries added before.
    void AddFile(const std::string &path, const std::string &entryName = {});
    // Adds `contents` as the entry `entryName`.
    void AddData(const std::string &entryName, std::string_view contents);
    // Finishes the archive and moves it to its path. Raises EArchive.
    void Save();

private:
    class TImpl;
    std::unique_ptr<TImpl> FImpl;
};

// Writes a 7z archive of `fileNames` (bare names of files in `folder`) with
// the 7-Zip console program `7zz` at compression level 9, encrypted with
// `password`, which reaches the program on its standard input (never on its
// command line). Raises EArchive when the program cannot be run or fails; no
// file is then left at `archivePath`.
void Write7zArchive(const std::string &archivePath, const std::string &folder,
                    const std::vector<std::string> &fileNames, const std::string &password);
