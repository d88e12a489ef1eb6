// An archive as the input: its first byte picks the format (bit 0: 7z, else
// zip) and the passphrase (bits 1-2), the rest is the file. The reader lists
// it, reads its first entry and extracts it flat under small caps. Promises:
// a refusal is an EArchive; nothing is written beside the extraction folder
// nor below it in a folder; what lies in it is files, never links; the bytes
// read or extracted stay within the cap; a failed extraction leaves nothing.

#include "KroShare/uArchive.h"
#include "fuzz/FuzzSupport.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

using namespace kroshare;

namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kMaxBytes = 1 << 20;

// The names directly in `folder`.
std::size_t CountIn(const fs::path &folder)
{
    std::size_t count = 0;
    for ([[maybe_unused]] const fs::directory_entry &entry : fs::directory_iterator(folder))
        ++count;
    return count;
}

// Whether a stored name is relative and free of ".." components.
bool StaysInside(std::string_view name)
{
    if (name.empty() || name.front() == '/' || name.front() == '\\' || (name.size() >= 2 && name[1] == ':'))
        return false;
    std::size_t begin = 0;
    while (begin <= name.size()) {
        const std::size_t end = std::min(name.find_first_of("/\\", begin), name.size());
        if (name.substr(begin, end - begin) == "..")
            return false;
        begin = end + 1;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    static const TFuzzFolder folder;
    static const std::string passphrases[] = {"", "secret", "Aes Pass", "wrong"};
    const TArchiveFormat format = (data[0] & 1) != 0 ? TArchiveFormat::SevenZip : TArchiveFormat::Zip;
    const std::string &passphrase = passphrases[(data[0] >> 1) & 3];
    const std::string input =
        folder.Write("input.archive", std::string_view(reinterpret_cast<const char *>(data) + 1, size - 1));
    const fs::path root = fs::path(input).parent_path();
    const fs::path out = root / "out";
    std::error_code ignored;
    fs::remove_all(out, ignored);
    fs::create_directory(out);

    TArchiveLimits limits;
    limits.MaxEntries = 64;
    limits.MaxExpandedBytes = kMaxBytes;
    try {
        TArchiveReader reader(input, format, passphrase, limits);
        std::size_t counted = 0;
        for (const TArchiveEntryInfo &entry : reader.Entries()) {
            Require(StaysInside(entry.Name), "every listed name stays inside");
            counted += entry.Kind != TArchiveEntryKind::Folder;
        }
        Require(counted <= limits.MaxEntries, "the entries stay within the limit");
        if (!reader.Entries().empty()) {
            const std::string &first = reader.Entries().front().Name;
            try {
                if (const auto contents = reader.ReadEntry(first.substr(first.find_last_of("/\\") + 1)))
                    Require(contents->size() <= kMaxBytes, "an entry read stays within the cap");
            } catch (const EArchive &) {
            }
        }
        bool extracted = false;
        try {
            reader.ExtractFlat(out.string());
            extracted = true;
        } catch (const EArchive &) {
        }
        std::uint64_t bytes = 0;
        for (const fs::directory_entry &entry : fs::directory_iterator(out)) {
            Require(!entry.is_symlink() && entry.is_regular_file(), "only files are extracted");
            bytes += entry.file_size();
        }
        Require(bytes <= kMaxBytes, "the extracted bytes stay within the cap");
        Require(extracted || CountIn(out) == 0, "a failed extraction leaves nothing");
    } catch (const EArchive &) {
    }
    Require(CountIn(root) == 2, "nothing is written beside the extraction folder");
    return 0;
}
