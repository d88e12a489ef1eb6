// Record list CSV files and the CSV line splitter. The first byte chooses the
// record class: five fields of every supported type, or one text field.
// What a file reads into writes out as a file that reads back into the same
// records, and a line joined from fields splits into those fields again.

#include "KroShare/uItemClass.h"
#include "fuzz/FuzzSupport.h"
#include "reports/uCSVParser.h"
#include "reports/uItemsCSV.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#define TFuzzRow_FIELDS(F) \
    F(Integer, FuzzRowID)  \
    F(Single, Ratio)       \
    F(Double, Amount)      \
    F(DateTime, Stamp)     \
    F(String<200>, Note)

using namespace kroshare;

class TFuzzRow : public TItem {
    KRO_ITEM(TFuzzRow, TItem, TFuzzRow_FIELDS)
};
KRO_ITEM_RULES(TFuzzRow, TFuzzRow_FIELDS)

class TFuzzRows : public TItems {
    KRO_ITEMS(TFuzzRows, TFuzzRow)
};

#define TFuzzText_FIELDS(F) F(String<200>, Text)

class TFuzzText : public TItem {
    KRO_ITEM(TFuzzText, TItem, TFuzzText_FIELDS)
};
KRO_ITEM_RULES(TFuzzText, TFuzzText_FIELDS)

class TFuzzTexts : public TItems {
    KRO_ITEMS(TFuzzTexts, TFuzzText)
};

KRO_ITEM_IMPLEMENTATION(TFuzzRow, TFuzzRow_RulesBase, "FuzzRow", "FuzzRowID", 1, TFuzzRow_FIELDS)
KRO_ITEM_IMPLEMENTATION(TFuzzText, TFuzzText_RulesBase, "FuzzText", "Text", 1, TFuzzText_FIELDS)

namespace {

std::string ReadAll(const std::string &fileName)
{
    std::ifstream in(fileName, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteList(TItems &items, const std::string &fileName)
{
    TItemsCSV csv;
    csv.SetItems(&items);
    csv.SetFilename(fileName);
    csv.Write();
}

// Reads the file; on success the records written out read back as they were.
void CheckReader(const TFuzzFolder &folder, std::string_view bytes, TItems &first, TItems &second)
{
    TItemsCSV csv;
    csv.SetItems(&first);
    csv.SetFilename(folder.Write("input.csv", bytes));
    try {
        csv.Read();
    } catch (const Exception &) {
        // A malformed file fails with a message; the records before stay.
    }
    Require(csv.Filename().empty(), "the file name is emptied after a read");
    const std::string written = folder.File("written.csv");
    WriteList(first, written);
    csv.SetItems(&second);
    csv.SetFilename(written);
    csv.Read();
    Require(second.Count() == first.Count(), "a written file reads every record back");
    const std::string rewritten = folder.File("rewritten.csv");
    WriteList(second, rewritten);
    Require(ReadAll(written) == ReadAll(rewritten), "records read back write the same file");
}

void CheckSplitter(std::string_view line)
{
    std::vector<std::string> fields;
    try {
        ExtractCSVFields(line, fields);
    } catch (const EParsingString &) {
        return;
    } catch (const EQuoteEnd &) {
        return;
    }
    std::vector<std::string> again;
    ExtractCSVFields(StringArrayToCSV(fields), again);
    for (std::string &field : fields)
        std::erase(field, '\r');
    Require(again == fields, "a joined line splits into its fields");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    static const TFuzzFolder folder;
    const std::string_view bytes(reinterpret_cast<const char *>(data) + 1, size - 1);
    if ((data[0] & 1) == 0) {
        TFuzzRows first, second;
        CheckReader(folder, bytes, first, second);
    } else {
        TFuzzTexts first, second;
        CheckReader(folder, bytes, first, second);
    }
    std::size_t start = 0;
    while (start <= bytes.size()) {
        const std::size_t end = std::min(bytes.find('\n', start), bytes.size());
        CheckSplitter(bytes.substr(start, end - start));
        start = end + 1;
    }
    return 0;
}
