#pragma once

// The XML export file: a list of export items (uExportItem.h) with every
// record they hold, each element named after the record's class or the
// field. Unlike record XML (uItemPersistence.h) records carry no attributes
// (the object version is a child element), owned lists are written from
// their last record to their first, and date-times are ISO texts:
//
//   <?xml version="1.0" encoding="UTF-8"?>
//   <TExportItems xmlns:xsi="..." xmlns:xsd="...">
//     <Items>
//       <TExportItem>
//         <ObjectVersion>17</ObjectVersion>
//         <ExportItemID>0</ExportItemID>
//         <CvR3300s>
//           <Items>
//             <TCvR3300>
//             ...
//
// Texts are written as held (UTF-8). A local time is written as held,
// although the text ends in "Z": the importer reads it back the same way.

#include "KroShare/uItem.h"
#include "KroShare/uItems.h"
#include "KroShare/uKroDateTime.h"
#include "model/uModelNamespace.h"

#include <initializer_list>
#include <ostream>
#include <string>
#include <string_view>

namespace model {

// Walks records and their fields and hands each element and value to the
// operations of a concrete format.
class TExportItemPersistence {
public:
    virtual ~TExportItemPersistence() = default;

    // A whole file: the declaration, then the records of the list, first to
    // last, under a root element named after the list's class.
    void WriteItems(const TItems &items, std::string_view listClassName);
    // The object version and every field of the record.
    void WriteFields(const TItem &item);

protected:
    virtual void WriteRaw(std::string_view text) = 0;
    // An empty name stands for none: list members have no field element.
    virtual void WriteStartItem(std::string_view name, const TItem *item) = 0;
    virtual void WriteEndItem(std::string_view name, const TItem *item) = 0;
    virtual void WriteEmptyItemList(std::string_view name) = 0;
    virtual void WriteStartItemList(std::string_view name, int count) = 0;
    virtual void WriteEndItemList(std::string_view name) = 0;
    virtual void WriteInteger(std::string_view name, int value) = 0;
    virtual void WriteDouble(std::string_view name, double value) = 0;
    virtual void WriteSingle(std::string_view name, float value) = 0;
    virtual void WriteDateTime(std::string_view name, TDateTime value) = 0;
    virtual void WriteBoolean(std::string_view name, bool value) = 0;
    virtual void WriteString(std::string_view name, std::string_view value) = 0;

private:
    void WriteList(std::string_view name, const TItems &items);
};

class TExportItemPersistence_XML : public TExportItemPersistence {
public:
    // Writes to the stream, which must outlive the writer.
    explicit TExportItemPersistence_XML(std::ostream &out);

    // Creates the file (replacing one that exists) and writes the list into
    // it. EInOutError when the file cannot be created or written; a field
    // that cannot be written (EConvertError for a date-time outside the
    // years 1 to 9999) stops the file where it is.
    template <typename TList>
    static void AsFile(const TList &items, const std::string &path)
    {
        AsFile(items, TList::ListClassName, path);
    }
    static void AsFile(const TItems &items, std::string_view listClassName, const std::string &path);

protected:
    void WriteRaw(std::string_view text) override;
    void WriteStartItem(std::string_view name, const TItem *item) override;
    void WriteEndItem(std::string_view name, const TItem *item) override;
    void WriteEmptyItemList(std::string_view name) override;
    void WriteStartItemList(std::string_view name, int count) override;
    void WriteEndItemList(std::string_view name) override;
    void WriteInteger(std::string_view name, int value) override;
    // With the fewest digits that read back as exactly the value.
    void WriteDouble(std::string_view name, double value) override;
    // Widened to a double with 15 significant digits, which read back as the
    // same single.
    void WriteSingle(std::string_view name, float value) override;
    void WriteDateTime(std::string_view name, TDateTime value) override;
    void WriteBoolean(std::string_view name, bool value) override;
    void WriteString(std::string_view name, std::string_view value) override;

private:
    // The indentation, the parts and CR LF.
    void WriteLine(std::initializer_list<std::string_view> parts);
    void WriteValue(std::string_view name, std::string_view value);

    std::ostream &FOut;
    int FIndent = 0;
};

} // namespace model
