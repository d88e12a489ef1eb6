#pragma once

#include "server/settings/uServerNamespace.h"

namespace model {
class TDeviceInput;
class TDeviceInputs;
} // namespace model

namespace server {

// Matches device inputs by what they measure rather than by key. No state:
// any thread may compare lists it owns.
class TCompareDeviceInputs {
public:
    TCompareDeviceInputs() = delete;

    // The same DeviceType text, string number and monoblock number.
    static bool CompareDeviceInput(const TDeviceInput &a, const TDeviceInput &b);
    // The first entry of the list that CompareDeviceInput matches; nullptr
    // when none does.
    static TDeviceInput *FindMatchingDeviceInput(const TDeviceInputs &list, const TDeviceInput &input);
    // Each input with a match among the stored ones takes the stored one's
    // key; the others keep theirs.
    static void MatchPrimaryKeys(TDeviceInputs &inputs, const TDeviceInputs &stored);
    // Whether both lists have the same string numbers above 0 and, string by
    // string, the same monoblock numbers (0 included).
    static bool CompareLayout(const TDeviceInputs &a, const TDeviceInputs &b);
};

} // namespace server
