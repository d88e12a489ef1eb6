#pragma once

#include <charconv>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>

// Reading the named logs the services' workers write, for benchmarks that
// time the steps of a job from its log.

// The whole file; empty when it does not exist (a log not yet rolled over).
inline std::string ReadText(const std::filesystem::path &file)
{
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The milliseconds of the day of a log line's time ("dd-mm-yyyy
// hh:nn:ss.zzz ...").
inline long long LineTime(std::string_view line)
{
    const auto number = [&](std::size_t at, std::size_t digits) {
        int value = 0;
        std::from_chars(line.data() + at, line.data() + at + digits, value);
        return static_cast<long long>(value);
    };
    if (line.size() < 23)
        throw std::runtime_error("log line without a time");
    return ((number(11, 2) * 60 + number(14, 2)) * 60 + number(17, 2)) * 1000 + number(20, 3);
}
