#pragma once

// The small rules every user of device inputs shares: reading the
// connection text, the device-type code of each device-input class,
// searches of a device-input list, limits by string state and the packed
// download priority. The connection-text encoders and
// IsConnectionStringNewFormat live with the record in uDeviceInput.h.

#include "KroShare/uKroExceptions.h"
#include "model/inputs/uDeviceInput.h"
#include "model/topology/uStringDetail.h"
#include "model/uModelNamespace.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace model {

KRO_DECLARE_EXCEPTION(EDecodeConnectionStr, Exception);

// ---- Connection texts ----

// The value of one Name=value pair of the comma-separated text (names match
// without regard to case, the first pair wins). A name that is absent, a
// value that is not a whole number or one outside 0 to 65535 raises
// EDecodeConnectionStr; imported and legacy inputs can hold such texts.
std::uint16_t GetParamFromConnString(std::string_view text, std::string_view name);
// The string number ("Index").
std::uint16_t DecodeConnString(std::string_view text);
std::uint16_t GetStringIndexFromConnString(std::string_view text);
// The monoblock number ("MBIndex").
std::uint16_t GetMBIndexFromConnString(std::string_view text);

// Reads the located form. Every output starts at 0; each of MBIndex, Index,
// Mon, Port and Chan is read when its name occurs anywhere in the text,
// otherwise the result is false. The test is a plain substring test, so
// "Index" is found inside "MBIndex": a name found so without a pair of its
// own raises EConvertError, as does a value that is not a whole number. Mon
// 0 reads as 247.
bool ExplodeConnectionString(std::string_view text, int &mbIndex, int &index, int &mon, int &port, int &chan);

// ---- Device types ----

// The device type of exactly this device-input class (a derived class is
// not its base's type); 0 for any other class.
int DIClassToMeasType(TItemClass itemClass);
// The same as the decimal text kept in TDeviceInput.DeviceType.
std::string DIClassToStringID(TItemClass itemClass);

// ---- Searches; a missing input is nullptr, -1 or 0 as stated ----

// The first input of the controller, string, monoblock and device type.
TDeviceInput *FindDeviceInputByType(const TDeviceInputs &inputs, int r3300ID, int stringNumber, int monoblockNumber,
                                    int deviceType);
// The R3302 ids of the last such input; both -1 when there is none.
void GetR3302TypesFromR3300Types(const TDeviceInputs &inputs, int r3300ID, int stringNumber, int monoblockNumber,
                                 int deviceType, int &scopeHierarchyId, int &measurementTypeId);
TDeviceInput *FindDeviceInputByScopeId(const TDeviceInputs &inputs, int scopeHierarchyId, int measurementTypeId);
// The string number of the first input with the id; -1 when none.
int FindStringNumberFromScopeHierarchy(const TDeviceInputs &inputs, int scopeHierarchyId);
// The scope id of the last string-level input (monoblock 0) of the string;
// 0 when none.
int FindScopeHierarchyFromStringNumber(const TDeviceInputs &inputs, int r3300ID, int stringNumber);
// The scope id of the last monoblock input whose R3302 measurement type is
// 1 (block voltage); 0 when none.
int FindScopeHierarchyFromMonoblockNumber(const TDeviceInputs &inputs, int r3300ID, int stringNumber,
                                          int monoblockNumber);
// The name of the string, or "String <number>" when the details lack it.
std::string GetStringNameFromDetails(const TStringDetails &details, int stringNumber);

// ---- Limits; -1000000 is a limit that is not set ----

// Every limit and warning level of every state not set.
void SetDefaultDeviceInputLimits(TDeviceInput &input);
// The alarm limits of a controller mode: 0 charge, 1 float, 3 discharge,
// 4 the idle low limit only; any other mode none.
void DetermineVoltageLimtis(const TDeviceInput &input, int mode, double &low, double &high);
// The band of a string state (see GetLimitBand); none without an input.
void GetStringStateLimitsForDeviceInput(const TDeviceInput *input, int stringState, double &low, double &high,
                                        double &warnLow, double &warnHigh);

// ---- Download priority: the priority in the low 16 bits, the delete
// flag as 1 in the high 16 bits ----

int EncodePriorityAndDelete(int priority, bool deleteAfter);
int DecodePriority(int value);
bool DecodeDelete(int value);
void DecodePriorityAndDelete(int value, int &priority, bool &deleteAfter);
// The new priority with the delete flag kept.
int ModifyPriority(int value, int newPriority);

} // namespace model
