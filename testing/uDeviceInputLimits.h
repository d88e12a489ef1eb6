#pragma once

#include "model/inputs/uDeviceInput.h"

using namespace model;

// A new input holds 0 in every limit and warning, which reads as a real
// limit; seeds clear them all before setting the ones a test means.
void ClearDeviceInputLimits(TDeviceInput &input);
