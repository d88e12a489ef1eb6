#pragma once

#include "server/controllers/tests/ModbusLinkFixture.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdio>
#include <string>
#include <vector>

using namespace server;

// Versions a slave reports: first-generation hardware is below 3.0.0.
struct TGeneration {
    const char *Name;
    const char *Hardware;
    const char *Software;
};
inline constexpr TGeneration FirstGeneration{"first generation", "2.9.9", "5.4.2"};
inline constexpr TGeneration LaterGeneration{"later hardware", "3.0.0", "5.4.2"};

// A connection to a simulated controller on which the register messages run,
// and the frames the controller received, one line each.
class R3300Messages : public ModbusLink {
protected:
    void SetUp() override { Connect(); }

    // The slave reports these versions, and the connection has learnt its
    // capability, so the frames that follow are the messages' own.
    void Identify(int slave, const std::string &hardware, const std::string &software)
    {
        FSimulator->SetVersionInfo(slave, hardware, software);
        FConnection->Capability(static_cast<std::uint8_t>(slave));
        FSimulator->ClearRequests();
    }
    void Identify(int slave, const TGeneration &generation)
    {
        Identify(slave, generation.Hardware, generation.Software);
    }

    // Each frame received as its slave and then "R 1101 16" for a read of
    // 16 holding registers from 0x1101 (input registers "I"), "W 1100 0003"
    // for a preset of registers from 0x1100 with their values, or "F" with
    // the function code and the data bytes of any other frame ("F83 0002").
    std::vector<std::string> Frames()
    {
        std::vector<std::string> frames;
        for (const TR3300Request &request : FSimulator->Requests())
            frames.push_back(std::to_string(request.Slave) + " " + Describe(request));
        return frames;
    }

    // The registers of a text, two characters each, the first in the high
    // byte, NULs after it.
    static std::vector<std::uint16_t> TextRegs(const std::string &text, std::size_t count)
    {
        std::vector<std::uint16_t> regs(count);
        for (std::size_t i = 0; i < text.size(); ++i)
            regs[i / 2] |= static_cast<std::uint16_t>(static_cast<std::uint8_t>(text[i]) << (i % 2 == 0 ? 8 : 0));
        return regs;
    }

    // A single as the controller sends it in two registers, high half first.
    static std::vector<std::uint16_t> FloatRegs(float value)
    {
        const auto bits = std::bit_cast<std::uint32_t>(value);
        return {static_cast<std::uint16_t>(bits >> 16), static_cast<std::uint16_t>(bits & 0xFFFF)};
    }

private:
    static std::string Hex(unsigned value, int digits)
    {
        char text[8];
        std::snprintf(text, sizeof text, "%0*X", digits, value);
        return text;
    }

    static unsigned Word(const std::vector<std::uint8_t> &data, std::size_t at)
    {
        return at + 1 < data.size() ? static_cast<unsigned>(data[at] << 8 | data[at + 1]) : 0xFFFFFFFF;
    }

    static std::string Describe(const TR3300Request &request)
    {
        const std::vector<std::uint8_t> &data = request.Data;
        switch (request.Function) {
        case ModbusFunction::ReadHoldingRegisters:
        case ModbusFunction::ReadInputRegisters:
            return std::string(request.Function == ModbusFunction::ReadHoldingRegisters ? "R " : "I ") +
                   Hex(Word(data, 0), 4) + " " + std::to_string(Word(data, 2));
        case ModbusFunction::PresetRegisters: {
            std::string text = "W " + Hex(Word(data, 0), 4);
            for (std::size_t at = 5; at + 1 < data.size(); at += 2)
                text += " " + Hex(Word(data, at), 4);
            return text;
        }
        default: {
            std::string text = "F" + std::to_string(request.Function) + " ";
            for (std::uint8_t byte : data)
                text += Hex(byte, 2);
            return text;
        }
        }
    }
};
