/*
 * Builds a zip archive in memory through libarchive, from pairs of entry name and content. A write
 * callback appends each block to a byte vector, which is returned once the archive is closed.
 */
#pragma once

#include <archive.h>
#include <archive_entry.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

// Zip archives made in memory, as an R3302 sends its measurement logs.
inline std::vector<std::uint8_t> MakeZip(const std::vector<std::pair<std::string, std::string>> &entries)
{
    std::vector<std::uint8_t> bytes;
    // Captures nothing, so it converts to the C function pointer libarchive takes; the vector
    // arrives through the target pointer. Returning the full size reports the block as written.
    const auto write = [](archive *, void *target, const void *data, size_t size) -> la_ssize_t {
        auto &out = *static_cast<std::vector<std::uint8_t> *>(target);
        out.insert(out.end(), static_cast<const std::uint8_t *>(data), static_cast<const std::uint8_t *>(data) + size);
        return static_cast<la_ssize_t>(size);
    };
    const std::unique_ptr<archive, int (*)(archive *)> writer(archive_write_new(), archive_write_free);
    archive *a = writer.get();
    archive_write_set_format_zip(a);
    // A last block size of 1 turns off the padding, so the bytes end where the zip ends.
    archive_write_set_bytes_in_last_block(a, 1);
    if (archive_write_open(a, &bytes, nullptr, write, nullptr) != ARCHIVE_OK)
        throw std::runtime_error(archive_error_string(a));
    for (const auto &[name, content] : entries) {
        const std::unique_ptr<archive_entry, void (*)(archive_entry *)> entry(archive_entry_new(), archive_entry_free);
        archive_entry_set_pathname(entry.get(), name.c_str());
        // The size goes into the header, so it is set before the header is written.
        archive_entry_set_size(entry.get(), static_cast<la_int64_t>(content.size()));
        archive_entry_set_filetype(entry.get(), AE_IFREG);
        archive_entry_set_perm(entry.get(), 0644);
        archive_write_header(a, entry.get());
        archive_write_data(a, content.data(), content.size());
    }
    // Closing writes the zip's central directory, so it must come before the bytes are returned.
    archive_write_close(a);
    return bytes;
}
