#include "protocol/uCvTransport.h"

// Out of line, so that the class's virtual table lives in this unit.
TCvTransport::~TCvTransport() = default;
