#pragma once

#include "server/settings/uServerParameters.h"

using namespace server;

// Settings of a test's own, for a fixture whose code under test reads them
// only through the engine's services: named as the fixture's first base, so
// that they are made before the engine and go after it.
struct OwnSettings {
    TServerParameters FSettings;
};
