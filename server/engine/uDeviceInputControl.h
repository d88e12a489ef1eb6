#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "server/settings/uServerNamespace.h"

namespace model {
class TDeviceInput;
class TDeviceInputs;
class TStringDetails;
} // namespace model

namespace kroshare {
class TIntegerList;
class TItem;
class TItems;
} // namespace kroshare

namespace server {

class TServerServices;
class TVeltoServerOODB;

// The server's in-memory store of the device inputs of every controller that
// is not deleted, with an index per controller (its inputs in order of
// string and monoblock number, its strings, their monoblock ranges and
// names, and where its scope-hierarchy ids point), so that the frequent
// device-input questions never reach the database. Saves of device inputs
// go through it, so that it stays in step with the database.
//
// Thread-safe. Any thread may read at any time: a reader takes the current
// state under a short lock and copies from it, so it never waits for a load
// or a save and always sees one whole state, the one before or the one after
// any change. Reload and the saves run one at a time (they hold FCS for
// their whole run, database work included) and put a new state in place only
// once they have succeeded, a save once its work has committed: a load or a
// save that fails, or is rolled back, leaves the store as it was.
class TDeviceInputControl {
public:
    // Loads every device input (see Reload) through the direct-SQL path of
    // the services' Database(); the services must outlive the store.
    explicit TDeviceInputControl(const TServerServices &services);
    ~TDeviceInputControl();
    TDeviceInputControl(const TDeviceInputControl &) = delete;
    TDeviceInputControl &operator=(const TDeviceInputControl &) = delete;

    // Reads every device input of every controller not marked deleted
    // through the direct-SQL path (TAltOODB::GetAllDeviceInputs), on a
    // connection of its own for the read, and rebuilds every index. Called
    // at creation and after an import has written device inputs. A failure
    // passes to the caller; the store keeps what it held.
    void Reload();
    // The same for the one controller whose inputs were written past the
    // store (TAltOODB::GetAllDeviceInputsForR3300): afterwards the store
    // holds what a Reload would give it, when no other controller's inputs
    // were written past it. The indexes left for a rebuild are rebuilt too.
    void ReloadR3300(int monitorId);

    // ---- reads ----
    //
    // A copy is a new record of the cached record's class, appended to the
    // caller's list, which holds it (nothing is cleared first; the list is
    // held in one update bracket while it fills). An unknown id or
    // controller adds nothing and leaves the caller's lists as they were.
    // "In list order" is by string number, then monoblock number (a
    // string's string-level inputs, monoblock 0, first), then key.

    // The copy, or nullptr when the id is not cached.
    TDeviceInput *GetDeviceInputById(int id, TItems &list) const;
    std::unique_ptr<TDeviceInput> GetDeviceInputById(int id) const;
    // In the order of the ids; unknown ids are skipped.
    void GetDeviceInputsById(const TIntegerList &ids, TItems &list) const;
    // Replaces the content of ids with the controller's keys, in list order.
    void GetDeviceInputIDsForR3300(int monitorId, TIntegerList &ids) const;
    void GetDeviceInputsForR3300(int monitorId, TItems &list) const;
    // The inputs of one string, or of every string for -2.
    void GetDeviceInputsForMBString(int monitorId, int stringNumber, TItems &list) const;
    void GetDeviceInputsForMBStrings(int monitorId, const TIntegerList &stringNumbers, TItems &list) const;
    // The inputs of one string (every string for -2) whose DeviceType text
    // is the decimal number of one of the types.
    void GetDeviceInputsForMBStringTypes(int monitorId, int stringNumber, const std::vector<int> &deviceTypes,
                                         TItems &list) const;
    // Appends a TStringDetail per string-voltage input of each string that
    // has string-level inputs, of the controller or of every controller for
    // -2. MonoblockCount spans the string's lowest to highest monoblock
    // number; 0 for a string without monoblock-level inputs.
    void GetStringDetails(int monitorId, TStringDetails &details) const;
    // Replaces the content of both lists: the numbers of the controller's
    // strings that have string-level inputs (ascending) and, two per string,
    // the lowest and the highest monoblock number of its monoblock-level
    // inputs (2147483647 and -2147483648 when it has none).
    void GetStringsAndMonoblockForSite(int monitorId, TIntegerList &stringNumbers, TIntegerList &blockRanges) const;
    // The string and monoblock numbers and the device name of the first
    // input in list order that carries the scope-hierarchy id; -1, -1 and
    // an empty name when there is none.
    void GetShidDetails(int monitorId, int shid, int &stringNumber, int &monoblockNumber,
                        std::string &deviceName) const;

    // ---- saves ----
    //
    // Each save runs in one TOODBTransaction of the caller's query layer and
    // takes the saved inputs over (as copies, each of the saved record's
    // class) once their work has committed: at once when the caller has no
    // transaction of its own open on the thread, else when the thread's
    // outermost level commits, and never when the level the save ran in, or
    // one around it, rolls back. Until then every reader, the saving thread
    // too, sees the inputs as they were. A new input (key 0) gets its key
    // from the save.

    // Saves the input whether or not it differs from the cached one. With
    // rebuild false the per-controller indexes stay as they were until the
    // next save with rebuild: a cached input's new values show at once
    // wherever it is listed, but a new input is found only by its id, and
    // moved inputs, ids, ranges, names and scope-hierarchy ids wait.
    void SaveDeviceInput(TVeltoServerOODB &oodb, TDeviceInput &input, bool rebuild);
    // Saves the inputs that DeviceInputHasChanged finds different from the
    // cached ones, in list order, and rebuilds the indexes once when any was
    // saved. Unchanged inputs cause no database work at all. The cached ones
    // are the committed ones: within a transaction of the caller's, an input
    // set back to its committed values after an earlier save in that
    // transaction counts as unchanged and is not saved again.
    void SaveDeviceInputs(TVeltoServerOODB &oodb, TDeviceInputs &inputs);
    // True when either record is missing, their classes differ or any field
    // differs.
    static bool DeviceInputHasChanged(const TItem *newInput, const TItem *cached);

private:
    struct TSiteIndex;
    struct TSnapshot;

    std::shared_ptr<const TSnapshot> Snapshot() const;
    // Copies into list the controller's inputs, in their order, that wanted
    // accepts.
    void CopySiteInputs(int monitorId, TItems &list, const std::function<bool(const TDeviceInput &)> &wanted) const;
    // Puts the state in place; writers call it with FCS held.
    void Publish(std::shared_ptr<const TSnapshot> snapshot);
    // Queues on the query layer the publication of the saved copies over the
    // state current at the commit.
    void PublishAfterCommit(TVeltoServerOODB &oodb, std::vector<std::shared_ptr<const TDeviceInput>> copies,
                            bool rebuild);

    // Constant after construction.
    const TServerServices &FServices;
    // The writers' lock: held by Reload and the saves for their whole run,
    // database work and a commit of their own included, and by each
    // publication of a save; taken before FSnapshotCS. Recursive, because a
    // save whose own guard commits publishes while it still holds the lock.
    std::recursive_mutex FCS;
    // Held only while the state is taken or replaced.
    mutable std::mutex FSnapshotCS;
    // Guarded by FSnapshotCS; the state itself never changes once in place.
    std::shared_ptr<const TSnapshot> FSnapshot;
};

} // namespace server
