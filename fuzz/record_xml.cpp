// Record XML read from text: a record under "MAIN" and a list of records
// under "MAINITEMS", of any framework or battery-domain class. What the
// reader accepts must write back to a document that reads to the same
// records.

#include "KroShare/uItemPersistence.h"
#include "KroShare/uItems.h"
#include "KroShare/uKroFrameworkClasses.h"
#include "fuzz/FuzzSupport.h"
#include "model/uModelClasses.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

using namespace kroshare;
using namespace model;

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    RegisterFrameworkClasses();
    RegisterModelClasses();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);

    try {
        const std::unique_ptr<TItem> item = TItemPersistence_XML::AsItem(text);
        const std::string written = TItemPersistence_XML::AsString(item.get());
        const std::unique_ptr<TItem> again = TItemPersistence_XML::AsItem(written);
        Require(TItemPersistence_XML::AsString(again.get()) == written,
                "a record read from XML writes a document that reads to the same record");
    } catch (const Exception &) {
    }

    TItems list;
    try {
        TItemPersistence_XML::AsItems(text, list);
    } catch (const Exception &) {
        // A failed read leaves what it made so far in the list, for the
        // caller to discard.
        return 0;
    }
    std::string written;
    TItemPersistence_XML::AsStringStream(list, written);
    TItems again;
    TItemPersistence_XML::AsItems(written, again);
    Require(again.Count() == list.Count(), "a list read from XML writes a document of as many records");
    std::string rewritten;
    TItemPersistence_XML::AsStringStream(again, rewritten);
    Require(rewritten == written, "a list read from XML writes a document that reads to the same records");
    return 0;
}
