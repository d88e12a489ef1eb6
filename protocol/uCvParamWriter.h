#pragma once

#include "KroShare/uIntegerList.h"
#include "KroShare/uKroDateTime.h"
#include "protocol/uCvParamTypes.h"
#include "protocol/uIndyCompression.h"
#include "protocol/uProtocolNamespace.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kroshare {
class TItem;
class TItems;
} // namespace kroshare

namespace protocol {

// Builds one parameter packet in memory and sends it as one compressed
// packet on Commit. Texts and record XML are written in Windows-1252.
//
// Nothing is sent unless Commit is called, so a writer whose creator leaves
// by an exception drops its packet and the error reply is the only reply the
// peer gets. A pass writer dropped without Commit while no exception leaves
// logs the slip: the peer would wait for a reply that never comes.
//
// Belongs to the thread that created it.
class TCvParamWIndyCompression {
public:
    // The transport must outlive the writer.
    TCvParamWIndyCompression(TIndyCompression &transport, bool pass);
    ~TCvParamWIndyCompression();
    TCvParamWIndyCompression(const TCvParamWIndyCompression &) = delete;
    TCvParamWIndyCompression &operator=(const TCvParamWIndyCompression &) = delete;

    // A text, converted to Windows-1252.
    void AddParam(std::string_view text);
    // A string parameter holding the bytes unconverted (file contents).
    void AddBytes(std::string_view bytes);
    void AddInteger(std::int32_t value);
    void AddIntegers(const TIntegerList &list);
    // With the fewest digits that read back as exactly the value.
    void AddDouble(double value);
    // Every digit of the value, so the reader gets exactly the value.
    void AddCurrency(TCurrency value);
    // Years 1 to 9999, to the millisecond; another value (not a number,
    // infinite) raises EConvertError and writes nothing.
    void AddDateTime(TDateTime value);
    void AddBoolean(bool value);
    void AddBooleans(const std::vector<bool> &values);
    // The bytes of exactly one BMP file (checked as by CvBitmapFileLength).
    void AddBitmap(std::string_view bmpFile);
    // nullptr writes the element of a missing record.
    void AddItem(const TItem *item);
    void AddItems(const TItems &items);

    // Appends the count and sends the packet. A second Commit raises
    // ECvParamError; a pass writer's Commit while an exception is leaving
    // (from a destructor during unwinding) raises and sends nothing.
    void Commit();

    std::int32_t Count() const { return FCount; }

private:
    void AddCode(TCvTypes code) { FStream += static_cast<char>(code); }
    void AddShortText(TCvTypes code, const std::string &text);
    void AddLongText(TCvTypes code, std::string_view bytes);

    // Constant after construction.
    TIndyCompression &FIndyCompression;
    const bool FPass;
    const int FUncaughtAtCreation;

    std::string FStream;
    std::int32_t FCount = 0;
    bool FCommitted = false;
};

// Sends the error reply: an error packet holding the text.
void SendErrorReply(TIndyCompression &transport, std::string_view text);

} // namespace protocol
