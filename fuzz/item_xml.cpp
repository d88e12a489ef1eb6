// Item XML files, plain and encrypted, read into export records under cipher
// settings and a pass phrase of the fuzzer's own. The first input byte
// chooses what the rest is:
//   even: the file as it lies on disk: plain XML, or the marker followed by
//         the enciphered stream. Seeds of the encrypted form were made under
//         these settings, so mutations of their tail reach the inflation.
//   odd:  the compressed stream, enciphered here as the writing program does
//         it, to reach the inflation and the parser behind the cipher with
//         any stream.
// A load that fails leaves the caller's list unfilled; one that succeeds
// gives it the reader's one export record, which the item XML writer writes
// to a file that reads back to the same records.

#include "KroShare/uKroExceptions.h"
#include "KroShare/uKroFrameworkClasses.h"
#include "fuzz/FuzzSupport.h"
#include "model/exports/uItemXmlReader.h"
#include "model/exports/uItemXmlWriter.h"
#include "model/uModelClasses.h"

#include <openssl/evp.h>
#include <openssl/sha.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>

using namespace kroshare;
using namespace model;

namespace {

// The seeds in fuzz/corpus/item_xml were written under these settings.
const TItemXmlCipherSettings Cipher{"VELTO-TEST-MARKER-0123456789ABCD", "saltsalt", "0123456789abcdef"};
constexpr std::string_view PassPhrase = "pass phrase";

const TFuzzFolder &Folder()
{
    static const TFuzzFolder folder;
    return folder;
}

// AES-256 in CBC mode over the full blocks; a final partial block is XORed
// with the encryption of the last cipher block.
std::string Enciphered(std::string_view packed)
{
    const std::string keyText = Cipher.Salt + std::string(PassPhrase.rbegin(), PassPhrase.rend());
    unsigned char key[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char *>(keyText.data()), keyText.size(), key);
    const std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(EVP_CIPHER_CTX_new(),
                                                                                  EVP_CIPHER_CTX_free);
    Require(context && EVP_EncryptInit_ex(context.get(), EVP_aes_256_ecb(), nullptr, key, nullptr),
            "the cipher can be set up");
    EVP_CIPHER_CTX_set_padding(context.get(), 0);
    unsigned char chain[16];
    std::memcpy(chain, Cipher.InitialVector.data(), 16);
    std::string out(packed.size(), '\0');
    const std::size_t full = packed.size() / 16 * 16;
    int length = 0;
    for (std::size_t at = 0; at < full; at += 16) {
        for (int i = 0; i < 16; ++i)
            chain[i] ^= static_cast<unsigned char>(packed[at + i]);
        Require(EVP_EncryptUpdate(context.get(), chain, &length, chain, 16) == 1, "a block can be enciphered");
        std::memcpy(out.data() + at, chain, 16);
    }
    if (full < packed.size()) {
        unsigned char pad[16];
        Require(EVP_EncryptUpdate(context.get(), pad, &length, chain, 16) == 1, "a block can be enciphered");
        for (std::size_t i = full; i < packed.size(); ++i)
            out[i] = static_cast<char>(packed[i] ^ pad[i - full]);
    }
    return Cipher.Marker + out;
}

// The item XML file that the writer makes of the record.
std::string Written(const TExportItem &record)
{
    const std::string file = Folder().File("written.xml");
    TItemXmlWriter writer(false, Folder().File("ExportID.txt"));
    writer.ExportItem().Assign(record);
    try {
        writer.SaveToFile(file, false);
    } catch (const Exception &) {
        Require(false, "the writer writes every record the reader reads");
    }
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    RegisterFrameworkClasses();
    RegisterModelClasses();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::string_view rest(reinterpret_cast<const char *>(data) + 1, size - 1);
    const std::string file = Folder().Write("items.xml", data[0] % 2 == 0 ? std::string(rest) : Enciphered(rest));

    TExportItems list;
    TItemXmlReader reader(Cipher);
    try {
        reader.LoadItemsFromXmlFile(list, file, PassPhrase);
    } catch (const Exception &) {
        Require(list.Count() == 0, "a failed load leaves the caller's list unfilled");
        return 0;
    }
    Require(list.Count() == 1, "a load gives the caller the one export record");

    const std::string written = Written(*list.GetItem(0));
    TExportItems again;
    try {
        TItemXmlReader().LoadItemsFromXmlFile(again, Folder().File("written.xml"));
    } catch (const Exception &) {
        Require(false, "a written file reads back");
    }
    Require(again.Count() == 1, "a written file holds one export record");
    Require(Written(*again.GetItem(0)) == written, "a written file reads back to the same records");
    return 0;
}
