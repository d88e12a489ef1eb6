#pragma once

#include "model/sites/uConnectionInfoSocket.h"
#include "server/controllers/r3302/uR3302Connection.h"
#include "server/controllers/r3302/uR3302Request.h"
#include "server/settings/uServerParameters.h"
#include "server/settings/uServerServices.h"

#include "server/controllers/tests/R3302Documents.h"
#include "testing/uR3302Simulator.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace model;
using namespace server;

// A simulated R3302 and a connection of controller Controller to it over
// plain HTTP, not pooled.
class R3302RequestTest : public ::testing::Test {
protected:
    static constexpr int Controller = 17;

    R3302RequestTest()
    {
        const std::unique_ptr<TConnectionInfoSocket> settings = TConnectionInfoSocket::Create();
        settings->SetHost(FSimulator.Address());
        settings->SetPort(FSimulator.Port(TR3302Listener::Http));
        settings->SetTimeOut(5000);
        settings->SetMonitorType(2);
        settings->EndUpdate();
        TR3302LinkSettings link;
        link.VeltoVersion = "1.0.0";
        FConnection = std::make_unique<TR3302Connection>(FServices, Controller, *settings, link);
    }

    // Runs the request; "no error" or the failure as ErrorOf gives it.
    static std::string Run(TR3302Request &request)
    {
        return ErrorOf([&] { request.Execute(); });
    }

    // The endpoint answers the document file's text.
    void Answer(const std::string &path, const std::string &text)
    {
        FSimulator.SetRawReply("GET", path, text);
    }

    TServerParameters FSettings;
    const TServerServices FServices{FSettings};
    TR3302Simulator FSimulator;
    std::unique_ptr<TR3302Connection> FConnection;
};
