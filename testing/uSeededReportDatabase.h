#pragma once

#include "testing/uReportDatabase.h"

#include <gtest/gtest.h>

#include <memory>

// A report database made and seeded by `Seeded` before the first test of a
// test program and dropped after its last, while the database client is
// still whole, so that its keys are the same in every run. Register it once
// with ::testing::AddGlobalTestEnvironment; the tests then read Database()
// and Seed() from the test thread.
template <typename TSeed, TSeed (*Seeded)(TReportDatabase &)>
class TSeededReportDatabase : public ::testing::Environment {
public:
    void SetUp() override
    {
        FDatabase = std::make_unique<TReportDatabase>();
        FSeed = Seeded(*FDatabase);
    }
    void TearDown() override { FDatabase.reset(); }

    static TReportDatabase &Database() { return *FDatabase; }
    static const TSeed &Seed() { return FSeed; }

private:
    static inline std::unique_ptr<TReportDatabase> FDatabase;
    static inline TSeed FSeed;
};
