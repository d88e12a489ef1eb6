#include "server/controllers/r3302/uR3302Request.h"

namespace server {

void TR3302Request::Execute()
{
    try {
        DoExecute();
    } catch (const ECvR3302RequestError &) {
        throw;
    } catch (const Exception &e) {
        throw ECvR3302RequestError(e.Message());
    } catch (const nlohmann::json::exception &e) {
        // The readers check what they read; this is the library's own word
        // on a value the readers let through.
        throw ECvR3302RequestError(e.what());
    }
}

} // namespace server
