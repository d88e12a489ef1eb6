#pragma once

#include "KroShare/uKroExceptions.h"
#include "server/settings/uServerNamespace.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace server {

class TServerServices;

// A downloaded measurement-log archive that cannot be unpacked: not a zip
// archive (the zip reader's own message), or a first entry larger than the
// cap.
KRO_DECLARE_EXCEPTION(ER3302LogArchiveError, Exception);

// The zip archives of R3302 measurement logs, read from memory.
namespace R3302LogArchive {

// The largest log unpacked, in bytes, as the services' settings give it.
std::uint64_t MaxLogSize(const TServerServices &services);

// The bytes of the archive's first entry; nothing when the archive holds
// no entry. An entry of more than `maxSize` bytes is refused before more
// than `maxSize` bytes of it are unpacked.
std::optional<std::string> ExtractFirstEntry(std::span<const std::uint8_t> archive, std::uint64_t maxSize);

// Writes the archive as received to the file, creating its folder when
// needed; raises EInOutError when the file cannot be written.
void SaveToFile(std::span<const std::uint8_t> archive, const std::string &fileName);

} // namespace R3302LogArchive

} // namespace server
