/*
 * Reads an archive in two stages over one open descriptor. Making the reader walks the headers
 * once, checks them and keeps the listing. Each later read or extraction opens a fresh libarchive
 * reader, walks the archive from its start and compares each entry with the listing before a
 * visitor sees it. Contents flow in pieces through one routine that counts them against the byte
 * limit, into a string or into a temporary file that is then renamed. The passes share the
 * descriptor's offset, so one must end before the next begins.
 */
#include "KroShare/uArchive.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>

namespace kroshare {

namespace {

using TArchiveHandle = std::unique_ptr<archive, decltype(&archive_read_free)>;

// Closes a descriptor when it goes.
class TFd {
public:
    explicit TFd(int fd = -1) noexcept : FFd(fd) {}
    ~TFd()
    {
        // A failed open leaves -1 here, which must not reach close.
        if (FFd >= 0)
            close(FFd);
    }
    // A copy would close the same descriptor a second time, perhaps after its number had been
    // given to another file.
    TFd(const TFd &) = delete;
    TFd &operator=(const TFd &) = delete;
    int Get() const noexcept { return FFd; }

private:
    int FFd;
};

// Makes this thread's character conversions UTF-8 while it lives: libarchive
// gives names in the thread's locale, and under the C locale, where a daemon
// may run, a name outside ASCII would come out empty.
class TUtf8Names {
public:
    // uselocale answers the locale it replaces, which the destructor puts back. When "C.UTF-8"
    // could not be made, nothing is switched and FPrevious stays null.
    TUtf8Names() : FPrevious(FUtf8 ? uselocale(FUtf8) : nullptr) {}
    ~TUtf8Names()
    {
        // uselocale acts on the calling thread alone, so the object must end on the thread that
        // made it.
        if (FPrevious)
            uselocale(FPrevious);
    }
    TUtf8Names(const TUtf8Names &) = delete;
    TUtf8Names &operator=(const TUtf8Names &) = delete;

private:
    // Made once for the process and never freed: threads may use it at any time.
    static inline const locale_t FUtf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
    const locale_t FPrevious;
};

bool IsSeparator(char c)
{
    // A backslash counts too, although Linux allows it in a file name: the name check and BaseName
    // must agree on what a component is.
    return c == '/' || c == '\\';
}

// What follows the last folder separator of either kind.
std::string_view BaseName(std::string_view name)
{
    // "a/b\c.txt" gives "c.txt". A name that ends in a separator gives an empty base name, which
    // ReadListing refuses for a file.
    const std::size_t at = name.find_last_of("/\\");
    return at == std::string_view::npos ? name : name.substr(at + 1);
}

// Why a stored name must not be used, or empty when it may: an absolute name
// (also a drive or a share of the other system) or one with a ".." component
// could lead out of the folder it is meant for.
std::string UnsafeNameReason(std::string_view name)
{
    // EntryName also answers an empty name when libarchive can give none, so such an entry is
    // refused here.
    if (name.empty())
        return "an entry has no name";
    // The colon test catches "C:\x" as well as "C:x"; a share such as "\\host\x" already fails on
    // its first character.
    if (IsSeparator(name.front()) || (name.size() >= 2 && name[1] == ':'))
        return "the entry \"" + std::string(name) + "\" has an absolute name";
    std::size_t begin = 0;
    // Whole components are compared, so "a/.." is refused while "..a" and "a..b" pass. With `<=` a
    // trailing separator yields one last empty component; substr allows a start equal to the size.
    while (begin <= name.size()) {
        std::size_t end = begin;
        while (end < name.size() && !IsSeparator(name[end]))
            ++end;
        if (name.substr(begin, end - begin) == "..")
            return "the entry \"" + std::string(name) + "\" leads out of its folder";
        begin = end + 1;
    }
    return {};
}

TArchiveEntryKind KindOf(archive_entry *entry)
{
    // Tested before the file type, because a hard link can carry the type of a regular file and
    // would then be extracted as one.
    if (archive_entry_hardlink(entry) != nullptr)
        return TArchiveEntryKind::Link;
    switch (archive_entry_filetype(entry)) {
    case AE_IFREG:
        return TArchiveEntryKind::File;
    case AE_IFDIR:
        return TArchiveEntryKind::Folder;
    case AE_IFLNK:
        return TArchiveEntryKind::Link;
    default:
        return TArchiveEntryKind::Other;
    }
}

// Prefers the UTF-8 form and falls back on the name in the thread's locale. ReadListing and Pass
// must both run under TUtf8Names, or the same entry could give two different names and Pass would
// report a changed archive.
std::string EntryName(archive_entry *entry)
{
    if (const char *utf8 = archive_entry_pathname_utf8(entry))
        return utf8;
    if (const char *name = archive_entry_pathname(entry))
        return name;
    return {};
}

// Folds only A to Z, whatever the locale: "DUMP.CSV" matches "dump.csv", but a letter outside
// ASCII must match byte for byte.
bool SameIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

// A hidden name in the extraction folder that no entry's base name takes
// over while it is being written.
std::string TemporaryEntryName()
{
    // The process id keeps processes apart and the atomic counter keeps threads of one process
    // apart when they extract into the same folder.
    static std::atomic<unsigned> counter{0};
    return ".extracting-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
}

// write may take fewer bytes than it is given: if it takes 4096 of 65536, the loop goes on with
// the other 61440. The callers build their message from errno, so nothing may disturb it after a
// failure.
bool WriteAll(int fd, const char *data, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = write(fd, data, size);
        // A signal came before any byte was written, so the same piece is tried again.
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

} // namespace

class TArchiveReader::TImpl {
public:
    // FFile is opened from FPath, so FPath must stay declared before it. When a check throws, the
    // members already built are destroyed, which closes the descriptor.
    TImpl(std::string archivePath, TArchiveFormat format, std::string passphrase, TArchiveLimits limits)
        : FPath(std::move(archivePath)), FFormat(format), FPassphrase(std::move(passphrase)), FLimits(limits),
          FFile(open(FPath.c_str(), O_RDONLY | O_CLOEXEC))
    {
        if (FFile.Get() < 0)
            throw EArchive("Unable to open the archive " + FPath + ": " + std::strerror(errno));
        // Has to live until the listing is complete, since the names are converted while the
        // headers are read.
        const TUtf8Names names;
        ReadListing();
    }

    const std::vector<TArchiveEntryInfo> &Entries() const { return FEntries; }

    std::optional<std::string> ReadEntry(std::string_view baseName)
    {
        // The listing is searched first, so a missing entry costs no pass. The search stops at the
        // first match, unlike ExtractFlat, where the later entry wins.
        std::optional<std::size_t> wanted;
        for (std::size_t i = 0; i < FEntries.size() && !wanted; ++i)
            if (FEntries[i].Kind == TArchiveEntryKind::File && SameIgnoringCase(BaseName(FEntries[i].Name), baseName))
                wanted = i;
        if (!wanted)
            return std::nullopt;
        std::string contents;
        const TUtf8Names names;
        // Answering true without reading makes libarchive skip that entry's contents at the next
        // header; answering false after the wanted entry ends the pass early.
        Pass([&](std::size_t index, archive *reader) {
            if (index != *wanted)
                return true;
            // The count starts anew, so the byte limit holds for each call, not for the reader's
            // whole life.
            std::uint64_t total = 0;
            Stream(reader, FEntries[index], total, [&](const char *data, std::size_t size) { contents.append(data, size); });
            return false;
        });
        return contents;
    }

    std::vector<std::string> ExtractFlat(const std::string &folder, const std::function<void(const std::string &)> &note)
    {
        // The files are created, renamed and removed relative to this descriptor, so they stay in
        // one folder even if its path comes to name another during the call.
        const TFd target(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (target.Get() < 0)
            throw EArchive("Unable to extract the archive " + FPath + " into " + folder + ": " + std::strerror(errno));
        const auto tell = [&](const std::string &text) {
            if (note)
                note(text);
        };
        // Base names written by this call, in archive order of their last entry.
        std::vector<std::string> written;
        // Names the file being written and is empty between entries. It lives outside the visitor
        // so that the catch block can remove a partial file.
        std::string temporary;
        const TUtf8Names names;
        try {
            // Shared by all entries of this call: with a limit of 4 GiB, a 3 GiB file followed by
            // one stated as 2 GiB is refused at the second.
            std::uint64_t total = 0;
            Pass([&](std::size_t index, archive *reader) {
                const TArchiveEntryInfo &info = FEntries[index];
                switch (info.Kind) {
                case TArchiveEntryKind::Folder:
                    return true;
                case TArchiveEntryKind::Link:
                    tell("Skipped the link entry " + info.Name);
                    return true;
                case TArchiveEntryKind::Other:
                    tell("Skipped the entry " + info.Name + ": not a file");
                    return true;
                case TArchiveEntryKind::File:
                    break;
                }
                // ReadListing has refused empty, "." and ".." base names, and no separator is left
                // in it, so the rename below stays directly inside the folder.
                const std::string base(BaseName(info.Name));
                // The contents go to a name of their own first, so the base name never shows a
                // half-written file.
                temporary = TemporaryEntryName();
                // A new file of our own: never an existing one, never through a link.
                const TFd out(openat(target.Get(), temporary.c_str(),
                                     O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
                if (out.Get() < 0)
                    throw EArchive("Unable to extract " + info.Name + " from the archive " + FPath + ": " +
                                   std::strerror(errno));
                Stream(reader, info, total, [&](const char *data, std::size_t size) {
                    if (!WriteAll(out.Get(), data, size))
                        throw EArchive("Unable to extract " + info.Name + " from the archive " + FPath + ": " +
                                       std::strerror(errno));
                });
                // Renaming replaces a link of that name; it never follows it.
                if (renameat(target.Get(), temporary.c_str(), target.Get(), base.c_str()) != 0)
                    throw EArchive("Unable to extract " + info.Name + " from the archive " + FPath + ": " +
                                   std::strerror(errno));
                // The file now stands under its base name, so there is no temporary left to
                // remove.
                temporary.clear();
                // Erasing and appending moves the name to its last entry's place: "a/x", "y",
                // "b/x" end as y, x. The comparison is exact, so "X" and "x" are two files.
                if (const auto earlier = std::find(written.begin(), written.end(), base); earlier != written.end()) {
                    written.erase(earlier);
                    tell("Replaced " + base + " by the later entry " + info.Name);
                }
                written.push_back(base);
                return true;
            });
        } catch (...) {
            // Errors of unlinkat are ignored, so the caller gets the exception that stopped the
            // extraction.
            if (!temporary.empty())
                unlinkat(target.Get(), temporary.c_str(), 0);
            for (const std::string &base : written)
                unlinkat(target.Get(), base.c_str(), 0);
            throw;
        }
        std::vector<std::string> paths;
        paths.reserve(written.size());
        // "/out" and "/out/" both give "/out/a.csv"; a relative folder gives relative paths.
        const std::string prefix = folder.empty() || folder.back() == '/' ? folder : folder + "/";
        for (const std::string &base : written)
            paths.push_back(prefix + base);
        return paths;
    }

private:
    // Makes a new reader for each pass, because libarchive walks the entries forward only. Freeing
    // the reader leaves the descriptor open, as it belongs to FFile.
    TArchiveHandle Open() const
    {
        TArchiveHandle reader(archive_read_new(), &archive_read_free);
        if (!reader)
            throw EArchive("Unable to read the archive " + FPath + ": out of memory");
        // The expected format alone: an archive of another kind is refused
        // rather than read as what it happens to be.
        const int supported = FFormat == TArchiveFormat::Zip ? archive_read_support_format_zip(reader.get())
                                                              : archive_read_support_format_7zip(reader.get());
        if (supported != ARCHIVE_OK)
            throw EArchive(ErrorText(reader.get()));
        // libarchive refuses an empty passphrase, so none is added when there is none.
        if (!FPassphrase.empty() && archive_read_add_passphrase(reader.get(), FPassphrase.c_str()) != ARCHIVE_OK)
            throw EArchive(ErrorText(reader.get()));
        // An earlier pass left the offset elsewhere, and libarchive starts reading where the
        // descriptor stands.
        if (lseek(FFile.Get(), 0, SEEK_SET) != 0)
            throw EArchive("Unable to read the archive " + FPath + ": " + std::strerror(errno));
        if (archive_read_open_fd(reader.get(), FFile.Get(), 65536) != ARCHIVE_OK) {
            // libarchive sets this number when no enabled format recognises the file; other
            // failures keep their own message.
            if (archive_errno(reader.get()) == EILSEQ)
                throw EArchive("Could not determine the Format of " + FPath);
            throw EArchive(ErrorText(reader.get()));
        }
        return reader;
    }

    // The first pass, over the headers only.
    void ReadListing()
    {
        const TArchiveHandle reader = Open();
        std::size_t counted = 0;
        bool passphraseChecked = false;
        archive_entry *entry = nullptr;
        for (;;) {
            const int result = archive_read_next_header(reader.get(), &entry);
            if (result == ARCHIVE_EOF)
                break;
            // A result of ARCHIVE_WARN still gives a usable entry; only the graver, lower values
            // stop the listing.
            if (result < ARCHIVE_WARN)
                throw EArchive(ErrorText(reader.get()));
            TArchiveEntryInfo info;
            info.Name = EntryName(entry);
            info.Kind = KindOf(entry);
            info.Size = archive_entry_size_is_set(entry) ? archive_entry_size(entry) : -1;
            if (const std::string why = UnsafeNameReason(info.Name); !why.empty())
                throw EArchive("The archive " + FPath + " is refused: " + why);
            // Folders do not count towards the limit, yet they are kept in FEntries. With a limit
            // of 10000, the 10001st other entry refuses the archive.
            if (info.Kind != TArchiveEntryKind::Folder) {
                if (++counted > FLimits.MaxEntries)
                    throw EArchive("The archive " + FPath + " is refused: it holds more than " +
                                   std::to_string(FLimits.MaxEntries) + " entries");
            }
            if (info.Kind == TArchiveEntryKind::File) {
                const std::string_view base = BaseName(info.Name);
                // "a/" or "a/." marked as a file would leave ExtractFlat no name to write to.
                if (base.empty() || base == ".")
                    throw EArchive("The archive " + FPath + " is refused: the entry \"" + info.Name +
                                   "\" has no file name");
                // Headers may be readable without the passphrase; the first
                // encrypted contents tell whether it is right.
                if (!passphraseChecked && archive_entry_is_encrypted(entry)) {
                    // One check serves the whole listing, so only the first encrypted file costs a
                    // read of its contents.
                    passphraseChecked = true;
                    char first;
                    if (archive_read_data(reader.get(), &first, 1) < 0)
                        throw EArchive(ErrorText(reader.get()));
                }
            }
            // Every accepted entry is added, folders and links too, so an index here is the
            // entry's position in the archive. Pass relies on that.
            FEntries.push_back(std::move(info));
        }
    }

    // Reads the archive again, handing each entry, checked against the
    // listing, to `visit` until it answers false.
    template <typename TVisit> void Pass(TVisit &&visit) const
    {
        const TArchiveHandle reader = Open();
        archive_entry *entry = nullptr;
        for (std::size_t index = 0;; ++index) {
            const int result = archive_read_next_header(reader.get(), &entry);
            if (result == ARCHIVE_EOF)
                break;
            if (result < ARCHIVE_WARN)
                throw EArchive(ErrorText(reader.get()));
            // The bound is tested first, because FEntries[index] must not be touched for an entry
            // added since the listing.
            if (index >= FEntries.size() || EntryName(entry) != FEntries[index].Name ||
                KindOf(entry) != FEntries[index].Kind)
                throw EArchive("The archive " + FPath + " changed while it was read");
            if (!visit(index, reader.get()))
                return;
        }
    }

    // Hands the current entry's contents to `take` piece by piece, counting
    // them into `total` against the byte limit.
    void Stream(archive *reader, const TArchiveEntryInfo &info, std::uint64_t &total,
                const std::function<void(const char *, std::size_t)> &take) const
    {
        const auto tooLarge = [&] {
            return EArchive("The archive " + FPath + " is refused: its contents exceed " +
                            std::to_string(FLimits.MaxExpandedBytes) + " bytes (at " + info.Name + ")");
        };
        // The stated size refuses a large entry before any of it is read: with a limit of 100 and
        // 70 counted, a size of 40 exceeds the 30 left. `total` never passes the limit, so the
        // subtraction cannot wrap, as a sum could. An unknown size (-1) is left to the count
        // below.
        if (info.Size > 0 && static_cast<std::uint64_t>(info.Size) > FLimits.MaxExpandedBytes - total)
            throw tooLarge();
        char buffer[65536];
        for (;;) {
            const la_ssize_t got = archive_read_data(reader, buffer, sizeof buffer);
            if (got == 0)
                return;
            if (got < 0)
                throw EArchive(ErrorText(reader));
            // Counts the bytes that really come out, as the stated size may be absent or wrong.
            // Reaching the limit exactly is allowed, and a piece beyond it never gets to `take`.
            if (static_cast<std::uint64_t>(got) > FLimits.MaxExpandedBytes - total)
                throw tooLarge();
            total += static_cast<std::uint64_t>(got);
            take(buffer, static_cast<std::size_t>(got));
        }
    }

    std::string ErrorText(archive *reader) const
    {
        // libarchive answers null when it has recorded no message.
        const char *text = archive_error_string(reader);
        return text ? text : "Unable to read the archive " + FPath;
    }

    // Constant after construction.
    const std::string FPath;
    const TArchiveFormat FFormat;
    const std::string FPassphrase;
    const TArchiveLimits FLimits;
    // Held open so that every pass reads the file the listing was made of.
    const TFd FFile;
    // Filled by ReadListing during construction and unchanged afterwards, so the reference Entries
    // answers stays valid as long as the reader lives.
    std::vector<TArchiveEntryInfo> FEntries;
};

TArchiveReader::TArchiveReader(std::string archivePath, TArchiveFormat format, std::string passphrase,
                               TArchiveLimits limits)
    : FImpl(std::make_unique<TImpl>(std::move(archivePath), format, std::move(passphrase), limits))
{
}

// Defined here because unique_ptr needs the complete TImpl to delete it.
TArchiveReader::~TArchiveReader() = default;

const std::vector<TArchiveEntryInfo> &TArchiveReader::Entries() const
{
    return FImpl->Entries();
}

std::optional<std::string> TArchiveReader::ReadEntry(std::string_view baseName)
{
    return FImpl->ReadEntry(baseName);
}

std::vector<std::string> TArchiveReader::ExtractFlat(const std::string &folder,
                                                     const std::function<void(const std::string &)> &note)
{
    return FImpl->ExtractFlat(folder, note);
}

} // namespace kroshare
