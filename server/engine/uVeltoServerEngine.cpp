#include "server/engine/uVeltoServerEngine.h"

#include "server/engine/uAltOODB.h"
#include "server/engine/uVeltoServerOODB.h"

TVeltoServerEngine::TVeltoServerEngine()
    : FOODB(std::make_unique<TVeltoServerOODB>()), FAltOODB(std::make_unique<TAltOODB>())
{
}

TVeltoServerEngine::~TVeltoServerEngine() = default;
