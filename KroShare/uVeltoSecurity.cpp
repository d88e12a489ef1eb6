#include "KroShare/uVeltoSecurity.h"

#include "KroShare/uKroExceptions.h"
#include "KroShare/uKroLog.h"
#include "platform/uAtomicFile.h"
#include "platform/uDataProtection.h"
#include "platform/uFileHandle.h"
#include "platform/uPlatformError.h"
#include "platform/uProgramFolder.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <unistd.h>

namespace kroshare {

namespace {

// File: magic, format version, then the block protected for FilePurpose.
constexpr std::string_view Magic = "VELTOSEC";
constexpr unsigned char FileVersion = 1;
constexpr std::size_t HeaderSize = Magic.size() + 1;
constexpr std::size_t FileSize = HeaderSize + TVeltoSecurity::BlockSize + platform::ProtectedDataOverhead;
// Derives the file's key apart from the slots' key.
constexpr std::string_view FilePurpose = "credentials store file";

// Data protection failures are the operating system's errors.
template <typename TCall>
std::string Protection(TCall call)
{
    try {
        return call();
    } catch (const platform::EPlatformError &e) {
        throw EOSError(e.what());
    }
}

void CheckSlot(int slot)
{
    if (slot < 0 || slot >= TVeltoSecurity::SlotCount)
        throw Exception("Invalid Index");
}

unsigned char *SlotAt(std::vector<unsigned char> &block, int slot)
{
    return block.data() + static_cast<std::size_t>(slot) * TVeltoSecurity::SlotSize;
}

const unsigned char *SlotAt(const std::vector<unsigned char> &block, int slot)
{
    return block.data() + static_cast<std::size_t>(slot) * TVeltoSecurity::SlotSize;
}

std::uint32_t SlotLength(const unsigned char *slot)
{
    return slot[0] | slot[1] << 8 | slot[2] << 16 | static_cast<std::uint32_t>(slot[3]) << 24;
}

void PutSlot(std::vector<unsigned char> &block, int slot, std::string_view text)
{
    CheckSlot(slot);
    if (text.size() > TVeltoSecurity::SlotDataSize)
        throw Exception("Data too big");
    const std::string blob = Protection([&] { return platform::ProtectData(text); });
    if (blob.size() > TVeltoSecurity::SlotDataSize)
        throw Exception("Encrypted Data too big");
    unsigned char *at = SlotAt(block, slot);
    const auto length = static_cast<std::uint32_t>(blob.size());
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<unsigned char>(length >> (8 * i));
    std::fill(std::copy(blob.begin(), blob.end(), at + 4), at + TVeltoSecurity::SlotSize, 0);
}

// The file's first FileSize + 1 bytes (enough to tell a long file), or
// nothing when there is no file.
std::optional<std::string> ReadStoreFile(const std::string &fileName)
{
    const auto fail = [&](int error) {
        return EInOutError("Cannot read the credentials store " + fileName + ": " + std::strerror(error));
    };
    const platform::TFileHandle file(::open(fileName.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.Get() < 0) {
        if (errno == ENOENT)
            return std::nullopt;
        throw fail(errno);
    }
    std::string content(FileSize + 1, '\0');
    std::size_t done = 0;
    while (done < content.size()) {
        const ssize_t n = ::read(file.Get(), content.data() + done, content.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw fail(errno);
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    content.resize(done);
    return content;
}

} // namespace

TVeltoSecurity::TVeltoSecurity(TVeltoSecurityDefaults defaults)
    : TVeltoSecurity(platform::ProgramFolder() + "/security.dat", std::move(defaults))
{
}

TVeltoSecurity::TVeltoSecurity(std::string fileName, TVeltoSecurityDefaults defaults)
    : FFileName(std::move(fileName)), FDefaults(std::move(defaults)), FBlock(BlockSize)
{
    if (const std::optional<std::string> content = ReadStoreFile(FFileName)) {
        Decipher(*content);
        return;
    }
    // Only a store that does not exist yet gets the defaults; one that
    // cannot be read is never overwritten.
    LoadDefaults();
    const std::string content = Encipher();
    try {
        if (platform::CreateFileAtomic(FFileName, content))
            return;
    } catch (const platform::EPlatformError &e) {
        // The program can still work with the defaults.
        KroLog(std::string("Cannot save the default credentials: ") + e.what(), kltError);
        return;
    }
    // Another program created the store a moment ago.
    LoadFromFile();
}

std::string TVeltoSecurity::ReadData(int slot) const
{
    CheckSlot(slot);
    const unsigned char *at = SlotAt(FBlock, slot);
    const std::uint32_t length = SlotLength(at);
    if (length == 0)
        return {};
    const std::string_view blob(reinterpret_cast<const char *>(at + 4), length);
    std::string text = Protection([&] { return platform::UnprotectData(blob); });
    if (text.size() > SlotDataSize)
        throw Exception("Decrypted Data too big");
    return text;
}

void TVeltoSecurity::WriteData(int slot, std::string_view text)
{
    PutSlot(FBlock, slot, text);
}

void TVeltoSecurity::SaveToFile() const
{
    const std::string content = Encipher();
    try {
        platform::WriteFileAtomic(FFileName, content);
    } catch (const platform::EPlatformError &e) {
        throw EInOutError(e.what());
    }
}

void TVeltoSecurity::LoadFromFile()
{
    const std::optional<std::string> content = ReadStoreFile(FFileName);
    if (!content)
        throw EInOutError("The credentials store " + FFileName + " does not exist");
    Decipher(*content);
}

void TVeltoSecurity::LoadDefaults()
{
    std::vector<unsigned char> block(BlockSize);
    PutSlot(block, VeltoSecuritySlot::DatabaseUser, FDefaults.DatabaseUser);
    PutSlot(block, VeltoSecuritySlot::DatabasePassword, FDefaults.DatabasePassword);
    PutSlot(block, VeltoSecuritySlot::MailAuthentication, "FALSE");
    PutSlot(block, VeltoSecuritySlot::MailUser, "");
    PutSlot(block, VeltoSecuritySlot::MailPassword, "");
    FBlock = std::move(block);
}

std::string TVeltoSecurity::Encipher() const
{
    std::string content(Magic);
    content += static_cast<char>(FileVersion);
    const std::string_view block(reinterpret_cast<const char *>(FBlock.data()), FBlock.size());
    content += Protection([&] { return platform::ProtectData(block, FilePurpose); });
    return content;
}

void TVeltoSecurity::Decipher(std::string_view content)
{
    // The content itself is unusable: the file is left alone, and the
    // message says how to start again.
    const auto unusable = [this](const std::string &message) {
        return message + ". It is left as it is: move it aside (for example to " + FFileName +
               ".damaged) and store the credentials again with \"VeltoSetup store-database-credentials\"";
    };
    if (content.size() < HeaderSize || content.substr(0, Magic.size()) != Magic)
        throw EInOutError(unusable(FFileName + " is not a credentials store"));
    if (const auto version = static_cast<unsigned char>(content[Magic.size()]); version != FileVersion)
        throw EInOutError(
            unusable("The credentials store " + FFileName + " has the unknown version " + std::to_string(version)));
    if (content.size() != FileSize)
        throw EInOutError(unusable("The credentials store " + FFileName + " is damaged: it has the wrong size"));

    std::string block;
    const std::string failure = "Cannot decipher the credentials store " + FFileName + ": ";
    try {
        block = platform::UnprotectData(content.substr(HeaderSize), FilePurpose);
    } catch (const platform::EBlobRejected &e) {
        throw EOSError(unusable(failure + e.what()));
    } catch (const platform::EPlatformError &e) {
        // The machine key, not the store, is at fault.
        throw EOSError(failure + e.what());
    }
    for (int slot = 0; slot < SlotCount; ++slot)
        if (SlotLength(reinterpret_cast<const unsigned char *>(block.data()) + slot * SlotSize) > SlotDataSize)
            throw EInOutError(unusable("The credentials store " + FFileName + " is damaged"));
    FBlock.assign(block.begin(), block.end());
}

TVeltoDatabaseAccount ReadDatabaseAccount(const std::string &storeFile)
{
    // Opening a missing store would make one with the engine's built-in
    // credentials.
    if (!std::filesystem::exists(storeFile))
        throw Exception("The credentials store " + storeFile +
                        " does not exist: store the database credentials with \"VeltoSetup "
                        "store-database-credentials\"");
    const TVeltoSecurity store(storeFile);
    return {store.ReadData(VeltoSecuritySlot::DatabaseUser), store.ReadData(VeltoSecuritySlot::DatabasePassword)};
}

} // namespace kroshare
