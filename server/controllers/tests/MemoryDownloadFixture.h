#pragma once

#include "model/inputs/uDeviceInput.h"
#include "model/measurements/uDeviceInputDataDetail.h"
#include "model/measurements/uDeviceInputDataHeader.h"
#include "model/measurements/uDeviceInputSummary.h"
#include "server/controllers/tests/R3300ProceduresFixture.h"
#include "server/controllers/r3300/uCvDeviceInputMemoryDownload.h"
#include "server/controllers/r3300/uMemoryDownloadReaders.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace model;
using namespace server;

// The procedures' controller and pool, with the memory download readers
// registered, and a reader's connection borrowed for the test.
class MemoryDownload : public R3300ProceduresTest {
protected:
    static constexpr int Slave = 247;

    MemoryDownload()
    {
        RegisterMemoryDownloadReaders();
        Identify(LaterHardware, CurrentSoftware);
    }
    ~MemoryDownload() override
    {
        FLease.reset();
        UnRegisterMemoryDownloadReaders();
    }

    // The controller's pooled connection, borrowed until the test ends.
    TCvModBConnection &Connection()
    {
        if (!FLease)
            FLease.emplace(Pool(), FR3300);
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
        std::unique_ptr<TCvDeviceInputMemoryDownload> reader = readerClass->Create(Services(), Connection(), Slave);
        reader->SetDeviceInput(input);
        return reader;
    }

    // The frames received that start with the text (DescribeFrame).
    TFrames FramesStarting(const std::string &start)
    {
        TFrames frames;
        for (const std::string &frame : Frames())
            if (frame.starts_with(start))
                frames.push_back(frame);
        return frames;
    }

    // The samples padded with missing ones to `count`, the samples a read of
    // the memory takes.
    static std::vector<std::optional<double>> Padded(std::vector<std::optional<double>> samples, std::size_t count)
    {
        samples.resize(count);
        return samples;
    }

    std::optional<TCvR3300ConnectionLease> FLease;
};
