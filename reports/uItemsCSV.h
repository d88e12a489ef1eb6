#pragma once

#include "KroShare/uItems.h"
#include "KroShare/uKroObject.h"

#include <string>

using namespace kroshare;

// Writes a record list as CSV text (UTF-8, "." decimals, lines ended by
// CR LF, no byte-order mark), one column per field of the list's record
// class headed by its name, and reads such a file back into new records.
// Fields of type Integer, Single, Double, TDateTime (the date alone, as
// "dd/mm/yy") and string are supported; any other fails the read or write
// with "Fieldtype not supported".
// One thread at a time; the list is borrowed and must outlive each Read or
// Write.
class TItemsCSV : public TObject {
public:
    // The file of the next read or write; emptied after each. Without one,
    // "<record class name>.csv" in the current folder.
    void SetFilename(std::string filename) { FFilename = std::move(filename); }
    const std::string &Filename() const { return FFilename; }
    void SetItems(TItems *items) { FItems = items; }

    // Replaces the file with the list's records, in list order.
    void Write();
    // Appends one new record per data line; the records of the lines before
    // a line that fails stay in the list.
    void Read();

private:
    std::string ResolvedFilename() const;

    std::string FFilename;
    TItems *FItems = nullptr;
};
