#pragma once

#include "KroShare/uKroExceptions.h"
#include "model/exports/uExportItem.h"
#include "model/uModelNamespace.h"

#include <pugixml.hpp>

#include <istream>
#include <string>
#include <string_view>
#include <utility>

namespace model {

// A document the item XML reader cannot turn into records.
KRO_DECLARE_EXCEPTION(EItemXmlError, Exception);

// The document and the export record that item XML files are read into
// (uExportItemPersistence.h describes the file). One thread at a time.
class TItemXmlBase {
public:
    TItemXmlBase();
    virtual ~TItemXmlBase() = default;
    TItemXmlBase(const TItemXmlBase &) = delete;
    TItemXmlBase &operator=(const TItemXmlBase &) = delete;

    // Fields that item XML files never carry: the state of every record, and
    // the controller key, connection text and device type of the input kinds
    // whose controller the file's other records name.
    static bool HideField(std::string_view fieldName, std::string_view className);

protected:
    pugi::xml_document FXmlDoc;
    TExportItems FExportItems;
    // The one export record of FExportItems: every TExportItem element of a
    // document is read into it.
    TExportItem *FExportItem;
};

// The encrypted file form: a marker of 32 characters, then the document
// compressed with zlib and encrypted with AES-256 in CBC mode under the
// SHA-256 of the salt and the reversed pass phrase. The values must equal
// those of the program that writes such files; while the marker is empty
// every file is read as plain XML.
struct TItemXmlCipherSettings {
    std::string Marker;   // 32 characters, or empty
    std::string Salt;     // 8 bytes
    std::string InitialVector; // 16 bytes
};

// Turns an item XML document into records: the reader's export record, with
// the lists the document fills, copied into the caller's list. A failed load
// raises and leaves the caller's list as it was; records already read stay
// in the reader. The reader keeps its document and export record between
// loads. Belongs to one thread.
class TItemXmlReader : public TItemXmlBase {
public:
    TItemXmlReader() = default;
    explicit TItemXmlReader(TItemXmlCipherSettings cipher) : FCipher(std::move(cipher)) {}

    void LoadItemsFromXmlStream(TItems &list, std::istream &stream);
    void LoadItemsFromXmlString(TItems &list, std::string_view text);
    // A plain or encrypted file; the pass phrase opens the encrypted form.
    void LoadItemsFromXmlFile(TItems &list, const std::string &fileName, std::string_view passPhrase = {});
    // The same of a file's bytes (an archive's entry), of any length.
    void LoadItemsFromXmlData(TItems &list, std::string_view data, std::string_view passPhrase = {});
    // Whether the bytes are of the encrypted form: they begin with the marker.
    bool IsEncrypted(std::string_view data) const;

    // The length of the encrypted form's marker; no file is shorter.
    static constexpr std::size_t MarkerSize = 32;
    // How many list levels a document may nest.
    static constexpr int MaxListDepth = 32;
    // The most bytes an encrypted file's document may inflate to.
    static constexpr std::size_t MaxDocumentSize = 256u << 20;

private:
    std::string Decrypted(std::string_view data, std::string_view passPhrase) const;
    void Parse(const void *data, std::size_t size);
    void ReadDocument(TItems &list);
    void ReadItems(const pugi::xml_node &node, TItems &list, int depth);
    void ReadItem(const pugi::xml_node &node, TItems &list, int depth);
    TItem *CreateTItem(const pugi::xml_node &node, TItems &list);
    void ReadProperty(const pugi::xml_node &node, TItem &item, const TItemField &field, int depth);

    const TItemXmlCipherSettings FCipher{};
};

} // namespace model
