// Parameter packets as a peer sends them (the bytes a compressed packet
// inflates to), read value by value whatever their types. A value read
// advances the read count by exactly what its type counts; a value of the
// wrong type reads nothing, unless it is an element inside a list.

#include "KroShare/uItem.h"
#include "KroShare/uItems.h"
#include "KroShare/uKroFrameworkClasses.h"
#include "KroShare/uKroLog.h"
#include "fuzz/FuzzSupport.h"
#include "model/uModelClasses.h"
#include "protocol/uCvParamReader.h"
#include "protocol/uCvProtocolErrors.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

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
    try {
        TCvParamRIndyCompression reader = TCvParamRIndyCompression::FromPacket(std::move(packet));
        // One getter per type code; a wrong one raises and moves nothing.
        const std::function<int()> getters[] = {
            [&] { reader.GetBytes(); return 1; },
            [&] { reader.GetInteger(); return 1; },
            [&] { reader.GetDouble(); return 1; },
            [&] { reader.GetCurrency(); return 1; },
            [&] { reader.GetDateTime(); return 1; },
            [&] { reader.GetBoolean(); return 1; },
            [&] {
                TIntegerList list;
                reader.GetIntegers(list);
                return list.Count() + 2;
            },
            [&] { reader.GetItem(); return 1; },
            [&] {
                TItems list;
                reader.GetItems(list);
                return 1;
            },
            [&] { return static_cast<int>(reader.GetBooleans().size()) + 2; },
            [&] { reader.GetBitmap(); return 1; },
        };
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
                    return 0;
                }
            }
        }
    } catch (const Exception &) {
    }
    return 0;
}
