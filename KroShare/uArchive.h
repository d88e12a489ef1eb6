#pragma once

#include "KroShare/uKroExceptions.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kroshare {

// An archive could not be written; no file is left at the archive's path.
KRO_DECLARE_EXCEPTION(EArchive, Exception);

// How a zip writer protects its entries when it has a password:
// traditional zip encryption, which every unzip opens, or AES-256 (WinZip's
// form), which resists attack.
enum class TZipEncryption { Traditional, Aes256 };

struct TZipWriterOptions {
    TZipEncryption Encryption = TZipEncryption::Traditional;
    // Entry names may hold folders ("Database/Dump/12.csv"); never an
    // absolute name nor an empty, "." or ".." component.
    bool FolderNames = false;
};

// Writes one zip archive: deflate at the highest level, each entry stored
// under a bare name unless the options allow folders, and, with a password,
// encrypted as the options say. The archive is written under a temporary
// name beside its path and appears there only when Save succeeds.
//
// One thread uses an object.
class TZipArchiveWriter {
public:
    // An empty password writes the entries unencrypted.
    TZipArchiveWriter(std::string archivePath, std::string password, TZipWriterOptions options = {});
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

// Writes the client export archive: a zip (named ".7z" by its caller) of the
// files at `filePaths`, each entry under its file name alone (7zz puts
// them in name order), compressed with LZMA at level 9 (an entry LZMA cannot shrink is
// stored) and encrypted with AES-256 under `password`, through the 7-Zip
// console program `7zz`. The password reaches the program on its standard
// input, never on its command line. Raises EArchive when a file is missing,
// two files share a name, or the program cannot be run or fails; no file is
// then left at `archivePath`. `threads` bounds 7zz's compressing threads (0:
// its own count, one per core), and with them its memory, about 700 MB a
// thread at level 9 (its memory limit -mmemuse does not hold once the count
// is given). Bounded, 7zz may compress the files one after the other, and
// then writes a stored entry under AES's first version, with the entry's
// CRC, in place of the second.
void CompressTo7zSBB(const std::vector<std::string> &filePaths, const std::string &archivePath,
                     const std::string &password, unsigned threads = 0);

// The formats an archive is read as; the caller names the one it expects,
// and an archive of another format is refused.
enum class TArchiveFormat { Zip, SevenZip };

// What reading an archive may cost at most.
struct TArchiveLimits {
    std::size_t MaxEntries = 10000;
    std::uint64_t MaxExpandedBytes = std::uint64_t(4) << 30;
};

enum class TArchiveEntryKind { File, Folder, Link, Other };

struct TArchiveEntryInfo {
    // As stored in the archive, with its folders.
    std::string Name;
    TArchiveEntryKind Kind = TArchiveEntryKind::File;
    // As the archive states it; -1 when it does not.
    std::int64_t Size = -1;
};

// Reads one zip (with a passphrase, traditional or AES encryption) or
// unencrypted 7z archive through libarchive. The whole listing is read and
// checked when the reader is made, before anything is extracted: a name that
// is absolute or has a ".." component, or more entries than the limit, refuse
// the archive.
//
// One thread uses an object.
class TArchiveReader {
public:
    // Raises EArchive: "Could not determine the Format of " + the path when
    // the file is not an archive of `format`; libarchive's message when it
    // cannot be read (a wrong passphrase among them); a clear reason for an
    // unsafe name or too many entries.
    TArchiveReader(std::string archivePath, TArchiveFormat format, std::string passphrase = {},
                   TArchiveLimits limits = {});
    ~TArchiveReader();
    TArchiveReader(const TArchiveReader &) = delete;
    TArchiveReader &operator=(const TArchiveReader &) = delete;

    // Every entry, in archive order.
    const std::vector<TArchiveEntryInfo> &Entries() const;
    // The contents of the first file entry whose base name equals
    // `baseName` ignoring letter case; none when there is no such entry.
    // Raises EArchive when it cannot be read or exceeds the byte limit.
    std::optional<std::string> ReadEntry(std::string_view baseName);
    // Extracts every file entry into `folder`, flat by base name (of two
    // entries with one base name the later wins); links and other non-file
    // entries are skipped, folders are not entries. `note` is told of each
    // skipped or replaced entry. Answers the paths written, in archive
    // order. Raises EArchive when the bytes written would pass the limit or
    // an entry cannot be read; what this call extracted is then removed.
    std::vector<std::string> ExtractFlat(const std::string &folder,
                                         const std::function<void(const std::string &)> &note = {});

private:
    class TImpl;
    std::unique_ptr<TImpl> FImpl;
};

} // namespace kroshare
