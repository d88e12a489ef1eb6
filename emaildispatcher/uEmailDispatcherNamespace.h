#pragma once

// The e-mail dispatcher lives in namespace emaildispatcher. It names what it
// takes from the folders below it without their namespaces.
namespace kroshare {}
namespace model {}
namespace protocol {}
namespace server {}
namespace services {}

namespace emaildispatcher {
using namespace kroshare;
using namespace model;
using namespace protocol;
using namespace server;
using namespace services;
} // namespace emaildispatcher
