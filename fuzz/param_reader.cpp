// Parameter packets as a peer sends them (the bytes a compressed packet
// inflates to), read value by value whatever their types. A value read
// advances the read count by exactly what its type counts; a value of the
// wrong type reads nothing, unless it is an element inside a list. Whatever
// is read the writer takes, and the packet it writes reads back to the same
// values; an error packet's text travels back in an error reply.

#include "KroShare/uItem.h"
#include "KroShare/uItemPersistence.h"
#include "KroShare/uItems.h"
#include "KroShare/uKroCodePage.h"
#include "KroShare/uKroFrameworkClasses.h"
#include "KroShare/uKroLog.h"
#include "fuzz/FuzzSupport.h"
#include "model/uModelClasses.h"
#include "protocol/uCvMemoryTransport.h"
#include "protocol/uCvParamReader.h"
#include "protocol/uCvParamWriter.h"
#include "protocol/uCvProtocolErrors.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace kroshare;
using namespace model;
using namespace protocol;

namespace {

// One value read: how to write it back, and how to read it again and find
// it equal.
struct TStep {
    std::function<void(TCvParamWIndyCompression &)> Write;
    std::function<void(TCvParamRIndyCompression &)> ReadAgain;
};

std::vector<int> Elements(const TIntegerList &list)
{
    std::vector<int> elements;
    for (int i = 0; i < list.Count(); ++i)
        elements.push_back(list.Get(i));
    return elements;
}

std::string ListXml(const TItems &list)
{
    std::string xml;
    TItemPersistence_XML::AsStringStream(list, xml);
    return xml;
}

// Reads every value it can, in the order of the packet, and keeps a step for
// each. Reading stops at the first value that is damaged.
void ReadValues(TCvParamRIndyCompression &reader, std::vector<TStep> &steps)
{
    // One getter per type code; a wrong one raises and moves nothing.
    const std::function<int()> getters[] = {
        [&] {
            const std::string bytes = reader.GetBytes();
            steps.push_back({[=](auto &w) { w.AddParam(AnsiToUtf8(bytes)); },
                             [=](auto &r) { Require(r.GetBytes() == bytes, "a text reads back equal"); }});
            return 1;
        },
        [&] {
            const std::int32_t value = reader.GetInteger();
            steps.push_back({[=](auto &w) { w.AddInteger(value); },
                             [=](auto &r) { Require(r.GetInteger() == value, "an integer reads back equal"); }});
            return 1;
        },
        [&] {
            const double value = reader.GetDouble();
            steps.push_back({[=](auto &w) { w.AddDouble(value); },
                             [=](auto &r) {
                                 const double again = r.GetDouble();
                                 Require(std::isnan(value) ? std::isnan(again) : again == value,
                                         "a double reads back equal");
                             }});
            return 1;
        },
        [&] {
            const TCurrency value = reader.GetCurrency();
            steps.push_back({[=](auto &w) { w.AddCurrency(value); },
                             [=](auto &r) { Require(r.GetCurrency() == value, "a currency reads back equal"); }});
            return 1;
        },
        [&] {
            const TDateTime value = reader.GetDateTime();
            steps.push_back({[=](auto &w) { w.AddDateTime(value); },
                             [=](auto &r) { Require(r.GetDateTime() == value, "a date-time reads back equal"); }});
            return 1;
        },
        [&] {
            const bool value = reader.GetBoolean();
            steps.push_back({[=](auto &w) { w.AddBoolean(value); },
                             [=](auto &r) { Require(r.GetBoolean() == value, "a boolean reads back equal"); }});
            return 1;
        },
        [&] {
            auto list = std::make_shared<TIntegerList>();
            reader.GetIntegers(*list);
            steps.push_back({[=](auto &w) { w.AddIntegers(*list); },
                             [=](auto &r) {
                                 TIntegerList again;
                                 r.GetIntegers(again);
                                 Require(Elements(again) == Elements(*list), "an integer list reads back equal");
                             }});
            return list->Count() + 2;
        },
        [&] {
            const std::shared_ptr<TItem> item = reader.GetItem();
            const std::string xml = TItemPersistence_XML::AsString(item.get());
            steps.push_back({[=](auto &w) { w.AddItem(item.get()); },
                             [=](auto &r) {
                                 Require(TItemPersistence_XML::AsString(r.GetItem().get()) == xml,
                                         "a record reads back equal");
                             }});
            return 1;
        },
        [&] {
            auto list = std::make_shared<TItems>();
            reader.GetItems(*list);
            const std::string xml = ListXml(*list);
            steps.push_back({[=](auto &w) { w.AddItems(*list); },
                             [=](auto &r) {
                                 TItems again;
                                 r.GetItems(again);
                                 Require(ListXml(again) == xml, "a record list reads back equal");
                             }});
            return 1;
        },
        [&] {
            const std::vector<bool> values = reader.GetBooleans();
            steps.push_back({[=](auto &w) { w.AddBooleans(values); },
                             [=](auto &r) { Require(r.GetBooleans() == values, "a boolean list reads back equal"); }});
            return static_cast<int>(values.size()) + 2;
        },
        [&] {
            const std::string bitmap = reader.GetBitmap();
            steps.push_back({[=](auto &w) { w.AddBitmap(bitmap); },
                             [=](auto &r) { Require(r.GetBitmap() == bitmap, "a bitmap reads back equal"); }});
            return 1;
        },
    };
    try {
        for (bool progress = true; progress;) {
            progress = false;
            for (int code = 0; code <= cvBitmap; ++code) {
                const std::int32_t before = reader.ParamsRead();
                try {
                    const int counted = getters[code]();
                    Require(reader.ParamsRead() - before == counted, "a value counts what its type counts");
                    progress = true;
                } catch (const ECvParamError &) {
                    if (reader.ParamsRead() == before)
                        continue;
                    // An element of the wrong type inside a list: the packet
                    // is damaged there.
                    Require(code == cvIntegers || code == cvBooleans, "a type mismatch outside a list reads nothing");
                    return;
                }
            }
        }
    } catch (const Exception &) {
    }
}

// The uncompressed packet that `write` sends.
std::string Sent(const std::function<void(TIndyCompression &)> &write)
{
    auto [local, peer] = TCvMemoryTransport::CreatePair();
    TIndyCompression wire(*local);
    write(wire);
    std::string packet;
    TIndyCompression(*peer).ReceivePacketExUnZip(packet);
    return packet;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    RegisterFrameworkClasses();
    RegisterModelClasses();
    KroLogSetMask({});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    std::string packet(reinterpret_cast<const char *>(data), size);
    std::vector<TStep> steps;
    try {
        TCvParamRIndyCompression reader = TCvParamRIndyCompression::FromPacket(std::move(packet));
        ReadValues(reader, steps);
    } catch (const ERPCServerException &e) {
        const std::string reply = Sent([&](TIndyCompression &wire) { SendErrorReply(wire, e.Message()); });
        try {
            TCvParamRIndyCompression::FromPacket(reply);
            Require(false, "an error reply raises");
        } catch (const ERPCServerException &again) {
            Require(again.Message() == e.Message(), "an error text travels back equal");
        }
        return 0;
    } catch (const Exception &) {
        return 0;
    }

    const std::string written = Sent([&](TIndyCompression &wire) {
        TCvParamWIndyCompression writer(wire, true);
        try {
            for (const TStep &step : steps)
                step.Write(writer);
        } catch (const Exception &) {
            Require(false, "the writer takes every value the reader gives");
        }
        writer.Commit();
    });
    try {
        TCvParamRIndyCompression again = TCvParamRIndyCompression::FromPacket(written);
        for (const TStep &step : steps)
            step.ReadAgain(again);
        Require(again.ParamsRead() == again.ParamCount(), "a written packet reads to its end");
    } catch (const Exception &) {
        Require(false, "a written packet reads back");
    }
    return 0;
}
