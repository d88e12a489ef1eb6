#include "KroShare/uPublishedSecrets.h"

#include "KroShare/uKroExceptions.h"
#include "KroShare/uVeltoSecurity.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <optional>

namespace kroshare {

namespace {

constexpr std::array Slots = {
    TPublishedSecretSlot{VeltoSecuritySlot::MailObjectKey, "key of the e-mail object files",
                         "store-email-object-key"},
    TPublishedSecretSlot{VeltoSecuritySlot::TestRequestKey, "key of the e-mail test request files",
                         "store-test-request-key"},
    TPublishedSecretSlot{VeltoSecuritySlot::DirectDataArchivePassword, "password of the direct-data archives",
                         "store-direct-data-password"},
    TPublishedSecretSlot{VeltoSecuritySlot::ExportArchivePassword, "password of the export archives",
                         "store-export-password"},
    TPublishedSecretSlot{VeltoSecuritySlot::ConsoleCallPassword, "password of the maintenance console's login",
                         "store-console-password"},
    TPublishedSecretSlot{VeltoSecuritySlot::DispatcherPasswordKey,
                         "key of the e-mail dispatcher's stored SMTP password and SMS templates",
                         "store-dispatcher-key"},
    TPublishedSecretSlot{VeltoSecuritySlot::ImportArchivePassword, "password of the import archives",
                         "store-import-password"},
};

const TPublishedSecretSlot &SlotOf(int slot)
{
    const auto found = std::ranges::find(Slots, slot, &TPublishedSecretSlot::Slot);
    if (found == Slots.end())
        throw EAssertionFailed("Credentials slot " + std::to_string(slot) + " holds no published secret");
    return *found;
}

} // namespace

std::span<const TPublishedSecretSlot> PublishedSecretSlots()
{
    return Slots;
}

std::vector<std::string> PublishedSecretWarnings(const std::string &storeFile,
                                                 std::initializer_list<TPublishedSecret> secrets)
{
    // Opening a missing store would make one.
    std::optional<TVeltoSecurity> store;
    try {
        if (std::filesystem::exists(storeFile))
            store.emplace(storeFile);
    } catch (const std::exception &) {
        // The programs take the defaults without a store.
    }
    std::vector<std::string> warnings;
    for (const TPublishedSecret &secret : secrets) {
        const TPublishedSecretSlot &slot = SlotOf(secret.Slot);
        std::string value;
        if (store) {
            try {
                value = store->ReadData(secret.Slot);
            } catch (const std::exception &) {
                // As without a store.
            }
        }
        if (!value.empty() && value != secret.Default)
            continue;
        warnings.push_back("The " + std::string(slot.Content) + " (credentials slot " + std::to_string(slot.Slot) +
                           ") is the published default: store this installation's own with \"VeltoSetup " +
                           std::string(slot.SetupCommand) + "\"");
    }
    return warnings;
}

} // namespace kroshare
