// Engine operations that talk to controllers directly: tests of proposed
// connection settings, the communication check of a configured controller,
// the string configuration and platform details read from the devices, the
// host's serial ports, and the float check and ohmic measurements the
// operator starts.

#include "server/engine/uVeltoServerEngine.h"

#include "KroShare/uIntegerList.h"
#include "KroShare/uKroLog.h"
#include "KroShare/uKroVersion.h"
#include "model/inputs/uDeviceInput.h"
#include "model/events/uR3302EventDetail.h"
#include "model/measurements/uStringRTData.h"
#include "model/sites/uConnectionInfoComPort.h"
#include "model/sites/uConnectionInfoSocket.h"
#include "model/topology/uR3300MBString.h"
#include "model/topology/uStringDetail.h"
#include "platform/uSerialPort.h"
#include "platform/uSerialPortList.h"
#include "model/rules/uDeviceInputUtils.h"
#include "server/controllers/uCvR3300Mgr.h"
#include "server/controllers/r3302/uJSONToConfiguration.h"
#include "server/controllers/r3300/uR3300Procedures.h"
#include "server/controllers/r3302/uR3302Connection.h"
#include "server/controllers/r3302/uR3302Procedures.h"
#include "server/engine/uTemporaryR3300Link.h"
#include "server/settings/uServerParameters.h"

#include <set>

namespace {

// The two monitor types that the switches below tell apart. CheckConnection answers any other
// value with CheckUnknownModel.
constexpr int R3300Model = 1;
// Must stay equal to the constant of the same name in the engine's connection operations, since
// both are compared with GetMonitorType.
constexpr int R3302Model = 2;
// Given with each read over a temporary link. Those reads work from a link and an address, whereas
// reads of a configured controller take its id.
constexpr std::uint8_t GatewayAddress = 247;
// Accepted as a string number by ForceImpedance. The R3300 procedures use -1 for the same purpose,
// so it is translated there.
constexpr int EveryString = -2;

const TConnectionInfoSocket &SocketSettings(const TConnectionInfo &connectionInfo, const char *operation)
{
    // The pointer form of the cast gives null on a mismatch, which allows an exception naming the
    // operation in place of std::bad_cast. The returned reference is the argument itself and lives
    // only as long as it does.
    const auto *socket = dynamic_cast<const TConnectionInfoSocket *>(&connectionInfo);
    if (!socket)
        throw EVeltoServerEngine(std::string("TVeltoServerEngine.") + operation + " TConnectionInfo subclass unknown.");
    return *socket;
}

// A connection of its own to the R3302 of the settings, with the server's
// token and certificate rule.
TR3302Connection R3302Link(const TConnectionInfoSocket &settings)
{
    return TR3302Connection(0, settings, R3302LinkSettingsFromServerParameters(ServerParameters()));
}

// Whether the software version, cut at its first "-", is newer than the
// minimum. CompareVersions answers 0 when either text does not read as
// major.minor.build, so such a version is not newer.
bool NewerThanMinimum(const std::string &softwareVersion, const std::string &minimum)
{
    // The comparison is strict: "4.10.2-b7" is cut to "4.10.2", and with a minimum of "4.10.2" the
    // answer is false. The configured minimum is thus the last version refused.
    return CompareVersions(TrimVersionNumber(softwareVersion), minimum, true) > 0;
}

// 4 for the last configured entry that the settings match, or in laptop mode
// 5 while it is enabled and 0 while it is not; 0 without a match.
int ConfiguredSettingsResult(const std::vector<std::string> &entries, const std::vector<int> &enabledFlags,
                             const std::string &entry)
{
    // Later matches overwrite earlier ones. With entries "3", "5", "3", flags 1, 1, 0 and the
    // entry "3", index 2 is kept: laptop mode then gives 0, the other mode 4.
    int found = -1;
    for (std::size_t i = 0; i < entries.size() && i < enabledFlags.size(); ++i)
        if (entries[i] == entry)
            found = static_cast<int>(i);
    if (found < 0)
        return 0;
    // Outside laptop mode the enabled flag plays no part: settings that are configured at all
    // count as in use.
    if (!ServerParameters().Server.LaptopMode)
        return TVeltoServerEngine::CheckSettingsInUse;
    return enabledFlags[static_cast<std::size_t>(found)] != 0 ? TVeltoServerEngine::CheckSettingsEnabled : 0;
}

} // namespace

// ---- connection checks ----

int TVeltoServerEngine::CheckConnection(const TConnectionInfo &connectionInfo, std::string &text)
{
    text.clear();
    const int model = connectionInfo.GetMonitorType();
    // Tested before the casts, so an unknown model gives a result code and not the exception at
    // the end.
    if (model != R3300Model && model != R3302Model)
        return CheckUnknownModel;
    const auto *socket = dynamic_cast<const TConnectionInfoSocket *>(&connectionInfo);
    const auto *serial = dynamic_cast<const TConnectionInfoComPort *>(&connectionInfo);
    if (model == R3300Model && socket)
        return CheckR3300SocketConnection(*socket, text);
    if (model == R3300Model && serial)
        return CheckSerialPortConnection(*serial, text);
    if (model == R3302Model && socket)
        return CheckR3302SocketConnection(*socket, text);
    // Reached by a known model with an unsuitable kind of settings, such as an R3302 with a serial
    // port. This exception is not turned into CheckFailed.
    throw EVeltoServerEngine("TVeltoServerEngine.CheckConnection TConnectionInfo subclass unknown.");
}

int TVeltoServerEngine::CheckSocketConnectionSiteExists(const TConnectionInfoSocket &connectionInfo)
{
    std::vector<std::string> names, socketEntries;
    std::vector<int> enabledFlags;
    GetSitenames(names, socketEntries, enabledFlags);
    // The comparison is of exact text in the form host=port, such as "plant-gw=502", so it must be
    // built just as GetSitenames builds its entries.
    return ConfiguredSettingsResult(socketEntries, enabledFlags,
                                    connectionInfo.GetHost() + "=" + std::to_string(connectionInfo.GetPort()));
}

int TVeltoServerEngine::CheckR3300SocketConnection(const TConnectionInfoSocket &connectionInfo, std::string &text)
{
    text.clear();
    try {
        // Asked before any link is opened, so settings that are already configured are answered
        // without contacting the device a second time.
        if (const int configured = CheckSocketConnectionSiteExists(connectionInfo); configured != 0)
            return configured;
        {
            // The block ends the temporary link before the name is looked up, so the device is not
            // held during that lookup.
            const TTemporaryR3300Link link(connectionInfo, "CheckSocketConnection");
            TR3300Procedures::GetSitename(link.Connection(), GatewayAddress, text);
        }
        return SitenameExists(text) ? CheckSiteNameExists : CheckNewSite;
    } catch (const std::exception &e) {
        // The meaning of the text depends on the result: the site name after a successful read,
        // the exception's message with CheckFailed, and empty when the settings were already
        // configured.
        text = e.what();
        return CheckFailed;
    }
}

int TVeltoServerEngine::CheckSerialPortConnection(const TConnectionInfoComPort &connectionInfo, std::string &text)
{
    text.clear();
    try {
        std::vector<std::string> names, portEntries;
        std::vector<int> enabledFlags;
        GetSitenamesAndSerialPorts(names, portEntries, enabledFlags);
        // Serial settings are matched by port number alone, so port 3 is compared as "3" and its
        // other settings make no difference.
        if (const int configured =
                ConfiguredSettingsResult(portEntries, enabledFlags, std::to_string(connectionInfo.GetPort()));
            configured != 0)
            return configured;
        {
            const TTemporaryR3300Link link(connectionInfo, "CheckSerialConnection");
            TR3300Procedures::GetSitename(link.Connection(), GatewayAddress, text);
        }
        return SitenameExists(text) ? CheckSiteNameExists : CheckNewSite;
    } catch (const std::exception &e) {
        text = e.what();
        return CheckFailed;
    }
}

int TVeltoServerEngine::CheckR3302SocketConnection(const TConnectionInfoSocket &connectionInfo, std::string &text)
{
    text.clear();
    try {
        if (const int configured = CheckSocketConnectionSiteExists(connectionInfo); configured != 0)
            return configured;
        TR3302Connection connection = R3302Link(connectionInfo);
        TR3302Identity identity;
        // The null pointers leave out the other parts of the configuration. Only the identity is
        // needed for the name and the version.
        TR3302Procedures::GetConfigurationUsingConnection(connection, nullptr, nullptr, nullptr, identity);
        // Set before the version is judged, so the caller can show the name of a controller that
        // is refused as too old.
        text = identity.Sitename;
        if (!NewerThanMinimum(identity.SoftwareVersion, ServerParameters().Monitor.MinimumR3302Version))
            return CheckVersionTooOld;
        return SitenameExists(text) ? CheckSiteNameExists : CheckNewSite;
    } catch (const std::exception &e) {
        text = e.what();
        return CheckFailed;
    }
}

bool TVeltoServerEngine::CheckSiteComms(int r3300Id)
{
    try {
        // Any reply proves the communication, so the name or events read are thrown away. A
        // controller of another type gives false without being contacted.
        switch (TCvR3300Mgr::Singleton().GetMonitorType(r3300Id)) {
        case R3300Model: {
            std::string name;
            TR3300Procedures::GetSitename(r3300Id, name);
            return true;
        }
        case R3302Model: {
            TR3302EventDetails events;
            TR3302Procedures::GetEvents(r3300Id, events);
            return true;
        }
        default:
            return false;
        }
    } catch (const std::exception &) {
        return false;
    }
}

// ---- reads from the hardware ----

void TVeltoServerEngine::GetStringConfiguration(const TConnectionInfo &connectionInfo, std::string &siteName,
                                                TR3300MBStringList &strings)
{
    // Cleared first, so for an unknown model the name is empty. The strings are not touched in
    // that case, and no exception is raised.
    siteName.clear();
    switch (connectionInfo.GetMonitorType()) {
    case R3300Model:
        GetR3300StringConfiguration(connectionInfo, siteName, strings);
        break;
    case R3302Model:
        GetR3302StringConfiguration(connectionInfo, siteName, strings);
        break;
    default:
        break;
    }
}

void TVeltoServerEngine::GetR3300StringConfiguration(const TConnectionInfo &connectionInfo, std::string &siteName,
                                                     TR3300MBStringList &strings)
{
    // Both reads go into locals and are handed over only after the link is closed. If the second
    // read fails, the caller's strings are still as they were.
    std::string name;
    TR3300MBStringList read;
    {
        const TTemporaryR3300Link link(connectionInfo, "GetR3300StringConfiguration");
        TR3300Procedures::GetSitename(link.Connection(), GatewayAddress, name);
        TR3300Procedures::GetConfiguredStrings(link.Connection(), read, GatewayAddress);
    }
    siteName = name;
    strings.Assign(read);
}

void TVeltoServerEngine::GetR3302StringConfiguration(const TConnectionInfo &connectionInfo, std::string &siteName,
                                                     TR3300MBStringList &strings)
{
    // Settings that are not for a socket throw here, before any contact. The strings are read
    // straight into the caller's list, without the local copy used for an R3300.
    TR3302Connection connection = R3302Link(SocketSettings(connectionInfo, "GetR3302StringConfiguration"));
    TR3302Identity identity;
    TR3302Procedures::GetConfigurationUsingConnection(connection, nullptr, &strings, nullptr, identity);
    siteName = identity.Sitename;
}

void TVeltoServerEngine::GetR3302StringConfigurationFromFile(const std::string &documentText, std::string &siteName,
                                                             TR3300MBStringList &strings)
{
    TJSONToConfiguration reader(documentText, 0);
    // Both results are taken from the reader only after Parse has returned, so a document that
    // makes it throw leaves the caller's values alone.
    reader.Parse();
    siteName = reader.Sitename();
    strings.Assign(reader.Strings());
}

void TVeltoServerEngine::GetStringDetailsForMonitorFromHardware(const TConnectionInfo &connectionInfo,
                                                                TStringDetails &details)
{
    TR3302Connection connection =
        R3302Link(SocketSettings(connectionInfo, "GetStringDetailsForMonitorFromHardware"));
    TR3302Identity identity;
    // The call always fills an identity, so one has to be supplied although only the string
    // details are wanted here.
    TR3302Procedures::GetConfigurationUsingConnection(connection, nullptr, nullptr, &details, identity);
}

void TVeltoServerEngine::GetR3302PlatformDetails(int r3300Id, std::string &siteName, bool &supportsAlarmWebSocket,
                                                 std::string &serialNumber, std::string &timeZone,
                                                 std::string &hardwareVersion, std::string &softwareVersion)
{
    // The texts are emptied before the device is asked, so a failed read does not leave old values
    // behind. supportsAlarmWebSocket is not reset and changes only on success.
    siteName.clear();
    serialNumber.clear();
    timeZone.clear();
    hardwareVersion.clear();
    softwareVersion.clear();
    TR3302Identity identity;
    TR3302Procedures::GetConfiguration(r3300Id, nullptr, nullptr, nullptr, identity);
    siteName = identity.Sitename;
    supportsAlarmWebSocket = identity.SupportsAlarmWS;
    serialNumber = identity.SerialNumber;
    timeZone = identity.Timezone;
    hardwareVersion = identity.HardwareVersion;
    softwareVersion = identity.SoftwareVersion;
}

std::string TVeltoServerEngine::GetSerialPortNames(const std::string &ttyClassFolder)
{
    // Clients and the settings name a port by its number only.
    std::set<int> numbers;
    // Several devices may lead to the same number. The set keeps each number once and in numeric
    // order.
    for (const std::string &port : platform::SerialPortNames(ttyClassFolder)) {
        // COM names count from 1 and the ttyS devices from 0, so "COM3" becomes "/dev/ttyS2".
        // Other names are used as they are.
        const std::string device =
            port.starts_with("COM") ? "/dev/ttyS" + std::to_string(std::stoi(port.substr(3)) - 1) : port;
        const std::vector<int> reaching = platform::SerialPortNumbers(device);
        // A device without a number cannot be named to clients, so it is left out of the result
        // and only logged.
        if (reaching.empty())
            KroLog("[GetSerialPortNames]" + device + " left out: no COM number reaches it (see [SERIAL PORTS])",
                   kltDebug);
        numbers.insert(reaching.begin(), reaching.end());
    }
    // Numbers 1, 3 and 12 give "COM1,COM3,COM12". Without any port the text stays empty.
    std::string text;
    for (const int number : numbers)
        text += (text.empty() ? "COM" : ",COM") + std::to_string(number);
    return text;
}

// ---- commands ----

bool TVeltoServerEngine::CheckAllStringsAreFloat(int r3300Id)
{
    // An R3300 answers the question through its procedures, while for an R3302 it is worked out
    // from the readings of the single strings. Other types give false.
    switch (TCvR3300Mgr::Singleton().GetMonitorType(r3300Id)) {
    case R3300Model:
        return TR3300Procedures::CheckAllStringsAreFloat(r3300Id);
    case R3302Model:
        return CheckAllStringsAreFloatOnR3302(r3300Id);
    default:
        return false;
    }
}

bool TVeltoServerEngine::CheckAllStringsAreFloatOnR3302(int r3300Id)
{
    TDeviceInputs inputs;
    GetDeviceInputsForR3300(r3300Id, inputs);
    TIntegerList stringNumbers;
    GetNumOfStrings(r3300Id, stringNumbers);
    // A controller without strings counts as all on float, and no request is sent to it.
    if (stringNumbers.Count() == 0)
        return true;
    TStringRTDatas readings;
    TR3302Procedures::GetRealTimeForStrings(r3300Id, stringNumbers, inputs, readings);
    for (int i = 0; i < stringNumbers.Count(); ++i) {
        // A string without a reading stays null and makes the whole answer false. The same goes
        // for a mode that is not exactly "Float", including any difference in case.
        const TStringRTData *reading = nullptr;
        for (const TStringRTData *candidate : readings.Records())
            if (candidate->GetStringNum() == stringNumbers.Get(i))
                reading = candidate;
        if (!reading || reading->GetMode() != "Float")
            return false;
    }
    return true;
}

bool TVeltoServerEngine::ForceImpedance(int r3300Id, int stringNumber, int kind, int monoblockNumber)
{
    switch (TCvR3300Mgr::Singleton().GetMonitorType(r3300Id)) {
    case R3300Model:
        // Kind 1 addresses a monoblock and kind 2 a string. For kind 1 the string number is not
        // passed on, so the monoblock number alone selects the target.
        if (kind == 1)
            TR3300Procedures::ForceImpedance(r3300Id, monoblockNumber, 1);
        else if (kind == 2)
            TR3300Procedures::ForceImpedance(r3300Id, stringNumber == EveryString ? -1 : stringNumber, 2);
        return true;
    case R3302Model: {
        // An R3302 is commanded one string at a time, so "every string" is expanded first: strings
        // 1, 2 and 4 lead to three requests.
        TIntegerList stringNumbers;
        if (stringNumber == EveryString)
            GetNumOfStrings(r3300Id, stringNumbers);
        else
            stringNumbers.Add(stringNumber);
        TDeviceInputs inputs;
        GetDeviceInputsForR3300(r3300Id, inputs);
        for (int i = 0; i < stringNumbers.Count(); ++i) {
            // The device expects a scope id, which is looked up among the controller's inputs. If
            // a request throws, the strings before it have already been started.
            int scopeId = -1;
            if (kind == 1)
                scopeId = FindScopeHierarchyFromMonoblockNumber(inputs, r3300Id, stringNumbers.Get(i), monoblockNumber);
            else if (kind == 2)
                scopeId = FindScopeHierarchyFromStringNumber(inputs, r3300Id, stringNumbers.Get(i));
            TR3302Procedures::ForceImpedance(r3300Id, scopeId);
        }
        // False only when "every string" was asked for and the controller has none, because a
        // single string number always fills the list.
        return stringNumbers.Count() > 0;
    }
    default:
        return false;
    }
}
