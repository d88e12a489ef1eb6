#include "server/controllers/r3302/uR3302LogArchive.h"

#include "server/settings/uServerParameters.h"
#include "server/settings/uServerServices.h"

#include <archive.h>
#include <archive_entry.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <memory>

namespace server {

namespace R3302LogArchive {

namespace {

struct TArchiveFree {
    void operator()(archive *a) const { archive_read_free(a); }
};

[[noreturn]] void Refuse(archive *a)
{
    const char *reason = archive_error_string(a);
    throw ER3302LogArchiveError(reason ? reason : "Invalid zip archive");
}

[[noreturn]] void RefuseSize(std::uint64_t maxSize)
{
    throw ER3302LogArchiveError("The measurement log is larger than " + std::to_string(maxSize) + " bytes");
}

} // namespace

std::uint64_t MaxLogSize(const TServerServices &services)
{
    return static_cast<std::uint64_t>(services.Settings().DownloadSchedule.R3302MaxLogSizeMB) * 1024 * 1024;
}

std::optional<std::string> ExtractFirstEntry(std::span<const std::uint8_t> bytes, std::uint64_t maxSize)
{
    const std::unique_ptr<archive, TArchiveFree> reader(archive_read_new());
    archive *a = reader.get();
    archive_read_support_format_zip(a);
    if (archive_read_open_memory(a, bytes.data(), bytes.size()) != ARCHIVE_OK)
        Refuse(a);
    archive_entry *entry = nullptr;
    const int status = archive_read_next_header(a, &entry);
    if (status == ARCHIVE_EOF)
        return std::nullopt;
    if (status != ARCHIVE_OK && status != ARCHIVE_WARN)
        Refuse(a);
    // The size the archive declares is checked first; what is unpacked is
    // counted all the same, since the declaration may lie.
    if (archive_entry_size_is_set(entry) && static_cast<std::uint64_t>(archive_entry_size(entry)) > maxSize)
        RefuseSize(maxSize);
    std::string content;
    std::array<char, 64 * 1024> buffer;
    for (;;) {
        const la_ssize_t count = archive_read_data(a, buffer.data(), buffer.size());
        if (count < 0)
            Refuse(a);
        if (count == 0)
            return content;
        if (content.size() + static_cast<std::uint64_t>(count) > maxSize)
            RefuseSize(maxSize);
        content.append(buffer.data(), static_cast<std::size_t>(count));
    }
}

void SaveToFile(std::span<const std::uint8_t> archive, const std::string &fileName)
{
    const std::filesystem::path path(fileName);
    std::error_code error;
    if (path.has_parent_path())
        std::filesystem::create_directories(path.parent_path(), error);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(archive.data()), static_cast<std::streamsize>(archive.size()));
    out.close();
    if (!out)
        throw EInOutError("Cannot create file \"" + fileName + "\"");
}

} // namespace R3302LogArchive

} // namespace server
