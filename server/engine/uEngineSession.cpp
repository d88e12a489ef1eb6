#include "server/engine/uEngineSession.h"

#include "KroShare/uKroFrameworkClasses.h"
#include "KroShare/uKroItemAccessPool.h"
#include "KroShare/uKroLog.h"
#include "model/uModelClasses.h"
#include "model/uPersistedClasses.h"
#include "server/controllers/uCvR3300Mgr.h"
#include "server/engine/uAltOODB.h"
#include "server/engine/uDeviceInputControl.h"
#include "server/settings/uServerParameters.h"

namespace server {

TEngineSession::TEngineSession(const std::string &database, const std::string &user, const std::string &password,
                               int maxAccesses, TSchemaPolicy schema)
    : FServices(ServerParameters())
{
    try {
        RegisterFrameworkClasses();
        RegisterModelClasses();
        InitializeDBAccess(database, user, password, 1, maxAccesses, PersistedClasses(), schema);
        ItemAccessPool().Lock(true);
        FAccessHeld = true;
        FServices.Database().Init(database, user, password);
        FConnectionSettingsMade = true;
        FStoresMade = true;
        FServices.DeviceInputs();
        FServices.Controllers().Load();
        FEngine = std::make_unique<TVeltoServerEngine>(FServices);
    } catch (...) {
        // No destructor runs for a session that was never made.
        Close();
        throw;
    }
}

TEngineSession::~TEngineSession()
{
    Close();
}

void TEngineSession::Close() noexcept
{
    FEngine.reset();
    try {
        if (FAccessHeld)
            ItemAccessPool().UnLock();
        if (DBAccessInitialized())
            FinalizeDBAccess();
        if (FStoresMade) {
            FServices.CloseControllers();
            FServices.CloseDeviceInputs();
        }
        if (FConnectionSettingsMade)
            FServices.CloseDatabase();
    } catch (const std::exception &e) {
        KroLog(std::string("[TEngineSession.Close]") + e.what(), kltError);
    }
    FAccessHeld = FConnectionSettingsMade = FStoresMade = false;
}

} // namespace server
