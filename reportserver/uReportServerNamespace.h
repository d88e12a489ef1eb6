#pragma once

// The report server lives in namespace reportserver. It names what it takes
// from the folders below it without their namespaces.
namespace kroshare {}
namespace model {}
namespace protocol {}
namespace server {}

namespace reportserver {
using namespace kroshare;
using namespace model;
using namespace protocol;
using namespace server;
} // namespace reportserver
