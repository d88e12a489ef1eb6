#pragma once

// Record XML: the line-oriented text form of a record, or of a list of
// records, with everything it owns. The call protocol carries records in
// this form, persistent actions keep their record in it, and files of
// records are written in it. Each line is one element with a fixed pattern;
// the reader is not an XML parser and nothing is escaped except CR LF,
// which becomes "||" (so "||" in a text comes back as a line break).
//
//   <MAIN>
//     <TSiteInfo VERSION="21" STATE="1">
//       <SiteInfoID VALUE="7"/>
//       <Devices COUNT="0" >
//       </Devices>
//       <Header>
//         <NIL />
//       </Header>
//     </TSiteInfo>
//   </MAIN>

#include "KroShare/uItem.h"
#include "KroShare/uKroDateTime.h"
#include "KroShare/uKroExceptions.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

namespace kroshare {

// A document that does not match the records it should describe.
KRO_DECLARE_EXCEPTION(EItemPersistence, Exception);
// The text ended inside a line ("Stream read error").
KRO_DECLARE_EXCEPTION(EReadError, Exception);

// Walks a record's fields in field order and hands each element and value
// to the operations of a concrete format.
class TItemPersistence {
public:
    virtual ~TItemPersistence() = default;

    // The record (or, for nullptr, a missing one) under the root "MAIN".
    // Every value written reads back equal (a date-time to the millisecond);
    // a date-time outside the years 1 to 9999 raises EConvertError.
    void WriteItem(const TItem *item);
    // The records under the root list "MAINITEMS".
    void WriteItems(const TItems &items);

    // The record under "MAIN", created by its class, appended to the list
    // with its update bracket closed; nullptr for a missing record. The
    // record must be of the list's class or derived from it.
    TItem *ReadItem(TItems &list);
    // The same for a record outside any list.
    std::unique_ptr<TItem> ReadItem();
    // The records of a "MAINITEMS" list, appended to the list.
    void ReadItems(TItems &list);
    // A failed read leaves the records made so far in the list, the last one
    // possibly still in its first update bracket: callers discard the list.

    void WriteFields(const TItem &item);
    void ReadFields(TItem &item);

protected:
    // Elements. An empty name stands for none: list members have no wrapper.
    virtual void WriteStartItem(std::string_view name, const TItem *item) = 0;
    virtual void WriteEndItem(std::string_view name, const TItem *item) = 0;
    virtual void WriteStartItemList(std::string_view name, int count) = 0;
    virtual void WriteEndItemList(std::string_view name) = 0;
    // A new record of the class the document names, which must be itemClass
    // or derived from it; still in its first update bracket, its state that
    // of the document. nullptr for a missing record.
    virtual std::unique_ptr<TItem> ReadStartItem(std::string_view name, TItemClass itemClass) = 0;
    // Closes the record's first update bracket (item may be nullptr) and
    // reads its closing element.
    virtual void ReadEndItem(std::string_view name, TItem *item) = 0;
    // The number of records that follow.
    virtual int ReadStartItemList(std::string_view name) = 0;
    virtual void ReadEndItemList(std::string_view name) = 0;

    // Values of simple fields.
    virtual void WriteInteger(std::string_view name, int value) = 0;
    virtual void WriteDouble(std::string_view name, double value) = 0;
    virtual void WriteSingle(std::string_view name, float value) = 0;
    virtual void WriteDateTime(std::string_view name, TDateTime value) = 0;
    virtual void WriteBoolean(std::string_view name, bool value) = 0;
    virtual void WriteString(std::string_view name, std::string_view value) = 0;
    virtual int ReadInteger(std::string_view name) = 0;
    virtual double ReadDouble(std::string_view name) = 0;
    virtual TDateTime ReadDateTime(std::string_view name) = 0;
    virtual bool ReadBoolean(std::string_view name) = 0;
    virtual std::string ReadString(std::string_view name) = 0;

private:
    void WriteRecord(std::string_view name, const TItem *item);
    void WriteList(std::string_view name, const TItems &items);
    // One record, owned by the caller or appended to the list.
    std::unique_ptr<TItem> ReadOwned(std::string_view name, TItemClass itemClass);
    TItem *ReadListed(std::string_view name, TItems &list);
    // The fields and closing of a record that ReadStartItem made.
    void ReadRecord(std::string_view name, TItem &item);
    void ReadList(std::string_view name, TItems &list);
};

// Record XML over text: written into a string, read from a text line by
// line (each line ended by CR LF).
class TItemPersistence_XML : public TItemPersistence {
public:
    // A line above this length is refused; documents come over the network.
    static constexpr std::size_t MaxLineLength = 1024 * 1024;

    // Writes, appending to *out.
    explicit TItemPersistence_XML(std::string *out);
    // Reads the text, which must outlive the reader.
    explicit TItemPersistence_XML(std::string_view in);

    static std::string AsString(const TItem *item);
    static TItem *AsItem(std::string_view text, TItems &list);
    static std::unique_ptr<TItem> AsItem(std::string_view text);
    // Appends the list's document to out.
    static void AsStringStream(const TItems &items, std::string &out);
    static void AsItems(std::string_view text, TItems &list);

protected:
    void WriteStartItem(std::string_view name, const TItem *item) override;
    void WriteEndItem(std::string_view name, const TItem *item) override;
    void WriteStartItemList(std::string_view name, int count) override;
    void WriteEndItemList(std::string_view name) override;
    std::unique_ptr<TItem> ReadStartItem(std::string_view name, TItemClass itemClass) override;
    void ReadEndItem(std::string_view name, TItem *item) override;
    int ReadStartItemList(std::string_view name) override;
    void ReadEndItemList(std::string_view name) override;

    void WriteInteger(std::string_view name, int value) override;
    // With the fewest digits that read back as exactly the value.
    void WriteDouble(std::string_view name, double value) override;
    // Widened to a double with 15 significant digits ("0.100000001490116"),
    // which read back as the same single.
    void WriteSingle(std::string_view name, float value) override;
    void WriteDateTime(std::string_view name, TDateTime value) override;
    void WriteBoolean(std::string_view name, bool value) override;
    void WriteString(std::string_view name, std::string_view value) override;
    int ReadInteger(std::string_view name) override;
    double ReadDouble(std::string_view name) override;
    TDateTime ReadDateTime(std::string_view name) override;
    bool ReadBoolean(std::string_view name) override;
    std::string ReadString(std::string_view name) override;

private:
    void WriteLine(std::initializer_list<std::string_view> parts);
    void WriteValue(std::string_view name, std::string_view value);
    void ReadLine();
    // The value of the field's line: everything between VALUE=" and the
    // closing that ends the line.
    std::string_view ReadValue(std::string_view name, std::string_view attribute = "VALUE=\"",
                               std::string_view closing = "\"/>");

    std::string *FOut = nullptr;
    int FIndent = 0;
    std::string_view FIn;
    std::size_t FPosition = 0;
    // Complete lines not yet read; bounds the counts a document may claim.
    std::int64_t FLinesLeft = 0;
    // The last line read.
    std::string_view FLine;
};

} // namespace kroshare
