#pragma once

#include "model/inputs/uDeviceInputMonoblockVoltage.h"
#include "model/sites/uConnectionInfoSocket.h"
#include "server/controllers/r3302/uR3302Connection.h"
#include "server/controllers/r3302/uR3302Request.h"
#include "server/settings/uServerParameters.h"
#include "server/settings/uServerServices.h"
#include "testing/uLogCapture.h"
#include "testing/uR3302Simulator.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>

using namespace model;
using namespace server;

// A connection of controller 7 to an R3302 simulator over plain HTTP, and
// device inputs to match its readings against.
class R3302RequestFixture : public testing::Test {
protected:
    static constexpr int MonitorId = 7;
    static constexpr double NoValue = -1000000;

    R3302RequestFixture()
    {
        auto settings = TConnectionInfoSocket::Create();
        settings->SetHost(FSimulator.Address());
        settings->SetPort(FSimulator.Port(TR3302Listener::Http));
        settings->SetTimeOut(5000);
        settings->EndUpdate();
        TR3302LinkSettings link;
        link.VeltoVersion = "1.0.0.0";
        FConnection = std::make_unique<TR3302Connection>(FServices, MonitorId, *settings, link);
    }

    // An input of key `id` at scope `scopeHierarchyId` for R3302 type `type`,
    // of device type `deviceType` at `level` (1 system ... 4 module).
    TDeviceInput &AddInput(int id, int scopeHierarchyId, int type, const char *deviceType, int level,
                           int stringNumber, int monoblockNumber = 0)
    {
        TDeviceInput *input = FInputs.Add(&TDeviceInputMonoblockVoltage::StaticClass());
        input->SetDeviceInputID(id);
        input->SetR3300ID(MonitorId);
        input->SetScopeHierarchyId(scopeHierarchyId);
        input->SetMeasurementTypeId(type);
        input->SetDeviceType(deviceType);
        input->SetDeviceLevel(level);
        input->SetMBStringNum(stringNumber);
        input->SetMBNum(monoblockNumber);
        input->EndUpdate();
        return *input;
    }

    void Reply(const char *path, const std::string &json)
    {
        FSimulator.SetRawReply("GET", path, json);
    }

    // The settings the requests read, the tests' own.
    TServerParameters FSettings;
    const TServerServices FServices{FSettings};
    TR3302Simulator FSimulator;
    std::unique_ptr<TR3302Connection> FConnection;
    TDeviceInputs FInputs;
};
