#include "platform/uSerialPort.h"
#include "platform/uSerialPortList.h"
#include "testing/uTestSupport.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// A stand-in for /sys/class/tty with the entries the port list looks at.
class SerialPortList : public ::testing::Test {
protected:
    void Uart(const std::string &name, const std::string &type) const
    {
        fs::create_directories(FRoot / name);
        std::ofstream(FRoot / name / "type") << type;
    }
    void Adapter(const std::string &name, bool withDevice) const
    {
        fs::create_directories(FRoot / name);
        if (withDevice)
            fs::create_directory_symlink(FRoot / "devices", FRoot / name / "device");
    }

    TTempFolder FFolder;
    fs::path FRoot = FFolder.Path();
};

TEST_F(SerialPortList, RealUartsAsComThenAdaptersByPath)
{
    Uart("ttyS0", "4\n");
    Uart("ttyS1", "0\n");
    Uart("ttyS2", "4\n");
    Uart("ttyS10", "16\n");
    Uart("ttyS3", "");
    Adapter("ttyUSB1", true);
    Adapter("ttyUSB0", false);
    Adapter("ttyACM0", true);
    Adapter("tty0", true);
    Adapter("console", true);

    EXPECT_EQ(platform::SerialPortNames(FRoot.string()),
              (std::vector<std::string>{"COM1", "COM3", "COM11", "/dev/ttyACM0", "/dev/ttyUSB1"}));
}

TEST_F(SerialPortList, MissingFolderGivesNoPorts)
{
    EXPECT_TRUE(platform::SerialPortNames((FRoot / "absent").string()).empty());
}

} // namespace

namespace {

// Undoes the test's mappings, which are the process's.
class SerialPortMapping : public ::testing::Test {
protected:
    ~SerialPortMapping() override
    {
        for (const int number : FMapped)
            platform::MapSerialPort(number, "");
    }
    void Map(int number, const std::string &device)
    {
        platform::MapSerialPort(number, device);
        FMapped.push_back(number);
    }

    TTempFolder FFolder;
    std::vector<int> FMapped;
};

// The numbers that reach a device: by mapping (also through a link), or as
// the UART's own number while no mapping takes that number elsewhere.
TEST_F(SerialPortMapping, NumbersThatReachADevice)
{
    const fs::path adapter = FFolder.Path() / "ttyUSB0";
    std::ofstream(adapter) << "";
    const fs::path link = FFolder.Path() / "by-id";
    fs::create_symlink(adapter, link);
    Map(9, link.string());
    Map(4, adapter.string());
    Map(3, "/dev/ttyUSB7");
    Map(6, "/dev/ttyS2");

    const struct {
        std::string Device;
        std::vector<int> Numbers;
    } cases[] = {
        {adapter.string(), {4, 9}},
        {"/dev/ttyS0", {1}},
        {"/dev/ttyS2", {6}}, // COM3 is the adapter's
        {"/dev/ttyS10", {11}},
        {"/dev/ttyUSB7", {3}},
        {"/dev/ttyUSB8", {}},
        {"/dev/ttyS", {}},
        {"/dev/ttyS1x", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(platform::SerialPortNumbers(c.Device), c.Numbers) << c.Device;
}

} // namespace
