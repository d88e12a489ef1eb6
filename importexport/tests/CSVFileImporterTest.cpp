#include "importexport/tests/FileImporterFixture.h"
#include "importexport/uCSVFileImporter.h"

#include "model/rules/uMeasurementCodeConv.h"
#include "model/rules/uRawMeasurementData.h"

#include <gtest/gtest.h>

using namespace model;
using namespace importexport;

namespace {

class CSVFileImporter : public FileImporterFixture {
protected:
    CSVFileImporter()
    {
        AddInput(FSite, 1, 0, 0, mtStrVoltage);
        AddInput(FSite, 1, 1, 0, mtMBVoltage);
    }

    // The configuration's inputs: string voltage at scope 12, the monoblock
    // at scope 13, under the exporting system's keys.
    static void ImportInputs(TDeviceInputs &inputs)
    {
        const auto add = [&](int key, int monoblock, int deviceType, int scope, int measurementType) {
            TDeviceInput &input = *inputs.Add();
            input.SetDeviceInputID(key);
            input.SetMBStringNum(1);
            input.SetMBNum(monoblock);
            input.SetDeviceType(std::to_string(deviceType));
            input.SetScopeHierarchyId(scope);
            input.SetMeasurementTypeId(measurementType);
            input.EndUpdate();
        };
        add(501, 0, mtStrVoltage, 12, RawStringVoltageType);
        add(502, 1, mtMBVoltage, 13, 1);
    }

    std::string WriteCsv(const std::string &name)
    {
        const std::string file = FTemp.File(name);
        std::ofstream(file) << "log 1\n"
                               ",12|7,13|1\n"
                               "Time,String,Block\n"
                               "1700000000,54.5,13.5\n"
                               "1700000060,54.25,13.25\n"
                               "1700000120,54,13\n";
        return file;
    }

    void Import(const std::string &file, bool overwrite = false)
    {
        TDeviceInputs inputs;
        ImportInputs(inputs);
        TVeltoServerEngine engine(FServices);
        TCSVFileImporter importer(engine, LogName, FTemp.Path().string());
        importer.ImportFile(FSite, inputs, overwrite, file, "Site");
    }
};

} // namespace

// The name says what a file holds; every discharge name also holds
// "charge".
TEST(CSVFileKinds, TheNameSaysWhatAFileHolds)
{
    using K = TCSVFileImporter::TKind;
    const std::pair<const char *, K> cases[] = {
        {"Site - Discharge 2019.csv", K::Discharge}, {"/x/charge/NORTH DISCHARGE.csv", K::Discharge},
        {"Site - Charge 2019.csv", K::Charge},       {"yearly.CSV", K::Yearly},
        {"Site - YEARLY - charge.csv", K::Charge},   {"Site - 2019.csv", K::Unsupported},
        {"/discharge/Site.csv", K::Unsupported},
    };
    for (const auto &[name, kind] : cases)
        EXPECT_EQ(TCSVFileImporter::KindOfFile(name), kind) << name;
}

// A discharge file gives one header per input in mode "D" with one sample
// per row; the string voltage is the sum of its monoblocks' (here one).
TEST_F(CSVFileImporter, ADischargeFileStoresItsHeadersAndSamples)
{
    Import(WriteCsv("Site - Discharge 2019.csv"));
    auto headers = StoredRecords<TDeviceInputDataHeaders>();
    ASSERT_EQ(headers->Count(), 2);
    for (const TDeviceInputDataHeader *header : headers->Records())
        EXPECT_EQ(header->GetMode(), "D");
    EXPECT_EQ(SampleValues(), (std::vector<std::int64_t>{13000, 13000, 13250, 13250, 13500, 13500}));
    EXPECT_GT(SampleKeys().front(), std::int64_t{1} << 32);

    // The same file again finds its headers stored and adds nothing.
    Import(WriteCsv("Site - Discharge 2019.csv"));
    EXPECT_EQ(Count(&TDeviceInputDataHeader::StaticClass()), 2);
    EXPECT_EQ(SampleKeys().size(), 6U);
    // Overwritten: the same rows under new keys.
    const std::vector<int> before = HeaderKeys();
    Import(WriteCsv("Site - Discharge 2019.csv"), true);
    EXPECT_EQ(SampleValues(), (std::vector<std::int64_t>{13000, 13000, 13250, 13250, 13500, 13500}));
    for (const int key : HeaderKeys())
        EXPECT_EQ(std::ranges::count(before, key), 0) << key;
}

// A name without discharge, charge or yearly imports nothing and fails
// nothing.
TEST_F(CSVFileImporter, AnUnsupportedNameImportsNothing)
{
    EXPECT_EQ(ErrorOf([&] { Import(WriteCsv("Site - 2019.csv")); }), "no error");
    EXPECT_EQ(Count(&TDeviceInputDataHeader::StaticClass()), 0);
    EXPECT_TRUE(SampleKeys().empty());
}
