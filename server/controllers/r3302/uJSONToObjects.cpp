/*
 * Holds the parsed document for the readers and raises when they ask for one that the text did not
 * yield.
 */
#include "server/controllers/r3302/uJSONToObjects.h"

#include "server/controllers/r3302/uJSONUtils.h"

namespace server {

TJSONToObjects::TJSONToObjects(std::string_view text, int r3300Id) : FBase(TJSONUtils::Parse(text)), FR3300ID(r3300Id)
{
    // Called for its type check alone; the result is not used.
    if (FBase)
        TJSONUtils::AsObject(&*FBase);
}

const nlohmann::json &TJSONToObjects::Document() const
{
    if (!FBase)
        throw EJSONError("The document is not JSON");
    return *FBase;
}

} // namespace server
