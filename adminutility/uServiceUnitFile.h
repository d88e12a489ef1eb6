#pragma once

#include <string>

namespace adminutility {

// The systemd unit that Install writes for a service of the system: the
// monitoring server's unit as deploy/ ships it (its user, base folder,
// database dependency and hardening), without its comments, with the
// service's description and program. `program` is an absolute path.
std::string RenderServiceUnit(const std::string &description, const std::string &program);

// Why a service name cannot name a unit file: empty when it can. A name
// holding "/", a blank or a control character is refused.
std::string ServiceNameFault(const std::string &name);

// Why a description cannot stand in a unit file: empty when it can. One
// holding a control character is refused.
std::string ServiceDescriptionFault(const std::string &description);

// Why `program` cannot be a service's program: empty when it can. It must be
// an absolute path without control characters to a file that exists
// ("Missing file:" and the path when it does not).
std::string ProgramPathFault(const std::string &program);

} // namespace adminutility
