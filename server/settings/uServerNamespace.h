#pragma once

// The server library lives in namespace server, all of its rooms alike. It
// names what it takes from the folders below it (KroShare/, model/,
// protocol/) without their namespaces; platform/ keeps its own.
namespace kroshare {}
namespace model {}
namespace protocol {}

namespace server {
using namespace kroshare;
using namespace model;
using namespace protocol;
} // namespace server
