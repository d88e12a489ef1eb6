#pragma once

#include "server/controllers/tests/ModbusLinkFixture.h"

#include <cstdio>
#include <string>
#include <vector>

using namespace server;

// Controller generations and firmware the messages tell apart.
inline constexpr const char *FirstGenerationHardware = "2.1.0";
inline constexpr const char *LaterGenerationHardware = "3.0.0";

// A frame the simulator received, in short: "<slave> <function> <register>"
// then " n<count>" for a read or the values written, in hexadecimal.
inline std::string DescribeFrame(const TR3300Request &request)
{
    const auto word = [&](std::size_t i) { return request.Data[i] << 8 | request.Data[i + 1]; };
    const auto hex = [](int value) {
        char text[8];
        std::snprintf(text, sizeof text, "%04X", value);
        return std::string(text);
    };
    std::string text = std::to_string(request.Slave) + " " + std::to_string(request.Function);
    const std::size_t size = request.Data.size();
    if ((request.Function == 3 || request.Function == 4) && size == 4) {
        text += " " + hex(word(0)) + " n" + std::to_string(word(2));
    } else if (request.Function == 16 && size >= 5) {
        text += " " + hex(word(0));
        for (std::size_t i = 5; i + 1 < size; i += 2)
            text += " " + hex(word(i));
    } else if (request.Function == 6 && size == 4) {
        text += " " + hex(word(0)) + " " + hex(word(2));
    }
    return text;
}

// A connection to a simulated controller whose slaves report the versions a
// test gives them.
class R3300RealTimeMessages : public ModbusLink {
protected:
    // The slave's versions, and its capability learnt on the connection
    // before the log is emptied, so that the log holds only what the
    // messages send.
    void Learn(std::uint8_t slave, const char *hardware, const char *software)
    {
        FSimulator->SetVersionInfo(slave, hardware, software);
        FConnection->Capability(slave);
        FSimulator->ClearRequests();
    }

    std::vector<std::string> Frames()
    {
        std::vector<std::string> frames;
        for (const TR3300Request &request : FSimulator->Requests())
            frames.push_back(DescribeFrame(request));
        return frames;
    }
};

using TFrames = std::vector<std::string>;
