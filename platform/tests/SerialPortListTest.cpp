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
