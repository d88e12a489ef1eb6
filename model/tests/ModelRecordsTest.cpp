#include "uConnectionInfo.h"
#include "uConnectionInfoComPort.h"
#include "uConnectionInfoSocket.h"
#include "uCvR3300.h"
#include "uKroFrameworkClasses.h"
#include "uModelClasses.h"
#include "uVeltoLogItem.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

struct TClassLayout {
    TItemClass Class;
    const char *ClassName;
    const char *TagName;
    const char *PrimaryField;
    int ObjectVersion;
    // Each field as Name:TypeName, with the maximum length behind string
    // types; inherited fields first.
    const char *Fields;
};

std::string FieldsText(const TItemClassInfo &itemClass)
{
    std::string text;
    for (const TItemField &field : itemClass.Fields()) {
        if (!text.empty())
            text += ' ';
        text += field.Name + ":" + field.TypeName;
        if (field.MaxLength > 0)
            text += std::to_string(field.MaxLength);
    }
    return text;
}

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
    for (const TClassLayout &layout : ModelLayouts) {
        SCOPED_TRACE(layout.ClassName);
        const TItemClassInfo &itemClass = *layout.Class;
        EXPECT_EQ(itemClass.ClassName(), layout.ClassName);
        EXPECT_EQ(itemClass.TagName(), layout.TagName);
        EXPECT_EQ(itemClass.PrimaryField(), layout.PrimaryField);
        EXPECT_EQ(itemClass.ObjectVersion(), layout.ObjectVersion);
        EXPECT_EQ(FieldsText(itemClass), layout.Fields);
    }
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
    for (const TClassLayout &layout : ModelLayouts) {
        auto record = layout.Class->Create();
        for (const TItemField &field : layout.Class->Fields()) {
            if (field.Kind != TFieldKind::String)
                continue;
            SCOPED_TRACE(std::string(layout.ClassName) + "." + field.Name);
            const std::size_t width = field.MaxLength > 0 ? static_cast<std::size_t>(field.MaxLength) : 100000;
            record->SetFieldByName(field.Name, std::string(width + 1, 'x'));
            const std::size_t kept = field.MaxLength > 0 ? width : width + 1;
            EXPECT_EQ(record->GetFieldByName(field.Name).AsString().size(), kept);
        }
        record->EndUpdate();
    }
}

TEST(ModelRecords, RegistrationWithTheFrameworkFindsEveryClassByEveryName)
{
    const std::size_t problemsBefore = ItemRegistrationProblems().size();
    RegisterFrameworkClasses();
    RegisterModelClasses();
    std::ostringstream problems;
    for (const std::string &line : ItemRegistrationProblems())
        problems << line << '\n';
    EXPECT_EQ(ItemRegistrationProblems().size(), problemsBefore) << problems.str();

    for (const TClassLayout &layout : ModelLayouts) {
        SCOPED_TRACE(layout.ClassName);
        EXPECT_EQ(ItemClassByName(layout.ClassName), layout.Class);
        EXPECT_EQ(ItemClassByTagName(layout.TagName), layout.Class);
        EXPECT_EQ(ItemClassByCompactTagName(layout.Class->CompactTagName()), layout.Class);
    }
}

TEST(ModelRecords, ControllerIsShownByItsSiteName)
{
    auto controller = TCvR3300::Create();
    EXPECT_EQ(controller->GetDisplayName(), "");
    controller->SetSiteName("North Hall UPS A");
    EXPECT_EQ(controller->GetDisplayName(), "North Hall UPS A");
    controller->EndUpdate();
}

TEST(ModelRecords, ConnectionListHoldsBothKindsByKey)
{
    TConnectionInfoes connections;
    auto *socket = static_cast<TConnectionInfoSocket *>(connections.Add(&TConnectionInfoSocket::StaticClass()));
    socket->SetConnectionInfoID(4);
    socket->SetHost("10.0.0.17");
    socket->EndUpdate();
    auto *comPort = static_cast<TConnectionInfoComPort *>(connections.Add(&TConnectionInfoComPort::StaticClass()));
    comPort->SetConnectionInfoID(9);
    comPort->SetPort(3);
    comPort->EndUpdate();

    const auto *foundSocket = dynamic_cast<const TConnectionInfoSocket *>(connections.GetItemByPrimaryKey(4));
    ASSERT_NE(foundSocket, nullptr);
    EXPECT_EQ(foundSocket->GetHost(), "10.0.0.17");
    EXPECT_EQ(foundSocket->PrimaryField(), "ConnectionInfoID");
    const auto *foundComPort = dynamic_cast<const TConnectionInfoComPort *>(connections.GetItemByPrimaryKey(9));
    ASSERT_NE(foundComPort, nullptr);
    EXPECT_EQ(foundComPort->GetPort(), 3);
    EXPECT_EQ(connections.GetItemByPrimaryKey(5), nullptr);

    // A key changed inside the list moves the record in the index.
    socket->SetConnectionInfoID(5);
    EXPECT_EQ(connections.GetItemByPrimaryKey(4), nullptr);
    EXPECT_EQ(connections.GetItemByPrimaryKey(5), socket);
}
