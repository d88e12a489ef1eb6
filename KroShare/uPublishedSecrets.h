#pragma once

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kroshare {

// A secret of the credentials store that came with the programs as a
// built-in value, which everyone who has the programs knows: a program takes
// that value while the slot is empty.
struct TPublishedSecret {
    int Slot; // of VeltoSecuritySlot
    std::string_view Default;
};

// A slot that may hold a published secret: what it holds, for messages, and
// the VeltoSetup command that stores this installation's own.
struct TPublishedSecretSlot {
    int Slot;
    std::string_view Content;
    std::string_view SetupCommand;
};

std::span<const TPublishedSecretSlot> PublishedSecretSlots();

// One warning for each of the secrets that is still its published default
// (its slot empty or holding that value) in the store at `storeFile`; a
// store that is missing or cannot be read leaves every one at its default.
// A line names the secret, its slot and its VeltoSetup command, never a
// value. A slot outside PublishedSecretSlots raises EAssertionFailed.
std::vector<std::string> PublishedSecretWarnings(const std::string &storeFile,
                                                 std::initializer_list<TPublishedSecret> secrets);

} // namespace kroshare
