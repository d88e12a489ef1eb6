#include "platform/uSerialPort.h"

// termios2 (any baud rate) comes from the kernel's header, which must not
// meet the C library's <termios.h> in one unit.
#include <asm/termbits.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <mutex>

namespace platform {

namespace {

std::mutex MappingLock;
// Guarded by MappingLock.
std::map<int, std::string> Mapping;

constexpr std::chrono::milliseconds InterByteLimit{100};

// The number m of "/dev/ttyS<m>"; -1 for any other path.
int UartIndex(std::string_view device)
{
    constexpr std::string_view prefix = "/dev/ttyS";
    if (!device.starts_with(prefix) || device.size() == prefix.size())
        return -1;
    int index = -1;
    const std::string_view digits = device.substr(prefix.size());
    const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), index);
    return result.ec == std::errc() && result.ptr == digits.data() + digits.size() ? index : -1;
}

bool SameDevice(const std::string &a, const std::string &b)
{
    std::error_code ec;
    return a == b || std::filesystem::equivalent(a, b, ec);
}

} // namespace

std::string SerialPortDevice(int portNumber)
{
    std::lock_guard guard(MappingLock);
    if (const auto found = Mapping.find(portNumber); found != Mapping.end())
        return found->second;
    return "/dev/ttyS" + std::to_string(portNumber - 1);
}

void MapSerialPort(int portNumber, const std::string &device)
{
    std::lock_guard guard(MappingLock);
    if (device.empty())
        Mapping.erase(portNumber);
    else
        Mapping[portNumber] = device;
}

std::vector<int> SerialPortNumbers(const std::string &device)
{
    std::vector<int> numbers;
    const int uart = UartIndex(device);
    std::lock_guard guard(MappingLock);
    for (const auto &[number, mapped] : Mapping)
        if (SameDevice(mapped, device))
            numbers.push_back(number);
    if (uart >= 0 && uart < std::numeric_limits<int>::max() && !Mapping.contains(uart + 1)) {
        numbers.push_back(uart + 1);
        std::ranges::sort(numbers);
    }
    return numbers;
}

TSerialPort::~TSerialPort()
{
    Close();
}

void TSerialPort::Fail(const std::string &what)
{
    const int code = errno;
    throw ESerialPortError(code, what + ": " + std::strerror(code));
}

void TSerialPort::Open(const std::string &device)
{
    Close();
    FHandle = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (FHandle < 0)
        Fail("Cannot open " + device);
    if (::ioctl(FHandle, TIOCEXCL) != 0) {
        const int code = errno;
        Close();
        errno = code;
        Fail("Cannot have " + device + " for this program alone");
    }
}

void TSerialPort::Configure(int baudRate, TSerialParity parity, TSerialStopBits stopBits)
{
    if (stopBits == TSerialStopBits::OneAndHalf) {
        errno = EINVAL;
        Fail("1.5 stop bits are not supported");
    }
    termios2 settings{};
    if (::ioctl(FHandle, TCGETS2, &settings) != 0)
        Fail("Cannot read the port settings");
    settings.c_iflag = 0;
    settings.c_oflag = 0;
    settings.c_lflag = 0;
    settings.c_cflag = CS8 | CREAD | CLOCAL | BOTHER;
    switch (parity) {
    case TSerialParity::None: break;
    case TSerialParity::Odd: settings.c_cflag |= PARENB | PARODD; break;
    case TSerialParity::Even: settings.c_cflag |= PARENB; break;
    case TSerialParity::Mark: settings.c_cflag |= PARENB | PARODD | CMSPAR; break;
    case TSerialParity::Space: settings.c_cflag |= PARENB | CMSPAR; break;
    }
    if (stopBits == TSerialStopBits::Two)
        settings.c_cflag |= CSTOPB;
    settings.c_ispeed = static_cast<speed_t>(baudRate);
    settings.c_ospeed = static_cast<speed_t>(baudRate);
    settings.c_cc[VMIN] = 0;
    settings.c_cc[VTIME] = 0;
    if (::ioctl(FHandle, TCSETS2, &settings) != 0)
        Fail("Cannot configure the port");
    // A pseudo-terminal has no modem lines; a real port gets DTR and RTS.
    int lines = TIOCM_DTR | TIOCM_RTS;
    ::ioctl(FHandle, TIOCMBIS, &lines);
}

std::string TSerialPort::Read(std::size_t maximum)
{
    std::string data;
    char buffer[512];
    std::chrono::milliseconds wait = FTimeout;
    while (data.size() < maximum) {
        pollfd ready{FHandle, POLLIN, 0};
        const int polled = ::poll(&ready, 1, static_cast<int>(wait.count()));
        if (polled < 0) {
            if (errno == EINTR)
                continue;
            Fail("Read error");
        }
        if (polled == 0)
            break;
        const ssize_t count = ::read(FHandle, buffer, std::min(sizeof buffer, maximum - data.size()));
        if (count < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            Fail("Read error");
        }
        if (count == 0)
            break;
        data.append(buffer, static_cast<std::size_t>(count));
        wait = FTimeout.count() == 0 ? FTimeout : InterByteLimit;
    }
    return data;
}

void TSerialPort::Write(std::string_view data)
{
    while (!data.empty()) {
        const ssize_t written = ::write(FHandle, data.data(), data.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            Fail("Write error");
        }
        data.remove_prefix(static_cast<std::size_t>(written));
    }
}

void TSerialPort::Close()
{
    if (const int handle = FHandle.exchange(-1); handle >= 0)
        ::close(handle);
}

} // namespace platform
