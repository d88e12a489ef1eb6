#pragma once

// The battery domain lives in namespace model. It names the records of
// KroShare/ without their namespace.
namespace kroshare {}

namespace model {
using namespace kroshare;
} // namespace model
