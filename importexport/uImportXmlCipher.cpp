#include "importexport/uImportXmlCipher.h"

#include "KroShare/uVeltoSecurity.h"
#include "model/exports/uItemXmlReader.h"

#include <fstream>
#include <vector>

namespace importexport {

namespace {

constexpr std::size_t SaltSize = 8;
constexpr std::size_t InitialVectorSize = 16;

std::string Command(std::string_view name)
{
    return "\"VeltoSetup " + std::string(name) + "\"";
}

} // namespace

TSiteXmlFileCipher ImportXmlCipher(const TVeltoSecurity &store)
{
    return {{store.ReadData(VeltoSecuritySlot::ImportXmlMarker), store.ReadData(VeltoSecuritySlot::ImportXmlSalt),
             store.ReadData(VeltoSecuritySlot::ImportXmlInitialVector)},
            store.ReadData(VeltoSecuritySlot::ImportXmlPassPhrase)};
}

std::string FileHead(const std::string &fileName)
{
    std::ifstream file(fileName, std::ios::binary);
    std::string head(TItemXmlReader::MarkerSize, '\0');
    file.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(std::max<std::streamsize>(file.gcount(), 0)));
    return head;
}

void ReadImportXml(std::string_view head, const TSiteXmlFileCipher &cipher, const std::function<void()> &read)
{
    const TItemXmlCipherSettings &settings = cipher.Settings;
    const bool encrypted = TItemXmlReader(settings).IsEncrypted(head);
    if (encrypted) {
        std::vector<std::string> missing;
        if (settings.Salt.size() != SaltSize)
            missing.push_back("salt with " + Command("store-import-xml-salt"));
        if (settings.InitialVector.size() != InitialVectorSize)
            missing.push_back("initial vector with " + Command("store-import-xml-iv"));
        if (cipher.PassPhrase.empty())
            missing.push_back("pass phrase with " + Command("store-import-xml-passphrase"));
        if (!missing.empty()) {
            std::string reason = "The file is encrypted; store the import service's ";
            for (std::size_t i = 0; i < missing.size(); ++i)
                reason += (i == 0 ? "" : i + 1 == missing.size() ? " and " : ", ") + missing[i];
            throw EItemXmlError(reason);
        }
    }
    try {
        read();
    } catch (const EItemXmlError &e) {
        const std::string_view message = e.what();
        if (encrypted && message.starts_with("The document cannot be decompressed"))
            throw EItemXmlError(std::string(message) + "; check the pass phrase, salt and initial vector (" +
                                Command("store-import-xml-passphrase") + ", -salt, -iv)");
        if (!encrypted && message.starts_with("The document is not well-formed XML"))
            throw EItemXmlError(std::string(message) + "; an encrypted file begins with the import service's " +
                                (settings.Marker.empty() ? "marker, which is not stored: store it with "
                                                         : "marker, stored with ") +
                                Command("store-import-xml-marker"));
        throw;
    }
}

} // namespace importexport
