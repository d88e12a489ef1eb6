#pragma once

#include "model/sites/uConnectionInfo.h"
#include "model/sites/uConnectionInfoSocket.h"
#include "model/sites/uCvR3300.h"
#include "model/sites/uR3300AndConnection.h"
#include "model/sites/uSiteInfo.h"

#include <memory>
#include <string>

using namespace model;

// Unsaved, enabled socket settings of the model as the add-system wizard
// sends them, one retry and a connect time-out of a second.
inline std::unique_ptr<TConnectionInfoSocket> NewSocketSettings(const std::string &host, int port, int model,
                                                                int timeOutMs)
{
    auto settings = TConnectionInfoSocket::Create();
    settings->SetHost(host);
    settings->SetPort(port);
    settings->SetEnabled(true);
    settings->SetMonitorType(model);
    settings->SetRetries(1);
    settings->SetConnectTimeOut(1000);
    settings->SetTimeOut(timeOutMs);
    settings->EndUpdate();
    return settings;
}

// A new site as the add-system wizard sends it: a controller of the site's
// name and the settings' model, the settings, and a site record.
inline std::unique_ptr<TR3300AndConnection> NewBundle(const std::string &siteName,
                                                      std::unique_ptr<TConnectionInfo> settings,
                                                      bool readingStatusEnabled = false)
{
    auto r3300 = TCvR3300::Create();
    r3300->SetSiteName(siteName);
    r3300->SetMonitorType(settings->GetMonitorType());
    r3300->SetReadingStatusEnabled(readingStatusEnabled);
    r3300->EndUpdate();
    auto site = TSiteInfo::Create();
    site->SetDescription("site of " + siteName);
    site->EndUpdate();
    auto bundle = TR3300AndConnection::Create();
    bundle->SetR3300(std::move(r3300));
    bundle->SetConnectionInfo(std::move(settings));
    bundle->SetSiteInfo(std::move(site));
    bundle->EndUpdate();
    return bundle;
}
