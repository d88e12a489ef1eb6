#pragma once

#include "platform/uPlatformError.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// Machine-scope data protection: AES-256-GCM under a key derived from the
// machine key, a 32-byte file that every account allowed to read it shares
// (the file VELTO_MACHINE_KEY names, else /etc/velto/machine.key). The first
// use creates the file from fresh random bytes, mode 0600. A blob taken to
// another machine does not unprotect there.
//
// Data and blobs are bytes held in std::string. Failures (a missing, unreadable
// or wrong-sized key file, a damaged blob, another machine's blob) raise
// EPlatformError; the texts name files, never key material or data.
//
// Thread-safe: nothing is cached; every call reads the machine key file and
// wipes the key when done, and concurrent first uses (threads or processes)
// agree on one key file.

// A blob that does not unprotect: damaged, of an unknown format, or
// protected under another machine key or for another purpose. Problems of
// the machine key itself raise plain EPlatformError.
class EBlobRejected : public EPlatformError {
public:
    using EPlatformError::EPlatformError;
};

// What a blob adds to its data: a format byte, the nonce and the tag.
inline constexpr std::size_t ProtectedDataOverhead = 1 + 12 + 16;

// Keys for different uses are derived apart: a blob protected for one
// purpose does not unprotect for another.
inline constexpr std::string_view MachinePurpose = "machine";

std::string MachineKeyFileName();

std::string ProtectData(std::string_view data, std::string_view purpose = MachinePurpose);
std::string UnprotectData(std::string_view blob, std::string_view purpose = MachinePurpose);

} // namespace platform
