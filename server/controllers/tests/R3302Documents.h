#pragma once

// The R3302 documents the tests start from, kept as files under
// server/controllers/tests/r3302 (also the fuzzers' seeds), and small
// edits of them.

#include "testing/uTestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

namespace R3302Documents {

inline std::string Text(const std::string &name)
{
    const char *source = std::getenv("VELTO_SOURCE_DIR");
    if (!source) {
        ADD_FAILURE() << "VELTO_SOURCE_DIR is not set: run the tests through ctest";
        return {};
    }
    return ReadWholeFile(std::filesystem::path(source) / "server" / "controllers" / "tests" / "r3302" / name);
}

inline nlohmann::json Json(const std::string &name)
{
    return nlohmann::json::parse(Text(name));
}

using TEdit = std::function<void(nlohmann::json &)>;

// The document's text after the edit.
inline std::string Edited(const std::string &name, const TEdit &edit)
{
    nlohmann::json document = Json(name);
    edit(document);
    return document.dump();
}

} // namespace R3302Documents
