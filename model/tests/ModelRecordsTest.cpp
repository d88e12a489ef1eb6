/*
 * Pins the stored form of the controller, connection and log records, and the behaviour of the
 * list that holds connections. One table of class layouts feeds three tests: the layout itself,
 * the cutting of strings to their width, and registration under the class's names. The position
 * test repeats chosen fields by number, because a field inserted in the middle would shift those
 * after it. The last tests work on live records: the display name of a controller, and lookup by
 * key in a list with two kinds of connection.
 */
#include "KroShare/uKroFrameworkClasses.h"
#include "model/settings/uVeltoLogItem.h"
#include "model/sites/uConnectionInfo.h"
#include "model/sites/uConnectionInfoComPort.h"
#include "model/sites/uConnectionInfoSocket.h"
#include "model/sites/uCvR3300.h"
#include "model/uModelClasses.h"
#include "testing/uClassLayout.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace kroshare;
using namespace model;

using ::testing::ElementsAre;


namespace {

// Fields shared by the connection classes. Adjacent string literals are joined by the compiler, so
// a derived class writes its own fields after the macro with a leading space. Its fields therefore
// start at position 8, after the shared 0 to 7.
#define CONNECTION_FIELDS                                                                                   \
    "ConnectionInfoID:Integer ConnectTimeOut:Integer Retries:Integer TimeOut:Integer Enabled:Boolean "     \
    "Deleted:Boolean KeepOpen:Boolean MonitorType:Integer"

// Class, tag and field names, field order and widths are part of the
// database, record XML and the call protocol.
const TClassLayout ModelLayouts[] = {
    {&TCvR3300::StaticClass(), "TCvR3300", "R3300", "R3300ID", 21,
     "R3300ID:Integer Deleted:Boolean ConnectionInfoID:Integer SiteName:string32 HardwareVersion:string20 "
     "SoftwareVersion:string20 ModBusAddress:Integer ConnectionEnabled:Boolean ChargingRegime:Integer "
     "ReadingStatusEnabled:Boolean ReadingStatusTimeInterval:Integer LastRunReadingStatus:TDateTime "
     "ConfigUpdating:Boolean TimeOffset:Single TimeSync:Boolean SingleSystem:Boolean TimeZone:string128 "
     "TimeZoneSyncEnabled:Boolean MonitorType:Integer SupportsAlarmWebSocket:Boolean MonitorSubType:Integer"},
    {&TConnectionInfo::StaticClass(), "TConnectionInfo", "ConnectionInfo", "ConnectionInfoID", 21, CONNECTION_FIELDS},
    {&TConnectionInfoSocket::StaticClass(), "TConnectionInfoSocket", "ConnectionInfoSocket", "ConnectionInfoID", 21,
     CONNECTION_FIELDS " Host:string20 Port:Integer"},
    {&TConnectionInfoComPort::StaticClass(), "TConnectionInfoComPort", "ConnectionInfoComPort", "ConnectionInfoID",
     21,
     CONNECTION_FIELDS " Port:Integer BaudRate:Integer Parity:Integer StopBits:Integer Modem:Boolean "
                       "ModemInit:string40 ModemPhoneNumber:string20 ModemDisconnect:string40"},
    {&TVeltoLogItem::StaticClass(), "TVeltoLogItem", "TVeltoLogItem", "Date", 1,
     "Date:TDateTime MsgType:string ID:Integer IDDescript:string LogMessage:string"},
};

} // namespace

TEST(ModelRecords, ClassesAnswerTheirStoredLayout)
{
    ExpectClassLayouts(ModelLayouts);
    // The layouts list the shared fields by text, which would also match a class that merely
    // repeats them. This checks that they are inherited, which the mixed list below relies on.
    EXPECT_EQ(TConnectionInfoSocket::StaticClass().BaseClass(), &TConnectionInfo::StaticClass());
    EXPECT_EQ(TConnectionInfoComPort::StaticClass().BaseClass(), &TConnectionInfo::StaticClass());
}

// Repair tools and the maintenance console address these columns by the
// field's position (the key being 0), not by name.
TEST(ModelRecords, FieldsThatToolsAddressByPositionStayThere)
{
    struct TPosition {
        TItemClass Class;
        const char *Field;
        int Position;
    };
    // "Port" is at 9 in a socket connection, where Host comes first, but at 8 in a serial one. A
    // position is thus valid for its own class and can't be carried over to the other.
    const TPosition positions[] = {
        {&TCvR3300::StaticClass(), "Deleted", 1},
        {&TCvR3300::StaticClass(), "ConnectionInfoID", 2},
        {&TCvR3300::StaticClass(), "SiteName", 3},
        {&TCvR3300::StaticClass(), "ConfigUpdating", 12},
        {&TConnectionInfo::StaticClass(), "Enabled", 4},
        {&TConnectionInfo::StaticClass(), "Deleted", 5},
        {&TConnectionInfoSocket::StaticClass(), "Host", 8},
        {&TConnectionInfoSocket::StaticClass(), "Port", 9},
        {&TConnectionInfoComPort::StaticClass(), "Port", 8},
        {&TConnectionInfoComPort::StaticClass(), "BaudRate", 9},
    };
    for (const TPosition &position : positions)
        EXPECT_EQ(position.Class->IndexOfFieldName(position.Field), position.Position)
            << position.Class->ClassName() << "." << position.Field;
}

TEST(ModelRecords, StringFieldsAreCutToTheirWidth)
{
    ExpectStringFieldsCut(ModelLayouts);
}

TEST(ModelRecords, RegistrationWithTheFrameworkFindsEveryClassByEveryName)
{
    // Passed as a function so that the helper decides when registration happens. The framework's
    // classes are registered before the model's.
    const auto registerClasses = [] {
        RegisterFrameworkClasses();
        RegisterModelClasses();
    };
    ExpectRegisteredByEveryName(ModelLayouts, registerClasses);
}

TEST(ModelRecords, ControllerIsShownByItsSiteName)
{
    // A new controller has an empty site name, and its display name is empty too instead of a
    // placeholder.
    auto controller = TCvR3300::Create();
    EXPECT_EQ(controller->GetDisplayName(), "");
    controller->SetSiteName("North Hall UPS A");
    EXPECT_EQ(controller->GetDisplayName(), "North Hall UPS A");
    controller->EndUpdate();
}

TEST(ModelRecords, ConnectionListHoldsBothKindsByKey)
{
    TConnectionInfoes connections;
    // The list is told which class to create and returns a pointer to the new record. The downcast
    // is valid because that same class was asked for.
    auto *socket = static_cast<TConnectionInfoSocket *>(connections.Add(&TConnectionInfoSocket::StaticClass()));
    socket->SetConnectionInfoID(4);
    socket->SetHost("10.0.0.17");
    socket->EndUpdate();
    auto *comPort = static_cast<TConnectionInfoComPort *>(connections.Add(&TConnectionInfoComPort::StaticClass()));
    comPort->SetConnectionInfoID(9);
    comPort->SetPort(3);
    comPort->EndUpdate();

    // The checked cast shows that the record found under key 4 is of the derived class and kept
    // its own fields; a wrong kind would give null and stop the test.
    const auto *foundSocket = dynamic_cast<const TConnectionInfoSocket *>(connections.GetItemByPrimaryKey(4));
    ASSERT_NE(foundSocket, nullptr);
    EXPECT_EQ(foundSocket->GetHost(), "10.0.0.17");
    EXPECT_EQ(foundSocket->PrimaryField(), "ConnectionInfoID");
    const auto *foundComPort = dynamic_cast<const TConnectionInfoComPort *>(connections.GetItemByPrimaryKey(9));
    ASSERT_NE(foundComPort, nullptr);
    EXPECT_EQ(foundComPort->GetPort(), 3);
    // Key 5 must be free at this point, as the socket record moves to it below.
    EXPECT_EQ(connections.GetItemByPrimaryKey(5), nullptr);

    // A key changed inside the list moves the record in the index.
    socket->SetConnectionInfoID(5);
    EXPECT_EQ(connections.GetItemByPrimaryKey(4), nullptr);
    // Compares addresses: the same record is found under its new key, not a copy of it. The old
    // key must answer null, or a stale index entry would remain.
    EXPECT_EQ(connections.GetItemByPrimaryKey(5), socket);
}
