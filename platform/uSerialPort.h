#pragma once

#include "platform/uPlatformError.h"

#include <atomic>
#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// A failure of a serial port, with the system's error number.
class ESerialPortError : public EPlatformError {
public:
    ESerialPortError(int code, const std::string &message) : EPlatformError(message), FCode(code) {}
    int Code() const noexcept { return FCode; }

private:
    int FCode;
};

enum class TSerialParity { None, Odd, Even, Mark, Space };
enum class TSerialStopBits { One, OneAndHalf, Two };

// The device of port COM<n>: the one mapped to it, else /dev/ttyS<n-1>.
// Thread-safe, as is MapSerialPort: the map has a lock of its own.
std::string SerialPortDevice(int portNumber);
// Maps COM<n> to a device (a USB adapter, a pseudo-terminal); an empty device
// removes the mapping.
void MapSerialPort(int portNumber, const std::string &device);
// The port numbers n, ascending, for which SerialPortDevice(n) is the device:
// those mapped to it (by the same text, or to a file that is the same as it,
// such as a link), and for /dev/ttyS<m> the number m+1 unless that number is
// mapped elsewhere. None for a device that no number reaches.
std::vector<int> SerialPortNumbers(const std::string &device);

// A serial port in raw mode with 8 data bits, DTR and RTS on. Any baud rate
// the driver accepts (non-standard ones too); Linux has no 1.5 stop bits.
// One thread at a time uses a port; IsOpen may be asked from any thread.
class TSerialPort {
public:
    TSerialPort() = default;
    ~TSerialPort();
    TSerialPort(const TSerialPort &) = delete;
    TSerialPort &operator=(const TSerialPort &) = delete;

    // Exclusive use of the device.
    void Open(const std::string &device);
    void Configure(int baudRate, TSerialParity parity, TSerialStopBits stopBits);
    // A read waits at most `total` for its first byte and then ends after a
    // pause of 100 ms between bytes; with 0 it takes what has arrived.
    void SetTimeout(std::chrono::milliseconds total) { FTimeout = total; }
    // Up to `maximum` bytes; empty when none came in time.
    std::string Read(std::size_t maximum);
    void Write(std::string_view data);
    void Close();

    bool IsOpen() const { return FHandle >= 0; }

private:
    [[noreturn]] static void Fail(const std::string &what);

    std::atomic<int> FHandle{-1};
    std::chrono::milliseconds FTimeout{3000};
};

} // namespace platform
