#pragma once

#include "KroShare/uKroCodePage.h"
#include "client/foundation/uVeltoClientIniConsts.h"

#include <cstdint>
#include <string>

using namespace kroshare;

// The older scrambler written out from its description, so that the reader
// is checked against profiles in that form.
inline std::string ScrambleOlderFormA(const std::string &plain)
{
    std::string stored;
    std::uint16_t key = OlderScramblerStartKey;
    for (const char c : plain) {
        const auto code = static_cast<std::uint8_t>(static_cast<std::uint8_t>(c) ^ (key >> 8));
        stored += static_cast<char>(code);
        key = static_cast<std::uint16_t>((code + key) * OlderScramblerMultiplier + OlderScramblerAddend);
    }
    // Stored as the text of those characters.
    return AnsiToUtf8(stored);
}
