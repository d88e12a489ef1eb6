#pragma once

// The call protocol lives in namespace protocol. It names the records of
// KroShare/ and the domain of model/ without their namespaces.
namespace kroshare {}
namespace model {}

namespace protocol {
using namespace kroshare;
using namespace model;
} // namespace protocol
