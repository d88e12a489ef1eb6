/*
 * Turns a list of accounts into a table of SRP salts and verifiers, computed in the constructor
 * and only read afterwards. Keys and lookups both pass through Utf8ToAnsi, so names match by their
 * converted bytes; the constructor also upper-cases, while Find relies on its caller for that.
 */
#include "protocol/uSrpVerifierSet.h"

#include "KroShare/uKroCodePage.h"
#include "KroShare/uKroStrings.h"

#include <openssl/srp.h>

#include <algorithm>
#include <stdexcept>

namespace protocol {

namespace {

const SRP_gN &Group()
{
    // Looked up on the first call and kept; a throw leaves the static uninitialised, so the next
    // call tries again.
    static const SRP_gN *const group = [] {
        const SRP_gN *found = SRP_get_default_gN("1024");
        if (found == nullptr)
            throw std::runtime_error("The TLS library lacks the 1024-bit SRP group");
        return found;
    }();
    return *group;
}

} // namespace

TSrpVerifierSet::TSrpVerifierSet(const std::vector<TSrpAccount> &accounts)
{
    for (const TSrpAccount &account : accounts) {
        if (!IsPasswordHash(account.PasswordHash))
            continue;
        // The client computes its side from the same bytes: the name as the
        // wire carries it.
        std::string wireName = Utf8ToAnsi(UpperCase(account.Name));
        // Tested before the costly verifier computation, which a repeated name would only waste.
        if (FEntries.contains(wireName))
            continue;
        // A null salt makes OpenSSL draw and allocate a random one. Both numbers belong to this
        // function until the entry's pointers take them over.
        BIGNUM *salt = nullptr;
        BIGNUM *verifier = nullptr;
        if (SRP_create_verifier_BN_ex(wireName.c_str(), account.PasswordHash.c_str(), &salt, &verifier,
                                      Group().N, Group().g, nullptr, nullptr) != 1)
            throw std::runtime_error("Cannot compute the SRP verifier of " + AnsiToUtf8(wireName));
        TEntry entry;
        entry.Salt.reset(salt);
        entry.Verifier.reset(verifier);
        FEntries.emplace(std::move(wireName), std::move(entry));
    }
}

const TSrpVerifierSet::TEntry *TSrpVerifierSet::Find(std::string_view upperName) const
{
    const auto found = FEntries.find(Utf8ToAnsi(upperName));
    return found == FEntries.end() ? nullptr : &found->second;
}

const BIGNUM *TSrpVerifierSet::Prime() { return Group().N; }
const BIGNUM *TSrpVerifierSet::Generator() { return Group().g; }

bool TSrpVerifierSet::IsPasswordHash(std::string_view text)
{
    return text.size() == 32 &&
           std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

} // namespace protocol
