#pragma once

#include "KroShare/uKroExceptions.h"
#include "model/exports/uExportItem.h"

#include <pugixml.hpp>

#include <istream>
#include <string>
#include <string_view>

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

protected:
    pugi::xml_document FXmlDoc;
    TExportItems FExportItems;
    // The one export record of FExportItems: every TExportItem element of a
    // document is read into it.
    TExportItem *FExportItem;
};

// Turns an item XML document into records: the reader's export record, with
// the lists the document fills, copied into the caller's list. A failed load
// raises and leaves the caller's list as it was; records already read stay
// in the reader. The reader keeps its document and export record between
// loads. Belongs to one thread.
class TItemXmlReader : public TItemXmlBase {
public:
    void LoadItemsFromXmlStream(TItems &list, std::istream &stream);
    void LoadItemsFromXmlString(TItems &list, std::string_view text);
    // A plain XML file.
    void LoadItemsFromXmlFile(TItems &list, const std::string &fileName);

    // How many list levels a document may nest.
    static constexpr int MaxListDepth = 32;

private:
    void Parse(const void *data, std::size_t size);
    void ReadDocument(TItems &list);
    void ReadItems(const pugi::xml_node &node, TItems &list, int depth);
    void ReadItem(const pugi::xml_node &node, TItems &list, int depth);
    TItem *CreateTItem(const pugi::xml_node &node, TItems &list);
    void ReadProperty(const pugi::xml_node &node, TItem &item, const TItemField &field, int depth);
};
