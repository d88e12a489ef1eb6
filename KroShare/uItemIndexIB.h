#pragma once

#include "KroShare/uItem.h"

#include <string>
#include <string_view>
#include <vector>

namespace kroshare {

class TKroIBSessionManager;
class TKroItemStructures;

// The secondary indexes of the class tables, rebuilt from an index profile
// ("IndexScript.INI") when its switch asks for it. The profile is an INI
// file: "[Main.INFO]" holds "REINDEX" (1: rebuild at the next start); every
// other section is named after a record class, and each of its lines is one
// index: a field name, or field names separated by commas for one index over
// them in that order. Lines beginning with "#" and empty lines are skipped;
// a line's text before any "=" counts. Sections whose name holds a "." are
// not class sections.
// The index entries of the profile's class section, in file order: the
// text of each line before any "=", trimmed, without comments and empty
// lines; none when there is no such section. EInOutError when the file
// cannot be read or is larger than 16 MiB.
std::vector<std::string> IndexProfileEntries(const std::string &profile, std::string_view section);

class TItemIndexIB {
public:
    TItemIndexIB(TKroIBSessionManager &session, const TKroItemStructures &itemStructure);

    void SetDatabase(std::string folder) { FDatabase = std::move(folder); }
    const std::string &Database() const { return FDatabase; }

    // When the file exists, keeps its full path and reads the switch;
    // otherwise keeps no path and leaves the switch off.
    void SetIndexScript(const std::string &fileName);
    const std::string &IndexScript() const { return FIndexScript; }
    bool Reindex() const { return FReindex; }

    // Drops and creates the indexes of every class section, in file order,
    // then writes the switch back: "0" after a clean run, "1" when a section
    // failed (an unknown class, for one), so the next start tries again. A
    // section with a line that names anything but fields of its class (a
    // damaged or cut profile) is logged with that line and keeps the
    // class's indexes as they are.
    // Without a profile it does nothing. Runs in the caller's transaction;
    // each class's drops and creations are a nested bracket of their own.
    void Go();

    // Drops the indexes of the class's table except its primary key and the
    // system's own. A failing drop is logged and undone.
    void DeleteIndexesForClass(TItemClass itemClass);
    // A single-field index "IDX_<table>_<column>" for each entry naming a
    // field that the class level declares itself; an index
    // "IDX_<table>_<first column>_<n>" over the columns of each remaining
    // entry that names at least one such field and no inherited one; any
    // other entry is logged as "Cannot build index for". On a database
    // error every index of this call is undone and the failure logged.
    void CreateIndexesForClass(TItemClass itemClass, std::vector<std::string> fields);

private:
    TKroIBSessionManager &FSession;
    const TKroItemStructures &FItemStructure;
    std::string FDatabase;
    std::string FIndexScript;
    bool FReindex = false;
};

} // namespace kroshare
