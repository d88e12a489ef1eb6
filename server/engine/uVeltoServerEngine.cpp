#include "uVeltoServerEngine.h"

#include "uAltOODB.h"
#include "uVeltoServerOODB.h"

TVeltoServerEngine::TVeltoServerEngine()
    : FOODB(std::make_unique<TVeltoServerOODB>()), FAltOODB(std::make_unique<TAltOODB>())
{
}

TVeltoServerEngine::~TVeltoServerEngine() = default;
