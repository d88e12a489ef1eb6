#pragma once

#include <openssl/bn.h>

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/uProtocolNamespace.h"

namespace protocol {

// One account that may log in: its name and its stored password hash
// (GetPasswordHash of the upper-case name and the password).
struct TSrpAccount {
    std::string Name;
    std::string PasswordHash;
};

// The SRP verifiers of the accounts that may log in, in the 1024-bit group
// of RFC 5054: SRP user = the upper-case account name in Windows-1252 bytes,
// SRP password = the stored hash, a fresh random salt per entry.
//
// Immutable once built, so any number of threads read one set at once. It is
// shared as std::shared_ptr<const TSrpVerifierSet>: a handshake keeps the set
// it started with while a newer one is published.
class TSrpVerifierSet {
public:
    struct TEntry {
        std::unique_ptr<BIGNUM, decltype(&BN_free)> Salt{nullptr, &BN_free};
        std::unique_ptr<BIGNUM, decltype(&BN_free)> Verifier{nullptr, &BN_free};
    };

    // An account whose hash is not 32 lower-case hexadecimal digits gets no
    // entry; of two accounts with the same upper-case name in Windows-1252
    // (letters it lacks read "?") the first counts.
    explicit TSrpVerifierSet(const std::vector<TSrpAccount> &accounts);
    TSrpVerifierSet(const TSrpVerifierSet &) = delete;
    TSrpVerifierSet &operator=(const TSrpVerifierSet &) = delete;

    // The entry of an upper-case account name (UTF-8), or nullptr. Names
    // match as the wire carries them: in Windows-1252.
    const TEntry *Find(std::string_view upperName) const;
    std::size_t Size() const { return FEntries.size(); }

    // The group's prime and generator (static, never freed).
    static const BIGNUM *Prime();
    static const BIGNUM *Generator();
    static bool IsPasswordHash(std::string_view text);

private:
    std::map<std::string, TEntry, std::less<>> FEntries;
};

} // namespace protocol
