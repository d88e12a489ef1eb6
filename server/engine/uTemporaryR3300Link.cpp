/*
 * Takes a Modbus connection through Acquire, Open and SetActive, and gives it back through Finish,
 * which the destructor and a failed constructor share.
 */
#include "server/engine/uTemporaryR3300Link.h"

#include "KroShare/uKroLog.h"
#include "server/settings/uModBLinkParameters.h"
#include "server/settings/uServerServices.h"

namespace server {

TTemporaryR3300Link::TTemporaryR3300Link(const TServerServices &services, const TConnectionInfo &connectionInfo,
                                         std::string_view owner)
    : FConnection(TCvModBConnection::NewModBConnection(connectionInfo,
                                                       ModBLinkSettingsFromServerParameters(services.Settings())))
{
    FConnection->Acquire(owner);
    // The destructor does not run when a constructor throws, so the cleanup is called here.
    // Acquire stays outside: if it raises, there is no lock to release.
    try {
        FConnection->Open();
        // Requests go out only on an active connection.
        FConnection->SetActive(true);
    } catch (...) {
        Finish();
        throw;
    }
}

TTemporaryR3300Link::~TTemporaryR3300Link()
{
    Finish();
}

void TTemporaryR3300Link::Finish() noexcept
{
    // A failing Close is logged and swallowed so that Release still follows.
    try {
        FConnection->Close();
    } catch (const std::exception &e) {
        KroLogExcept(e, "TTemporaryR3300Link");
    }
    FConnection->Release();
}

} // namespace server
