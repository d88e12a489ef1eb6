// The credentials store file (security.dat) under a machine key of the
// fuzzer's own. The first input byte chooses what the rest is:
//   even: the file as it lies on disk. Only the header and size checks come
//         before the file's cipher, which no mutation gets past: seeds are
//         stores written by the code under this key, so mutations of their
//         header and length reach every check that precedes it.
//   odd:  the deciphered block (zero-filled to its full size), enciphered
//         here as the store does it, to reach the slot checks behind the
//         cipher, as a damaged or hostile store written with the key would.
// Every slot of a store that opens reads, or fails with the store's errors.

#include "KroShare/uKroExceptions.h"
#include "KroShare/uVeltoSecurity.h"
#include "fuzz/FuzzSupport.h"
#include "platform/uDataProtection.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

using namespace kroshare;

namespace {

// The seeds in fuzz/corpus/credentials_store were written under this key.
constexpr std::string_view MachineKey = "velto fuzzing machine key 32 byt";
static_assert(MachineKey.size() == 32);

// The store's file layout: magic, format version, the block protected for
// the store's purpose.
constexpr std::string_view StoreHeader("VELTOSEC\x01", 9);
constexpr std::string_view StorePurpose = "credentials store file";

const TFuzzFolder &Folder()
{
    static const TFuzzFolder folder;
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    ::setenv("VELTO_MACHINE_KEY", Folder().Write("machine.key", MachineKey).c_str(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::string_view rest(reinterpret_cast<const char *>(data) + 1, size - 1);
    std::string content;
    if (data[0] % 2 == 0) {
        content = rest;
    } else {
        std::string block(rest.substr(0, TVeltoSecurity::BlockSize));
        block.resize(TVeltoSecurity::BlockSize, '\0');
        content = std::string(StoreHeader) + platform::ProtectData(block, StorePurpose);
    }
    const std::string fileName = Folder().Write("security.dat", content);

    try {
        TVeltoSecurity store(fileName);
        for (int slot = 0; slot < TVeltoSecurity::SlotCount; ++slot) {
            try {
                Require(store.ReadData(slot).size() <= TVeltoSecurity::SlotDataSize, "a slot's text fits its slot");
            } catch (const EOSError &) {
                // A slot whose protection does not open.
            } catch (const Exception &e) {
                Require(e.Message() == "Decrypted Data too big", "a slot fails with the store's errors");
            }
        }
    } catch (const EInOutError &) {
    } catch (const EOSError &) {
    }
    return 0;
}
