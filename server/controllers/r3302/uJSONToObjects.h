#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string_view>

#include "server/settings/uServerNamespace.h"

namespace server {

// The base of the readers that turn an R3302 JSON document (the
// configuration, the limits) into records. The readers depend on no
// connection: a document fetched from a controller and one read from a file
// read alike.
//
// Not thread-safe: one thread makes, parses and reads a reader.
class TJSONToObjects {
public:
    // Parses the text. A text that is not JSON leaves no document, and Parse
    // then fails at its first read; JSON other than an object raises
    // EConvertError "Invalid class typecast". `r3300Id` is the controller
    // the document belongs to, stamped into the records made.
    TJSONToObjects(std::string_view text, int r3300Id);
    virtual ~TJSONToObjects() = default;
    TJSONToObjects(const TJSONToObjects &) = delete;
    TJSONToObjects &operator=(const TJSONToObjects &) = delete;

    // Fills the reader's results; a member that is missing or of another
    // type raises EJSONError and leaves what was made so far. Each call
    // appends to the results again.
    virtual void Parse() = 0;

    int R3300ID() const { return FR3300ID; }

protected:
    // The document object; EJSONError when the text was not JSON.
    const nlohmann::json &Document() const;

private:
    // Constant after construction.
    std::optional<nlohmann::json> FBase;
    const int FR3300ID;
};

} // namespace server
