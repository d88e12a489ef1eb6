#pragma once

#include "model/inputs/uDeviceInput.h"
#include "model/measurements/uDeviceInputDataDetail.h"
#include "model/measurements/uDeviceInputDataHeader.h"
#include "model/measurements/uDeviceInputSummary.h"
#include "server/controllers/tests/R3300RealTimeFixture.h"
#include "server/controllers/tests/R3300RegistryFixture.h"
#include "server/controllers/uCvDeviceInputMemoryDownload.h"
#include "server/controllers/uCvR3300ConnectionMgr.h"
#include "server/controllers/uMemoryDownloadReaders.h"
#include "server/controllers/uModBTransports.h"
#include "server/uCommStatMgr.h"
#include "testing/uR3300Simulator.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// A simulated R3300 stored as a controller of a scratch database, the
// process-wide pool made over it, and the memory download readers
// registered.
class MemoryDownload : public R3300Registry {
protected:
    static constexpr int Slave = 247;

    MemoryDownload()
    {
        RegisterModBTransports();
        RegisterMemoryDownloadReaders();
        TCommStatMgr::FreeSingleton();
        FSimulator.SetVersionInfo(Slave, "3.0.0", "5.4.2");
        const int link = Stored<TConnectionInfoSocket>([&](TConnectionInfoSocket &info) {
            info.SetHost("127.0.0.1");
            info.SetPort(FSimulator.Port());
            info.SetEnabled(true);
            info.SetMonitorType(1);
            info.SetTimeOut(1000);
        });
        FR3300 = AddR3300("Readers", link, Slave);
        TCvR3300ConnectionMgr::SetSingletonClass([] {
            using namespace std::chrono_literals;
            TCvR3300ConnectionMgrSettings settings;
            settings.Link.Retries = 1;
            settings.ConnectStartDelay = 0ms;
            settings.ConnectPassInterval = 10ms;
            settings.StatisticsInterval = 1h;
            return std::make_unique<TCvR3300ConnectionMgr>(settings);
        });
    }
    ~MemoryDownload() override
    {
        FLease.reset();
        TCvR3300ConnectionMgr::CloseSingleton();
        TCvR3300ConnectionMgr::SetSingletonClass(nullptr);
        // The pool counts its refusals there; its timer uses the database.
        TCommStatMgr::FreeSingleton();
        UnRegisterMemoryDownloadReaders();
        UnRegisterModBTransports();
    }

    // The controller's pooled connection, borrowed for the test and open.
    TCvModBConnection &Connection()
    {
        if (!FLease) {
            FLease.emplace(TCvR3300ConnectionMgr::Singleton(), FR3300);
            EXPECT_TRUE((*FLease)->WaitForActive(5000));
        }
        return **FLease;
    }

    // An input of the class on the test's controller.
    template <typename TInput>
    std::unique_ptr<TInput> Input(const std::string &connectionString, int key = 77)
    {
        auto input = TInput::Create();
        input->SetDeviceInputID(key);
        input->SetR3300ID(FR3300);
        input->SetConnectionString(connectionString);
        input->EndUpdate();
        return input;
    }

    // The reader registered for the input's class, on the borrowed
    // connection, reading the input.
    std::unique_ptr<TCvDeviceInputMemoryDownload> Reader(TDeviceInput &input)
    {
        const TCvMemoryDownloadClass *readerClass = TCvDeviceInputMemoryDownload::GetClass(input.ItemClass());
        EXPECT_NE(readerClass, nullptr) << input.ClassName();
        std::unique_ptr<TCvDeviceInputMemoryDownload> reader = readerClass->Create(Connection(), Slave);
        reader->SetDeviceInput(input);
        return reader;
    }

    // The frames the simulator received that start with the text, in short
    // (DescribeFrame).
    std::vector<std::string> Frames(const std::string &start = "")
    {
        std::vector<std::string> frames;
        for (const TR3300Request &request : FSimulator.Requests())
            if (const std::string frame = DescribeFrame(request); frame.starts_with(start))
                frames.push_back(frame);
        return frames;
    }

    // The samples padded to `count` with missing ones, as a memory of that
    // many samples per read holds them.
    static std::vector<std::optional<double>> Padded(std::vector<std::optional<double>> samples, std::size_t count)
    {
        samples.resize(count);
        return samples;
    }

    TR3300Simulator FSimulator;
    int FR3300 = 0;
    std::optional<TCvR3300ConnectionLease> FLease;
};
