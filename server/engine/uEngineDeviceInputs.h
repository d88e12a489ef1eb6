#pragma once

#include "server/engine/uEngineStore.h"
#include "server/settings/uServerNamespace.h"

#include <memory>
#include <string>
#include <vector>

namespace model {
class TDeviceInput;
class TDeviceInputs;
class TMonoblockAssetLocationJoins;
class TMonoblockLocationDeviceInputJoins;
class TMonoblockStringDeviceInputJoins;
class TMonoblockStringGroupDeviceInputJoins;
class TMonoblockStringGroups;
class TMonoblockStrings;
class TR3300DeviceInputJoins;
class TStringDetails;
} // namespace model

namespace kroshare {
class TIntegerList;
class TIntegerValuePairs;
class TItems;
} // namespace kroshare

namespace server {

class TVeltoServerOODB;

// The engine's operations on device inputs, the records that join them to
// strings, their synchronisation with the controllers and the site structure of
// a new R3300. Lives exactly as long as its engine and is used as the engine
// is: on the engine's one thread.
class TEngineDeviceInputs : public TEngineStore {
public:
    explicit TEngineDeviceInputs(TVeltoServerEngine &engine) : TEngineStore(engine) {}

    // ---- device inputs and the records that join them to strings ----
    //
    // Reads from the device-input store (TDeviceInputControl), which holds
    // every input of the controllers not deleted, take no transaction and
    // hand out copies of its inputs, each of its own class; the others read
    // the database. Lists passed in keep what they held and take the records
    // loaded into them.

    // Answered by the store. The copy added to the list, or nullptr when
    // the store has no input of the key.
    TDeviceInput *GetDeviceInputByID(int key, TItems &list);
    std::unique_ptr<TDeviceInput> GetDeviceInputByID(int key);
    void GetDeviceInputsForR3300(int r3300Id, TItems &list);
    void GetDeviceInputsForR3300ByType(int r3300Id, int deviceType, TItems &list);
    // The inputs of one string, every string for -2.
    void GetDeviceInputsForMBString(int r3300Id, int stringNumber, TItems &list);
    void GetAllDeviceInputsForMBString(int r3300Id, int stringNumber, TItems &list);
    void GetDeviceInputsForMBString(int r3300Id, int stringNumber, TItems &list, int deviceType);
    void GetDeviceInputsForMBStringTypes(int r3300Id, int stringNumber, TItems &list,
                                         const std::vector<int> &deviceTypes);
    void GetDeviceInputsForMBStrings(int r3300Id, const TIntegerList &stringNumbers, TItems &list);
    // Of every controller for -2.
    void GetStringDetails(int r3300Id, TStringDetails &details);
    void GetStringsAndMonoblockForSite(int r3300Id, TIntegerList &stringNumbers, TIntegerList &blockRanges);
    // -1, -1 and an empty name for an unknown scope-hierarchy id.
    void GetShidDetails(int r3300Id, int scopeHierarchyId, int &stringNumber, int &monoblockNumber,
                        std::string &deviceName);
    // Through the store, which takes the saved inputs over once the save has
    // committed (with the caller's transaction, when one is open).
    void SaveDeviceInput(TDeviceInput &input, bool rebuild);
    void SaveDeviceInputs(TDeviceInputs &list);
    // From the store, or from the database when fromDatabase is set,
    // skipping keys that do not load. "Owner of TDeviceInput must be
    // assigned" without a list.
    void GetDeviceInputsByID(const TIntegerList &keys, TDeviceInputs *list, bool fromDatabase);
    // From the store (replacing the keys' content; an unknown controller
    // leaves them) or the database (appended; -2 for every input of a
    // controller).
    void GetDeviceInputIDsForR3300(int r3300Id, TIntegerList &keys, bool fromDatabase);

    // Read from the database unless the comment names the store.

    // Deletes from the database the inputs the store holds for the
    // controller; the store is left as it is for its caller to reload.
    void DeleteDeviceInputsForSite(int r3300Id);
    // At least one string number.
    void GetDeviceInputIDsForStrings(int r3300Id, const TIntegerList &stringNumbers, TIntegerList &keys);
    // -1 unless exactly one input matches.
    int GetDeviceInputId(int r3300Id, int stringNumber, int monoblockNumber, int deviceType);
    // From the store.
    int CountDeviceInputType(int r3300Id, int deviceType);
    bool HasDeviceInputType(int r3300Id, int deviceType);
    // Whether the controller has ohmic-value inputs, post-temperature inputs.
    bool GetSiteImpedance(int r3300Id);
    bool GetSitePostTemperature(int r3300Id);
    // Appends the string numbers of the controller's string-voltage inputs
    // in load order; when one occurs twice, logs it and leaves the distinct
    // numbers instead, sorted as texts ("10" before "2").
    void GetNumOfStrings(int r3300Id, TIntegerList &stringNumbers);
    // One detail per listed string, in list order, from the store: the
    // controller, number and name of the string's first string-voltage
    // input when it has one, and always the number of its
    // monoblock-voltage inputs.
    void GetStringDetails(int r3300Id, const TIntegerList &stringNumbers, TStringDetails &details);
    // The lowest and highest monoblock number (from the connection text) of
    // the string's stored monoblock-voltage inputs; 1281 and 0 for none.
    void GetMonoblockRangeForString(int r3300Id, int stringNumber, int &lowest, int &highest);
    // The report programs' queries (TVeltoServerOODB).
    void GetDeviceInputIDsByType(int r3300Id, int stringNumber, int deviceType, TIntegerList &keys);
    int GetMBDeviceInputIDForMBNumber(int r3300Id, int stringNumber, int monoblockNumber, int deviceType);
    void GetMBDeviceForMBNumber(int r3300Id, int stringNumber, int monoblockNumber, int deviceType,
                                TDeviceInputs &list);

    // The join records of a controller by its R3300ID, and loaders that
    // skip keys that do not load; "Owner must be assigned" without a list.
    void GetR3300DeviceInputJoinIDs(int r3300Id, TIntegerList &keys);
    void GetR3300DeviceInputJoinsByID(const TIntegerList &keys, TR3300DeviceInputJoins *list);
    void GetMonoblockAssetLocationJoinIDs(int r3300Id, TIntegerList &keys);
    void GetMonoblockAssetLocationJoinsByID(const TIntegerList &keys, TMonoblockAssetLocationJoins *list);
    void GetMonoblockLocationDeviceInputJoinIDs(int r3300Id, TIntegerList &keys);
    void GetMonoblockLocationDeviceInputJoinsByID(const TIntegerList &keys, TMonoblockLocationDeviceInputJoins *list);
    void GetMonoblockStringDeviceInputJoinIDs(int r3300Id, TIntegerList &keys);
    void GetMonoblockStringDeviceInputJoinsByID(const TIntegerList &keys, TMonoblockStringDeviceInputJoins *list);
    void GetMonoblockStringGroupDeviceInputJoinIDs(int r3300Id, TIntegerList &keys);
    void GetMonoblockStringGroupDeviceInputJoinsByID(const TIntegerList &keys,
                                                     TMonoblockStringGroupDeviceInputJoins *list);
    void GetMonoblockStringGroupIDs(int r3300Id, TIntegerList &keys);
    void GetMonoblockStringGroupsByID(const TIntegerList &keys, TMonoblockStringGroups *list);
    void GetMonoblockStringsByID(const TIntegerList &keys, TMonoblockStrings *list);

    // ---- synchronisation of device inputs with the controllers, and the
    // site structure of a new R3300 ----
    //
    // Device-type counts are one pair per device-type code (the pair's key)
    // with the number of inputs of that type as its Value.

    // By the controller's model in the registry; nothing for another model.
    void SynchVeltoToMonitor(int r3300Id, bool apply, TIntegerValuePairs &newCounts,
                             TIntegerValuePairs &storedCounts);
    // Reads the configured strings from the R3300, builds the inputs they
    // call for and merges them with the stored ones (the merge log at normal
    // level, twice); counts the stored and the merged inputs. With apply the
    // merged inputs are upgraded and saved through the store, and the
    // mapping of every configured string is queued for download. Every
    // failure reaches the caller.
    void SynchVeltoToR3300(int r3300Id, bool apply, TIntegerValuePairs &newCounts, TIntegerValuePairs &storedCounts);
    // Reads the R3302's configuration; its site name, versions, time zone
    // and reading-status switch (off when it pushes alarms) are saved and
    // announced also without apply; then as for an R3300, without log,
    // upgrade or downloads.
    void SynchVeltoToR3302(int r3300Id, bool apply, TIntegerValuePairs &newCounts, TIntegerValuePairs &storedCounts);
    // Adds each input to the pair of its device type, adding the pair when
    // missing; pairs already in the list are counted on. A device type that
    // is no number raises EConvertError.
    void CountDeviceInputTypes(const TDeviceInputs &inputs, TIntegerValuePairs &pairs);
    // Whether every string-voltage input of the controller in the store is
    // at the string level; true when there is none.
    bool IsDeviceInputsUpgraded(int r3300Id);
    // The controller's inputs in the store brought to the current input
    // model and saved through the store.
    void UpgradeDeviceInputs(int r3300Id);
    // Gives each of the controller's inputs the plain connection text of its
    // string and monoblock numbers, and saves them through the store.
    void ResetConnectionStrings(int r3300Id);
    // Replaces the list's content with fresh copies of the same inputs from
    // the store; inputs the store does not hold are dropped.
    void RefetchDeviceInputs(TDeviceInputs &inputs);
    // Builds and saves the site structure of a new R3300 from its string
    // configuration: "System: <name> already configured " when it has string
    // groups. The store then reloads, so that it serves the new inputs. A
    // failure is logged at error level and raised.
    void BuildSiteForR3300(int r3300Id);
};

} // namespace server
