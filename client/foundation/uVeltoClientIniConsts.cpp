#include "client/foundation/uVeltoClientIniConsts.h"

#include "KroShare/uIniFile.h"
#include "KroShare/uKroStrings.h"
#include "KroShare/uKroSystem.h"
#include "platform/uVeltoDomain.h"

#include <chrono>
#include <mutex>
#include <utility>

namespace {

constexpr const char *ServerSection = "SERVER";
constexpr const char *GeneralSection = "GENERAL_SETTINGS";
constexpr const char *DebugSection = "DEBUG";

struct THolder {
    std::mutex Lock;  // guards Settings
    TVeltoClientIniConsts Settings;
};

THolder &Holder()
{
    static THolder holder;
    return holder;
}

} // namespace

TVeltoClientIniConsts ReadVeltoClientIniConsts(const TIniFile &ini, bool debugSwitch)
{
    const TVeltoClientIniConsts defaults;
    TVeltoClientIniConsts settings;
    settings.ServerHost = ini.ReadString(ServerSection, "SERVER_HOST", defaults.ServerHost);
    settings.ServerPort = ini.ReadInteger(ServerSection, "SERVER_PORT", defaults.ServerPort);
    settings.ServerEncrypted = ini.ReadBool(ServerSection, "SERVER_ENCRYPTED", defaults.ServerEncrypted);
    settings.RpcTimeout = ini.ReadInteger(GeneralSection, "RPC_TIMEOUT", defaults.RpcTimeout);
    settings.RpcConnectTimeout = ini.ReadInteger(GeneralSection, "RPC_CONNECT_TIMEOUT", defaults.RpcConnectTimeout);
    settings.TemperatureUnit = LowerCase(ini.ReadString(GeneralSection, "TEMPERATURE_UNIT", "C"));
    settings.DebugEnabled = ini.ReadBool(DebugSection, "ENABLED", defaults.DebugEnabled) || debugSwitch;
    return settings;
}

bool DebugSwitchGiven()
{
    return CommandLineParameterSet("-debug");
}

TVeltoClientIniConsts VeltoClientIniConsts()
{
    THolder &holder = Holder();
    const std::lock_guard guard(holder.Lock);
    return holder.Settings;
}

void SetVeltoClientIniConsts(TVeltoClientIniConsts settings)
{
    THolder &holder = Holder();
    const std::lock_guard guard(holder.Lock);
    holder.Settings = std::move(settings);
}

TCvRemoteProcOptions ClientLoginOptions(const TVeltoClientIniConsts &settings, const std::string &user,
                                        const std::string &password)
{
    TCvRemoteProcOptions options;
    options.UserName = user;
    options.Password = password;
    options.DomainName = platform::TVeltoDomain::GetDomain();
    if (!options.DomainName.empty())
        platform::TVeltoDomain::ListGroups(options.DomainName, platform::TVeltoDomain::GetDomainUsername(),
                                           options.DomainGroups);
    options.Host = settings.ServerHost;
    options.Port = settings.ServerPort;
    options.Secure = settings.ServerEncrypted;
    options.ReadTimeout = std::chrono::milliseconds(settings.RpcTimeout);
    options.ConnectTimeout = std::chrono::milliseconds(settings.RpcConnectTimeout);
    options.Notification = false;
    return options;
}
