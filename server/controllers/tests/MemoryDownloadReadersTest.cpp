/*
 * Runs the memory download readers against a simulated controller and checks what they ask for,
 * what they return and what they do on failure. A test loads the simulator with memories and
 * configuration registers, makes an input, and gets the reader registered for that input's class.
 * The reader then fills header and detail lists, summary lists, or the limits of a header or an
 * input. Missing samples are empty optionals in the simulated memory and should leave no record.
 * Where the frames are compared case by case, the request log is cleared after the reader is made
 * and before the call under test, so it holds just that call's traffic.
 */
#include "server/controllers/tests/MemoryDownloadFixture.h"

#include "KroShare/uIntegerItem.h"
#include "model/inputs/uDeviceInputAmbientTemperature.h"
#include "model/inputs/uDeviceInputCurrent.h"
#include "model/inputs/uDeviceInputImpedance.h"
#include "model/inputs/uDeviceInputMBPostTemp.h"
#include "model/inputs/uDeviceInputMonoblockVoltage.h"
#include "model/inputs/uDeviceInputMonoblockVoltageVariation.h"
#include "model/inputs/uDeviceInputStringVoltage.h"
#include "model/measurements/uDischargeSummaryHeader.h"
#include "server/controllers/r3300/uCvDeviceInputDownloadCurrent.h"
#include "server/controllers/r3300/uCvDeviceInputDownloadImpedance.h"
#include "server/controllers/r3300/uCvDeviceInputDownloadMBVoltage.h"
#include "testing/uLogCapture.h"

#include <gtest/gtest.h>

#include <bit>
#include <functional>

using namespace kroshare;
using namespace model;
using namespace server;

namespace {

using TBank = TR3300Simulator::TBank;
using TSamples = std::vector<std::optional<double>>;

// Start and StartText name the same moment and must change together: the simulator is given the
// text, while expected times are computed from the TDateTime.
const TDateTime Start = EncodeDateTime(2024, 3, 1, 10, 0, 0, 0);
constexpr const char *StartText = "2024-03-01 10:00:00";
// A TDateTime counts in days, so a second is 1/86400 of one. Multiplying by Second turns seconds
// into days, and dividing a difference by it turns days back into seconds.
constexpr double Second = 1.0 / 86400;
// Half a millisecond, in days.
constexpr double Near = 0.0005 / 86400;

// Charge limits of the monoblock-voltage inputs.
constexpr float ChargeHigh = 14.4F, ChargeLow = 10.5F, DischargeHigh = 13.8F, DischargeLow = 10.0F;

// Builds the info through FromRegs, the way it is decoded from registers, so these cases also
// depend on the register layout. Info(0, 10, 1, 10) means position 0, ten samples at interval 1,
// then interval 10.
TRttiMemoryInfo Info(std::uint16_t position, std::uint16_t interval, std::uint16_t cap1stInterval,
                     std::uint16_t cap1stSize)
{
    // The vector starts zeroed, so the nine registers not set below reach FromRegs as 0.
    std::vector<std::uint16_t> regs(13);
    regs[4] = position;
    regs[6] = interval;
    regs[9] = cap1stInterval;
    regs[11] = cap1stSize;
    TRttiMemoryInfo info;
    info.FromRegs(regs);
    return info;
}

// The registers of a single as the controller keeps it: high half first.
std::vector<std::uint16_t> FloatRegs(float value)
{
    // bit_cast keeps the bit pattern rather than converting the number: 50.0F has the bits
    // 0x42480000 and gives the registers 0x4248 and 0x0000.
    const auto bits = std::bit_cast<std::uint32_t>(value);
    return {static_cast<std::uint16_t>(bits >> 16), static_cast<std::uint16_t>(bits & 0xFFFF)};
}

// An expected or found sample reduced to what the tests compare. Time is held as seconds from
// Start, so a case can write 6 instead of a date.
struct TDetail {
    float Value;
    double Seconds; // after Start
};

// Adds the simulated configuration and the detail comparison that several tests share. Its
// configure methods only fill the simulator, so they have to run before the reader call that
// depends on them.
class MemoryDownloadReaders : public MemoryDownload {
protected:
    // The four charge and discharge limits all differ, so a header that took the wrong pair or
    // swapped high and low fails its comparison.
    std::unique_ptr<TDeviceInputMonoblockVoltage> MBVoltage(int string = 1, int mb = 3)
    {
        // The input comes back from Input with its update already ended, so the limits are set
        // under a new TItemUpdate. That object lasts until the function returns, and the input it
        // refers to is on the heap, so handing over the unique_ptr does not disturb it.
        auto input = Input<TDeviceInputMonoblockVoltage>(EncodeMBConnString(string, mb));
        TItemUpdate change(*input);
        input->SetChgLimitHigh(ChargeHigh);
        input->SetChgLimitLow(ChargeLow);
        input->SetDchgLimitHigh(DischargeHigh);
        input->SetDchgLimitLow(DischargeLow);
        return input;
    }

    // The string's configuration: a current transducer and a temperature
    // sensor at channel 1 of the controller, voltage limits 52 V to 56 V,
    // float minimum 54 V, monoblock variation 0.5 V, least idle voltage 11.8 V.
    void ConfigureString(int string)
    {
        // The registers are answered for the selected string number. With this setup 1300, 1400
        // and 1350 stand for 52 V, 56 V and 54 V, or 0.04 V a count, while 500 and 11800 are
        // thousandths of a volt: 0.5 V and 11.8 V.
        FSimulator.SetSelectedRegisters(Slave, 0x1100, string, TBank::Holding, 0x1101,
                                        {1, 1, 1, 1, 24, 0, 1300, 1400, 500, 1350, 0, 0, 11800, 0, 25, 0});
        // Each single fills two registers, at the offset and the one after it. The limits test
        // expects them back as: offset 0, lower float limit and discharge threshold (-5); offset
        // 10, header high limit (50); offset 12, header low limit (-100); offset 14, upper float
        // limit (2).
        std::vector<std::uint16_t> current(18);
        for (const auto &[at, value] : {std::pair{0, -5.0F}, {10, 50.0F}, {12, -100.0F}, {14, 2.0F}}) {
            const std::vector<std::uint16_t> regs = FloatRegs(value);
            current[static_cast<std::size_t>(at)] = regs[0];
            current[static_cast<std::size_t>(at) + 1] = regs[1];
        }
        // These two blocks lie at fixed addresses whatever the string, so configuring a second
        // string in the same test would replace the transducer and sensor of the first.
        FSimulator.SetHoldingRegisters(Slave, 0x0800, current);
        // The sensor block names the string it belongs to, followed by its high and low
        // temperature limits, 40 and 5, which the ambient temperature reader is expected to
        // return.
        FSimulator.SetHoldingRegisters(Slave, 0x0880, {static_cast<std::uint16_t>(string), 40, 5, 1, 0, 0});
    }

    // The extended configuration the controller answers for any monoblock:
    // ohmic baseline 1000, ohmic limit id `zLimit`, post temperatures 45 °C
    // and 5 °C.
    void ConfigureMonoblocks(std::uint8_t zLimit)
    {
        // The baseline is stored low byte first: 0xE8 and 0x03 make 0x03E8, which is 1000. The
        // temperatures are stored with 20 added, so 65 and 25 stand for 45 °C and 5 °C.
        std::vector<std::uint8_t> reply(31, 0);
        reply[1] = 0x02;
        reply[15] = 0xE8;
        reply[16] = 0x03;
        reply[17] = zLimit;
        reply[21] = 65;
        reply[22] = 25;
        FSimulator.CustomReply(Slave, reply);
    }

    // Reduces the details to value and seconds, in list order, and checks on the way that each one
    // belongs to the given header. A wrong header ID is reported without stopping the conversion.
    static std::vector<TDetail> Details(const TDeviceInputDataDetails &details, int headerId)
    {
        std::vector<TDetail> found;
        for (const TDeviceInputDataDetail *detail : details.Records()) {
            EXPECT_EQ(detail->GetDeviceInputDataHeaderID(), headerId);
            // The difference of two TDateTime values is in days, and dividing it by Second gives
            // seconds: a sample six seconds after Start becomes 6.
            found.push_back({detail->GetValue(), (detail->GetRecordedTime() - Start) / Second});
        }
        return found;
    }

    // Compares count, order, values and times. A differing count ends this helper before the loop
    // indexes either list, but the calling test goes on, because ASSERT leaves just the function
    // it stands in.
    static void ExpectDetails(const TDeviceInputDataDetails &details, int headerId,
                              const std::vector<TDetail> &expected)
    {
        const std::vector<TDetail> found = Details(details, headerId);
        ASSERT_EQ(found.size(), expected.size());
        for (std::size_t i = 0; i < found.size(); ++i) {
            // Values and times are compared within a tolerance because values are singles and
            // times have been through fractions of a day, where a second has no exact binary form.
            EXPECT_NEAR(found[i].Value, expected[i].Value, 1e-4) << "detail " << i;
            EXPECT_NEAR(found[i].Seconds, expected[i].Seconds, 1e-3) << "detail " << i;
        }
    }
};

} // namespace

// The registry is looked up by the exact class of the input: the base class TDeviceInput finds no
// reader even though its descendants have one. Each reader must also refuse an input of another
// class by throwing from SetDeviceInput.
TEST_F(MemoryDownloadReaders, EachR3300InputClassHasAReaderOfItsOwnThatReadsOnlyThatClass)
{
    const struct {
        TItemClass Input;
        const char *Reader;
    } cases[] = {
        {&TDeviceInputStringVoltage::StaticClass(), "TCvDeviceInputDownloadStringVoltage"},
        {&TDeviceInputCurrent::StaticClass(), "TCvDeviceInputDownloadCurrent"},
        {&TDeviceInputAmbientTemperature::StaticClass(), "TCvDeviceInputDownloadAmbientTemp"},
        {&TDeviceInputMonoblockVoltage::StaticClass(), "TCvDeviceInputDownloadMBVoltage"},
        {&TDeviceInputImpedance::StaticClass(), "TCvDeviceInputDownloadImpedance"},
        {&TDeviceInputMBPostTemp::StaticClass(), "TCvDeviceInputDownloadMBPostTemp"},
        {&TDeviceInputMonoblockVoltageVariation::StaticClass(), nullptr},
        {&TDeviceInput::StaticClass(), nullptr},
    };
    // A monoblock voltage variation has no reader of its own, which makes it a wrong input for
    // every reader in the table.
    const auto other = Input<TDeviceInputMonoblockVoltageVariation>(EncodeMBConnString(1, 1));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Input->ClassName());
        const TCvMemoryDownloadClass *readerClass = TCvDeviceInputMemoryDownload::GetClass(c.Input);
        if (c.Reader == nullptr) {
            EXPECT_EQ(readerClass, nullptr);
            // Without a reader class there is nothing to create, so the remaining checks are left
            // out for these cases.
            continue;
        }
        // This has to stop the test, since the lines below dereference the class.
        ASSERT_NE(readerClass, nullptr);
        EXPECT_STREQ(readerClass->ClassName, c.Reader);
        const auto reader = readerClass->Create(Services(), Connection(), Slave);
        EXPECT_EQ(&reader->ReaderClass(), readerClass);
        EXPECT_EQ(ErrorOf([&] { reader->SetDeviceInput(*other); }),
                  std::string("EDeviceInputMemoryDownload: ") + c.Reader +
                      " cannot read a TDeviceInputMonoblockVoltageVariation");
    }

    // A second registration is the same one: one removal removes it.
    TCvDeviceInputMemoryDownload::Register(TCvDeviceInputDownloadCurrent::Class());
    // The class was registered by the fixture and once more above, so a registry that counted
    // registrations would still find it after this removal. The impedance check then shows that
    // the other readers stay. The fixture's destructor later unregisters the readers with this one
    // already gone.
    TCvDeviceInputMemoryDownload::UnRegister(TCvDeviceInputDownloadCurrent::Class());
    EXPECT_EQ(TCvDeviceInputMemoryDownload::GetClass(&TDeviceInputCurrent::StaticClass()), nullptr);
    EXPECT_NE(TCvDeviceInputMemoryDownload::GetClass(&TDeviceInputImpedance::StaticClass()), nullptr);
}

// Samples are numbered from 1. Triggered memories: up to the first size, (n - 1) × first interval;
// beyond it, size × first interval + (n - size - 1) × interval. MT_CDF sample 4 with Info(0, 2, 3,
// 1) gives 1 × 3 + 2 × 2 = 7. Periodic memories: (n - position - 1) × interval, in days for the
// long-term and ohmic kinds and in seconds for MT_MediumTerm, so sample 1 at position 10 and
// interval 30 gives -300. Sample 0 yields the start itself.
TEST(MemorySampleTimes, TriggeredMemoriesCountForwardAtTwoRatesAndPeriodicOnesBackFromTheirPosition)
{
    const struct {
        TMemoryTypes Type;
        TRttiMemoryInfo Info;
        int Sample;
        double Seconds; // after the start
    } cases[] = {
        // The first wCap1stSize samples at the first interval, then wInterval.
        {MT_Capacity, Info(0, 10, 1, 10), 1, 0},
        {MT_Capacity, Info(0, 10, 1, 10), 10, 9},
        {MT_Capacity, Info(0, 10, 1, 10), 11, 10},
        {MT_Capacity, Info(0, 10, 1, 10), 12, 20},
        {MT_Capacity, Info(0, 10, 1, 10), 0, 0},
        {MT_Recharge, Info(0, 5, 0, 0), 3, 10},
        {MT_CDF, Info(0, 2, 3, 1), 4, 7},
        // Sample wPosition + 1 lies at the start, earlier ones an interval apart.
        {MT_LongTermAvg, Info(50, 1, 0, 0), 51, 0},
        {MT_LongTermAvg, Info(50, 1, 0, 0), 50, -86400},
        {MT_LongTermMin, Info(50, 1, 0, 0), 1, -50 * 86400.0},
        {MT_LongtermImp, Info(3, 7, 0, 0), 1, -21 * 86400.0},
        {MT_MediumTerm, Info(10, 30, 0, 0), 11, 0},
        {MT_MediumTerm, Info(10, 30, 0, 0), 1, -300},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.Type) + " sample " + std::to_string(c.Sample));
        // The result is a date, so the offset from Start is compared in days, and Near allows half
        // a millisecond of rounding.
        EXPECT_NEAR(MemorySampleDateTime(c.Info, c.Type, c.Sample, Start) - Start, c.Seconds * Second, Near);
    }
}

// The state decides whether samples are read, but the header is added before the state is judged,
// so a refused download still leaves one complete header and no details. An armed memory that
// holds samples counts as full. State 32 has no name and shows up in the message as its number.
TEST_F(MemoryDownloadReaders, AChargeMemoryIsDownloadedOnlyWhenFullAndItsHeaderIsAddedFirst)
{
    const std::string notReady = "EDeviceInputMemoryStateError: Memory is not ready for downloading (state=";
    const struct {
        int State;
        bool Samples;
        std::string Error;
    } cases[] = {
        {MS_Triggered_Logging, true, "EDeviceInputMemoryDownloadTriggerLogging: Monoblock logging."},
        {MS_Triggering, true, "EDeviceInputMemoryDownloadTriggerLogging: Monoblock logging."},
        {MS_Armed, false, notReady + "Armed)"},
        {MS_Triggered_Full_paused, true, notReady + "Full - Paused)"},
        {MS_ConfigError, true, notReady + "Config Error)"},
        {32, true, notReady + "32)"},
        // Armed without a trigger id but holding samples reads as full.
        {MS_Armed, true, "no error"},
        {MS_Armed_Paused, true, "no error"},
        {MS_Triggered_Full, true, "no error"},
    };
    const auto input = MBVoltage();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.State);
        // Replaces the charge memory for each case. With Samples false the channel holds nothing
        // at all, which is what separates the refused MS_Armed case from the accepted one.
        // Otherwise it holds one valid sample and 49 missing ones, hence a single detail on
        // success.
        FSimulator.SetChargeMemory(
            Slave, 1,
            {.Start = StartText, .State = c.State,
             .Inputs = {{.Kind = MT_Voltage, .Channel = 3, .Samples = c.Samples ? Padded({12.5}, 50) : TSamples{}}}});
        const auto reader = Reader(*input);
        // The reader asks this callback for the key of the new header and passes the record class
        // it needs it for. The value returned must turn up as the header's ID.
        reader->SetOnGetKeyEvent([](TItemClass recordClass) {
            EXPECT_EQ(recordClass, &TDeviceInputDataHeader::StaticClass());
            return 501;
        });
        TDeviceInputDataHeaders headers;
        TDeviceInputDataDetails details;
        // One day later than the memory's own start, so the start date check below can tell that
        // the header takes the time the caller gave and not the one stored in the memory.
        const TDateTime given = Start + 1;
        EXPECT_EQ(ErrorOf([&] { reader->GetChargeData(headers, details, {.TrigID = 0, .Pos = -1, .Start = given}); }),
                  c.Error);
        // Checked for the failing cases too, since the header has to be there whatever the
        // outcome.
        ASSERT_EQ(headers.Count(), 1);
        const TDeviceInputDataHeader &header = *headers.GetItem(0);
        // The header's update must have ended even when the download threw after adding it.
        EXPECT_FALSE(header.Updating());
        EXPECT_EQ(header.GetMode(), "C");
        EXPECT_EQ(header.GetDeviceInputID(), 77);
        EXPECT_EQ(header.GetDeviceInputDataHeaderID(), 501);
        EXPECT_EQ(header.GetStartDate(), given);
        EXPECT_EQ(header.GetHighLimit(), ChargeHigh);
        EXPECT_EQ(details.Count(), c.Error == "no error" ? 1 : 0);
    }
}

// Pos is a zero-based sample index to leave out, and -1 leaves out none. Sample times still count
// the omitted and missing samples. In the charge case, interval 2 and Pos 2, indexes 0, 3 and 4
// remain at 0, 6 and 8 seconds.
TEST_F(MemoryDownloadReaders, ChargeAndDischargeSamplesAreTheValidOnesButTheGivenPositionTimedFromTheGivenStart)
{
    const auto input = MBVoltage(2, 5);
    const TSamples samples = {12.0, std::nullopt, 12.1, 12.2, 12.3};
    FSimulator.SetChargeMemory(
        Slave, 2, {.Start = StartText, .Interval = 2, .Inputs = {{.Kind = MT_Voltage, .Channel = 5, .Samples = Padded(samples, 50)}}});
    // The first three samples are 1 second apart and the later ones 10, so the indexes 0, 2, 3 and
    // 4 fall at 0, 2, 3 and 13 seconds.
    FSimulator.SetCapacityMemories(Slave, 2,
                                   {{.TriggerId = 4, .Start = StartText, .Interval = 10, .Cap1stInterval = 1,
                                     .Cap1stSize = 3, .Inputs = {{.Kind = MT_Voltage, .Channel = 5, .Samples = Padded(samples, 80)}}}});
    // In the expected load request the second word after the address is the monoblock's channel,
    // 5, and the last is the trigger ID, 4 for the discharges. Without limits the header keeps
    // zeros, while with them the test limit is 65535.
    const struct {
        const char *Name;
        std::function<void(TCvDeviceInputMemoryDownload &, TDeviceInputDataHeaders &, TDeviceInputDataDetails &)> Read;
        const char *Request;
        const char *SampleRead;
        const char *Mode;
        float High, Low, Test;
        std::vector<TDetail> Details;
    } cases[] = {
        {"charge",
         [](auto &reader, auto &headers, auto &details) {
             reader.GetChargeData(headers, details, {.TrigID = 0, .Pos = 2, .Start = Start});
         },
         "247 16 1310 0100 0005 0000", "247 4 1600 n50", "C", ChargeHigh, ChargeLow, 65535,
         {{12.0F, 0}, {12.2F, 6}, {12.3F, 8}}},
        {"discharge with limits",
         [](auto &reader, auto &headers, auto &details) {
             reader.GetDischargeData(headers, details, {.TrigID = 4, .Pos = 0, .Start = Start}, true);
         },
         "247 16 1310 0200 0005 0004", "247 4 1600 n80", "D", DischargeHigh, DischargeLow, 65535,
         {{12.1F, 2}, {12.2F, 3}, {12.3F, 13}}},
        {"discharge without limits",
         [](auto &reader, auto &headers, auto &details) {
             reader.GetDischargeData(headers, details, {.TrigID = 4, .Pos = -1, .Start = Start}, false);
         },
         "247 16 1310 0200 0005 0004", "247 4 1600 n80", "D", 0, 0, 0,
         {{12.0F, 0}, {12.1F, 2}, {12.2F, 3}, {12.3F, 13}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const auto reader = Reader(*input);
        reader->SetOnGetKeyEvent([](TItemClass) { return 600; });
        TDeviceInputDataHeaders headers;
        TDeviceInputDataDetails details;
        // Making the reader may already cause traffic, so the log is emptied here, directly before
        // the read.
        FSimulator.ClearRequests();
        c.Read(*reader, headers, details);
        EXPECT_EQ(FramesStarting("247 16 1310"), std::vector<std::string>{c.Request});
        // The short prefix matches every sample read at an address beginning with 16, so a second,
        // unexpected read would make the comparison fail as well.
        EXPECT_EQ(FramesStarting("247 4 16"), std::vector<std::string>{c.SampleRead});
        ASSERT_EQ(headers.Count(), 1);
        const TDeviceInputDataHeader &header = *headers.GetItem(0);
        EXPECT_EQ(header.GetMode(), c.Mode);
        EXPECT_EQ(header.GetHighLimit(), c.High);
        EXPECT_EQ(header.GetLowLimit(), c.Low);
        EXPECT_EQ(header.GetTestLimit(), c.Test);
        EXPECT_EQ(header.GetStartDate(), Start);
        ExpectDetails(details, 600, c.Details);
    }
}

// A current sample is a single spread over two registers, and one frame carries at most 100
// registers. 50 samples take one frame of 100, 80 samples take 100 + 60, and 100 samples take 100
// + 100. Addresses are hexadecimal: the second frame starts at 1600 + 64, which is 100 registers
// on.
TEST_F(MemoryDownloadReaders, CurrentSamplesAreTwoRegistersEachAndEveryReadFitsTheSampleWindow)
{
    // The charge case checks limits on its header, 50 and -100, and those come from the transducer
    // registers filled here.
    ConfigureString(1);
    const auto current = Input<TDeviceInputCurrent>(EncodeConnString(1));
    const TSamples samples = {10.5, -20.25, std::nullopt, 3.0};
    FSimulator.SetChargeMemory(Slave, 1, {.Start = StartText, .Inputs = {{.Kind = MT_StringCurrent, .Channel = 1, .Samples = Padded(samples, 50)}}});
    FSimulator.SetCapacityMemories(Slave, 1, {{.TriggerId = 1, .Start = StartText, .Inputs = {{.Kind = MT_StringCurrent, .Channel = 1, .Samples = Padded(samples, 80)}}}});
    FSimulator.SetLongTermMemories(Slave, {.Start = StartText},
                                   {{.Kind = MT_StringCurrent, .Channel = 1, .Avg = Padded(samples, 100)}});
    const std::vector<float> expected = {10.5F, -20.25F, 3.0F};
    const struct {
        const char *Name;
        std::function<std::vector<float>(TCvDeviceInputMemoryDownload &)> Read;
        std::vector<std::string> SampleReads; // at most 100 registers a frame
    } cases[] = {
        {"charge",
         [](auto &reader) {
             TDeviceInputDataHeaders headers;
             TDeviceInputDataDetails details;
             // TrigID and Pos keep their defaults, with which no sample is left out: all three
             // valid ones are expected.
             reader.GetChargeData(headers, details, {.Start = Start});
             EXPECT_EQ(headers.GetItem(0)->GetHighLimit(), 50.0F);
             EXPECT_EQ(headers.GetItem(0)->GetLowLimit(), -100.0F);
             std::vector<float> values;
             for (const TDeviceInputDataDetail *detail : details.Records())
                 values.push_back(detail->GetValue());
             return values;
         },
         {"247 4 1600 n100"}},
        {"discharge",
         [](auto &reader) {
             TDeviceInputDataHeaders headers;
             TDeviceInputDataDetails details;
             // With false the reader adds no limits to the header, so just the samples matter in
             // this case.
             reader.GetDischargeData(headers, details, {.Start = Start}, false);
             std::vector<float> values;
             for (const TDeviceInputDataDetail *detail : details.Records())
                 values.push_back(detail->GetValue());
             return values;
         },
         {"247 4 1600 n100", "247 4 1664 n60"}},
        {"long-term average",
         [](auto &reader) {
             TDeviceInputSummarys summaries;
             // The flags stand for minimum, average and maximum in that order. Asking for the
             // average alone keeps the expected traffic to one memory, read in two frames.
             reader.GetSummaryData(summaries, false, true, false);
             std::vector<float> values;
             for (const TDeviceInputSummary *summary : summaries.Records())
                 values.push_back(summary->GetAverage());
             return values;
         },
         {"247 4 1600 n100", "247 4 1664 n100"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const auto reader = Reader(*current);
        FSimulator.ClearRequests();
        // The read has to come before the frame comparison below, which looks at the traffic it
        // caused.
        EXPECT_EQ(c.Read(*reader), expected);
        EXPECT_EQ(FramesStarting("247 4 16"), c.SampleReads);
    }
}

// A summary is made for a sample whose average is valid, and the last of the 100 samples is left
// out: 100 - 1 - 1 missing = 98. Without the average the requested memories are still loaded, but
// no summary results.
TEST_F(MemoryDownloadReaders, SummariesNeedTheAverageAndLeaveTheLastSampleOut)
{
    TSamples minimum, maximum, average;
    for (int i = 0; i < 100; ++i) {
        minimum.push_back(11.0 + i / 1000.0);
        maximum.push_back(13.0 + i / 1000.0);
        average.push_back(12.0 + i / 1000.0);
    }
    // Minimum and maximum stay valid at this index, so its absence from the summaries shows that
    // the average alone decides.
    average[10] = std::nullopt;
    FSimulator.SetLongTermMemories(Slave, {.Start = StartText},
                                   {{.Kind = MT_Voltage, .Channel = 3, .Min = minimum, .Max = maximum, .Avg = average}});
    const auto input = MBVoltage(1, 3);
    const struct {
        bool WithMin, WithAverage, WithMax;
        std::vector<std::string> Loads;
        int Summaries;
    } cases[] = {
        {true, true, true, {"247 16 1310 0300 0003 0000", "247 16 1310 0400 0003 0000", "247 16 1310 0500 0003 0000"}, 98},
        {false, true, false, {"247 16 1310 0500 0003 0000"}, 98},
        {true, false, true, {"247 16 1310 0300 0003 0000", "247 16 1310 0400 0003 0000"}, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.WithMin) + std::to_string(c.WithAverage) + std::to_string(c.WithMax));
        const auto reader = Reader(*input);
        TDeviceInputSummarys summaries;
        FSimulator.ClearRequests();
        reader->GetSummaryData(summaries, c.WithMin, c.WithAverage, c.WithMax);
        EXPECT_EQ(FramesStarting("247 16 1310"), c.Loads);
        // Voltage samples take one register each, so the 100 samples of a memory fit one frame and
        // each load is followed by exactly one sample read.
        EXPECT_EQ(FramesStarting("247 4 1600").size(), c.Loads.size());
        ASSERT_EQ(summaries.Count(), c.Summaries);
        if (c.Summaries == 0)
            continue;
        // Sample i + 1 of 100 stored lies 100 - i days before the memory's time.
        const auto expect = [&](int at, int sample) {
            const TDeviceInputSummary &summary = *summaries.GetItem(at);
            EXPECT_EQ(summary.GetDeviceInputID(), 77);
            EXPECT_EQ(summary.GetDeviceInputSummaryID(), 0);
            EXPECT_NEAR(summary.GetInputTime() - Start, -(100 - sample), Near) << sample;
            EXPECT_NEAR(summary.GetAverage(), 12.0 + sample / 1000.0, 1e-4) << sample;
            // A minimum or maximum that was not requested stays at -1000000, the mark for no
            // value.
            EXPECT_NEAR(summary.GetMin(), c.WithMin ? 11.0 + sample / 1000.0 : -1000000, 1e-4) << sample;
            EXPECT_NEAR(summary.GetMax(), c.WithMax ? 13.0 + sample / 1000.0 : -1000000, 1e-4) << sample;
        };
        expect(0, 0);
        expect(10, 11);
        expect(97, 98);
    }
}

// The memory has a single series, which becomes the average. Samples lie seven days apart, so with
// 100 stored index 0 is 100 × 7 = 700 days before the memory's time and index 98 is 14 days
// before. Index 99 is valid but is the last one and is left out.
TEST_F(MemoryDownloadReaders, AnOhmicValueMemoryGivesAveragesOnly)
{
    TSamples values(100);
    values[0] = 4200;
    values[98] = 4300;
    values[99] = 4400;
    FSimulator.SetImpedanceMemory(Slave, {.Start = StartText, .Interval = 7,
                                          .Inputs = {{.Kind = MT_Impedance, .Channel = 4, .Samples = values}}});
    const auto input = Input<TDeviceInputImpedance>(EncodeMBConnString(1, 4));
    TDeviceInputSummarys summaries;
    Reader(*input)->GetImpedanceData(summaries);
    EXPECT_EQ(FramesStarting("247 16 1310"), std::vector<std::string>{"247 16 1310 0707 0004 0000"});
    ASSERT_EQ(summaries.Count(), 2);
    const struct {
        double Average, Days;
    } expected[] = {{4200, -700}, {4300, -14}};
    for (int i = 0; i < 2; ++i) {
        const TDeviceInputSummary &summary = *summaries.GetItem(i);
        EXPECT_EQ(summary.GetAverage(), expected[i].Average);
        EXPECT_EQ(summary.GetMin(), -1000000);
        EXPECT_EQ(summary.GetMax(), -1000000);
        EXPECT_NEAR(summary.GetInputTime() - Start, expected[i].Days, Near);
    }
}

// Statuses 2 and 3 and an invalid response reach the caller as exceptions, so that the download
// can be tried again. Statuses 5 and 6, where the string or monoblock does not exist, are written
// to the log and the call returns normally with no summaries.
TEST_F(MemoryDownloadReaders, LongTermLoadErrorsWorthARetryPassAndOthersAreLoggedAndSwallowed)
{
    // The capture must be in place before the first read, since the messages are looked up in it
    // afterwards.
    TLogCapture log;
    const auto current = Input<TDeviceInputCurrent>(EncodeConnString(2));
    const auto impedance = Input<TDeviceInputImpedance>(EncodeMBConnString(2, 4));
    const std::string load = "Error encountered while attempting to load memory from monitor: ";
    const struct {
        TDeviceInput *Input;
        std::uint16_t Status;
        int ExceptionCode;
        std::string Error;
        std::string Logged;
    } cases[] = {
        {current.get(), 3, 0, "ECvR3kGetMemory: " + load + "Monitor Offline Error", ""},
        {current.get(), 6, 0, "no error",
         "Cannot get long term memory for TDeviceInputCurrent Index=2. " + load + "String does not exist"},
        {impedance.get(), 2, 0, "ECvR3kGetMemory: " + load + "Request Error", ""},
        {impedance.get(), 5, 0, "no error",
         "Cannot get ohmic value memory for TDeviceInputImpedance Index=2,MBIndex=4. " + load +
             "Monoblock does not exist"},
        {impedance.get(), 1, 2, "ECvModBHelper: Received invalid response from Battery Monitor", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Error + c.Logged);
        // Log and requests are emptied for each case, otherwise the message or load of an earlier
        // case would be counted again.
        TLogCapture::Clear();
        FSimulator.ClearRequests();
        // The list puts a 0 before the status of the case. It is set before the reader is used, as
        // the reader meets it while loading.
        FSimulator.SetMemoryLoadStatuses(Slave, {0, c.Status});
        if (c.ExceptionCode != 0)
            FSimulator.Script({.Function = 4, .ExceptionCode = c.ExceptionCode});
        const auto reader = Reader(*c.Input);
        TDeviceInputSummarys summaries;
        EXPECT_EQ(ErrorOf([&] {
                      // The ohmic value memory has a call of its own, so the input's identity
                      // picks the method to run.
                      if (c.Input == impedance.get())
                          reader->GetImpedanceData(summaries);
                      else
                          reader->GetSummaryData(summaries, true, true, true);
                  }),
                  c.Error);
        EXPECT_EQ(summaries.Count(), 0);
        // The read ends at the first load that failed.
        EXPECT_EQ(FramesStarting("247 16 1310").size(), 1U);
        const auto logged = TLogCapture::Containing("Cannot get ");
        if (c.Logged.empty()) {
            EXPECT_TRUE(logged.empty());
            continue;
        }
        // The size check guards the index below and also shows that the error was logged once.
        ASSERT_EQ(logged.size(), 1U);
        EXPECT_EQ(logged[0].Message, "BM System: R3300ID=" + std::to_string(FR3300) + "\r\n" + c.Logged);
        EXPECT_EQ(logged[0].Level, kltError);
    }
}

// Once stop is set, both long-term reads throw their own exception type before sending a load
// request, which lets a caller tell a stop from a failure.
TEST_F(MemoryDownloadReaders, AStoppedReaderReadsNoLongTermMemory)
{
    const auto current = Input<TDeviceInputCurrent>(EncodeConnString(1));
    const auto impedance = Input<TDeviceInputImpedance>(EncodeMBConnString(1, 1));
    for (TDeviceInput *input : {static_cast<TDeviceInput *>(current.get()), static_cast<TDeviceInput *>(impedance.get())}) {
        const auto reader = Reader(*input);
        reader->SetStop(true);
        TDeviceInputSummarys summaries;
        EXPECT_EQ(ErrorOf([&] {
                      if (input == impedance.get())
                          reader->GetImpedanceData(summaries);
                      else
                          reader->GetSummaryData(summaries, true, true, true);
                  }),
                  "EDeviceInputMemoryDownloadStop: Memory download stopped.");
    }
    // Checked after the loop, with the log left uncleared throughout, so it covers both readers.
    EXPECT_EQ(FramesStarting("247 16 1310"), TFrames{});
}

// For a current input, a memory with no valid sample before the last one raises the empty error.
// Index 99 of 100 is left out and so does not count, while index 98 does and yields one summary. A
// monoblock voltage in the same situation just returns no summaries.
TEST_F(MemoryDownloadReaders, ACurrentLongTermMemoryWithoutValidSamplesButTheLastIsEmpty)
{
    const auto current = Input<TDeviceInputCurrent>(EncodeConnString(1));
    const auto voltage = MBVoltage(1, 3);
    const struct {
        const char *Name;
        TDeviceInput *Input;
        int Kind, Channel;
        int ValidSample; // -1: none
        bool WithAverage;
        std::string Error;
        int Summaries;
    } cases[] = {
        {"current, only the last valid", current.get(), MT_StringCurrent, 1, 99, true,
         "EDeviceInputMemoryDownloadEmpty: Memory is empty", 0},
        {"current, the one before the last valid", current.get(), MT_StringCurrent, 1, 98, true, "no error", 1},
        {"current minimum only, none valid", current.get(), MT_StringCurrent, 1, -1, false,
         "EDeviceInputMemoryDownloadEmpty: Memory is empty", 0},
        {"monoblock voltage, none valid", voltage.get(), MT_Voltage, 3, -1, true, "no error", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // A vector of 100 empty optionals: all samples are missing until one is set below. -1
        // leaves them that way.
        TSamples samples(100);
        if (c.ValidSample >= 0)
            samples[static_cast<std::size_t>(c.ValidSample)] = 5;
        // The same samples serve as minimum and average, so the case that asks for the minimum
        // alone meets the same content.
        FSimulator.SetLongTermMemories(Slave, {.Start = StartText},
                                       {{.Kind = c.Kind, .Channel = c.Channel, .Min = samples, .Avg = samples}});
        TDeviceInputSummarys summaries;
        const auto reader = Reader(*c.Input);
        EXPECT_EQ(ErrorOf([&] { reader->GetSummaryData(summaries, true, c.WithAverage, false); }), c.Error);
        EXPECT_EQ(summaries.Count(), c.Summaries);
    }
}

// The header's mode selects the charge or discharge pair of the input, and a mode that is neither
// gives 65535, the value for no limit. The float limits take another route: the controller
// supplies an index for the monoblock and the caller's table supplies the pair.
TEST_F(MemoryDownloadReaders, MonoblockVoltageLimitsComeFromTheInputAndTheControllersLimitTable)
{
    const auto input = MBVoltage(1, 6);
    // Header limits by mode: charge, discharge, none.
    const struct {
        const char *Mode;
        float High, Low;
    } modes[] = {{"C", ChargeHigh, ChargeLow}, {"D", DischargeHigh, DischargeLow}, {"A", 65535, 65535}};
    for (const auto &m : modes) {
        // A new reader and header for each mode, so no limit from the previous mode can remain and
        // pass for this one.
        const auto reader = Reader(*input);
        const auto header = TDeviceInputDataHeader::Create();
        header->SetMode(m.Mode);
        reader->AddLimitsToDetailHeader(*header);
        EXPECT_EQ(header->GetHighLimit(), m.High) << m.Mode;
        EXPECT_EQ(header->GetLowLimit(), m.Low) << m.Mode;
        EXPECT_EQ(header->GetTestLimit(), 65535) << m.Mode;
    }

    // Without the table both float limits are 65535, and nothing is read.
    auto reader = Reader(*input);
    // Empties the log so that the comparison with an empty frame list covers
    // AddLimitsToDeviceInput alone.
    FSimulator.ClearRequests();
    reader->AddLimitsToDeviceInput();
    EXPECT_EQ(input->GetFloatLimitHigh(), 65535);
    EXPECT_EQ(input->GetFloatLimitLow(), 65535);
    EXPECT_EQ(Frames(), TFrames{});

    // With it, the monoblock's float pair (index 3) and the string's least idle voltage.
    FSimulator.SetSelectedRegisters(Slave, 0x1010, 6, TBank::Holding, 0x1011, {0, 0, 0, 0, 0, 0, 2, 3, 0, 0});
    // An entry holds the low limit first, then the high one. The controller's registers above
    // contain both 2 and 3, and the two entries differ, so taking the pair of the wrong index
    // would show.
    TMBLimitsTable table;
    table.Entry(2) = {10.0F, 15.0F};
    table.Entry(3) = {12.9F, 13.9F};
    // Reader returns the base type. The cast is valid because the input is a monoblock voltage,
    // for which this reader class is the registered one.
    static_cast<TCvDeviceInputDownloadMBVoltage &>(*reader).SetMBLimitTable(table);
    reader->SetStringVoltageLimits({.MBMinIdleV = 11.7F});
    // The second call on the same input must replace the 65535 left by the first.
    reader->AddLimitsToDeviceInput();
    EXPECT_EQ(input->GetFloatLimitHigh(), 13.9F);
    EXPECT_EQ(input->GetFloatLimitLow(), 12.9F);
    EXPECT_EQ(input->GetIdleLimitLow(), 11.7F);
}

// Each reader has its own source: string voltage and current use the string's registers, ambient
// temperature its sensor block, post temperature and impedance the monoblock reply. The string
// voltage's float limits are the exception, as the caller passes them in: 57 and 53.5 are
// expected, not the configured 54.
TEST_F(MemoryDownloadReaders, TheOtherReadersTakeTheirLimitsFromTheController)
{
    ConfigureString(2);
    // Limit id 3 leads to the table item with 20 percent. With baseline 1000 that gives the float
    // limits 1000 + 200 = 1200 and 1000 - 200 = 800.
    ConfigureMonoblocks(3);
    TIntegerItems percentages;
    // Item 4 carries 0 percent, so picking it by mistake would give 1000 for both float limits.
    for (const auto &[id, percent] : {std::pair{3, 20}, {4, 0}}) {
        TIntegerItem &item = *percentages.Add();
        item.SetIntegerItemID(id);
        item.SetValue(percent);
        item.EndUpdate();
    }
    const auto stringVoltage = Input<TDeviceInputStringVoltage>(EncodeConnString(2));
    const auto current = Input<TDeviceInputCurrent>(EncodeConnString(2));
    const auto ambient = Input<TDeviceInputAmbientTemperature>(EncodeConnString(2));
    const auto postTemp = Input<TDeviceInputMBPostTemp>(EncodeMBConnString(2, 7));
    const auto impedance = Input<TDeviceInputImpedance>(EncodeMBConnString(2, 7));
    {
        // The header limits of a post temperature are the input's own float limits. 50 and 0 are
        // set here to differ from the controller's 45 and 5, which replace them when the input's
        // limits are added. The block ends the update before a reader sees the input.
        TItemUpdate change(*postTemp);
        postTemp->SetFloatLimitHigh(50);
        postTemp->SetFloatLimitLow(0);
    }
    const struct {
        TDeviceInput *Input;
        std::function<void(TCvDeviceInputMemoryDownload &)> Prepare;
        float High, Low, Test, Limit1; // of a header
        float FloatHigh, FloatLow;     // of the input
    } cases[] = {
        {stringVoltage.get(),
         [](auto &reader) { reader.SetStringVoltageLimits({.High = 57, .FloatMin = 53.5F}); }, 56, 52, -1000100, 0.5F,
         57, 53.5F},
        {current.get(), nullptr, 50, -100, 0, 0, 2, -5},
        {ambient.get(), nullptr, 40, 5, 0, 0, 40, 5},
        {postTemp.get(), nullptr, 50, 0, 0, 0, 45, 5},
        {impedance.get(),
         [&](auto &reader) { static_cast<TCvDeviceInputDownloadImpedance &>(reader).SetImpLimitsTable(percentages); },
         -1000000, -1000000, -1000000, 0, 1200, 800},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Input->ClassName());
        const auto reader = Reader(*c.Input);
        // The readers without a table have an empty function here, and calling an empty
        // std::function throws.
        if (c.Prepare)
            c.Prepare(*reader);
        const auto header = TDeviceInputDataHeader::Create();
        header->SetMode("D");
        // The header comes before the input on purpose: for the post temperature,
        // AddLimitsToDeviceInput overwrites the 50 and 0 that the header is expected to receive.
        reader->AddLimitsToDetailHeader(*header);
        EXPECT_EQ(header->GetHighLimit(), c.High);
        EXPECT_EQ(header->GetLowLimit(), c.Low);
        EXPECT_EQ(header->GetTestLimit(), c.Test);
        EXPECT_EQ(header->GetLimit1(), c.Limit1);
        reader->AddLimitsToDeviceInput();
        EXPECT_EQ(c.Input->GetFloatLimitHigh(), c.FloatHigh);
        EXPECT_EQ(c.Input->GetFloatLimitLow(), c.FloatLow);
    }
    // The discharge threshold and the lower float limit of a current are both expected to be the
    // -5 configured for the transducer.
    EXPECT_EQ(current->GetDischargeThreshold(), -5);
    EXPECT_EQ(impedance->GetBaseline(), 1000);
    EXPECT_EQ(impedance->GetLimitPercent(), 20);
}

// The limit id answered for the monoblock is 7, while the table's one item is 3. The baseline can
// then still be read, but there is no percentage to compute limits from, so percentage and both
// float limits stay at -1000000.
TEST_F(MemoryDownloadReaders, AnOhmicValueInputWithoutItsLimitEntryHasNoLimits)
{
    ConfigureMonoblocks(7);
    TIntegerItems percentages;
    TIntegerItem &item = *percentages.Add();
    item.SetIntegerItemID(3);
    item.SetValue(20);
    item.EndUpdate();
    const auto input = Input<TDeviceInputImpedance>(EncodeMBConnString(1, 2));
    const auto reader = Reader(*input);
    auto &impedanceReader = static_cast<TCvDeviceInputDownloadImpedance &>(*reader);

    // Without a table nothing is read and the float limits are not set.
    reader->AddLimitsToDeviceInput();
    EXPECT_EQ(FramesStarting("247 83"), TFrames{});
    EXPECT_EQ(input->GetFloatLimitHigh(), -1000000);
    EXPECT_EQ(input->GetBaseline(), 0);

    // Handing over a table is what makes AddLimitsToDeviceInput ask the controller: the baseline
    // goes from 0 to 1000 although no entry matches.
    impedanceReader.SetImpLimitsTable(percentages);
    percentages.Clear();
    reader->AddLimitsToDeviceInput();
    EXPECT_EQ(input->GetBaseline(), 1000);
    EXPECT_EQ(input->GetLimitPercent(), -1000000);
    EXPECT_EQ(input->GetFloatLimitHigh(), -1000000);
    EXPECT_EQ(input->GetFloatLimitLow(), -1000000);
}

// A discharge of a string voltage gets a header of class TDischargeSummaryHeader and a charge the
// plain one. Both are saved and read back in a second transaction, which shows that the class,
// mode, limits and samples survive storage.
TEST_F(MemoryDownloadReaders, AStringVoltageDischargeGetsADischargeSummaryHeaderThatIsStoredWithItsSamples)
{
    // The high limit of 56 expected from the stored headers comes from this configuration.
    ConfigureString(3);
    FSimulator.SetCapacityMemories(Slave, 3, {{.TriggerId = 2, .Start = StartText,
                                               .Inputs = {{.Kind = MT_StringVoltage, .Channel = 3, .Samples = Padded({52.0, 51.5}, 80)}}}});
    FSimulator.SetChargeMemory(Slave, 3, {.Start = StartText, .Inputs = {{.Kind = MT_StringVoltage, .Channel = 3, .Samples = Padded({55.0}, 50)}}});
    const auto input = Input<TDeviceInputStringVoltage>(EncodeConnString(3));
    TDeviceInputDataHeaders headers;
    TDeviceInputDataDetails details;
    InTransaction([&](TVeltoServerOODB &db) {
        const auto reader = Reader(*input);
        // Keys come from the database, so the headers can be saved under the IDs their details
        // already carry. The callback refers to db, so the reader is kept inside the transaction's
        // function.
        reader->SetOnGetKeyEvent([&](TItemClass recordClass) { return db.NewPrimaryKey(recordClass, 1); });
        reader->GetDischargeData(headers, details, {.TrigID = 2, .Start = Start}, true);
        // Both calls append to the same two lists, and the header ID is what tells their details
        // apart. The order matters below, where item 0 must be the discharge.
        reader->GetChargeData(headers, details, {.Start = Start});
        for (TDeviceInputDataHeader *header : headers.Records())
            db.SaveDeviceInputDataHeader(*header);
        // Saved after the headers that the details refer to by ID.
        db.SaveDeviceInputDataDetails(details);
    });
    ASSERT_EQ(headers.Count(), 2);
    EXPECT_EQ(headers.GetItem(0)->ItemClass(), &TDischargeSummaryHeader::StaticClass());
    EXPECT_EQ(headers.GetItem(1)->ItemClass(), &TDeviceInputDataHeader::StaticClass());
    InTransaction([&](TVeltoServerOODB &db) {
        for (const TDeviceInputDataHeader *header : headers.Records()) {
            const std::unique_ptr<TDeviceInputDataHeader> stored =
                db.GetDeviceInputHeaderByID(header->GetDeviceInputDataHeaderID());
            // Leaves just the lambda on failure, before the missing header would be dereferenced.
            ASSERT_NE(stored, nullptr);
            EXPECT_EQ(stored->ItemClass(), header->ItemClass());
            EXPECT_EQ(stored->GetMode(), header->GetMode());
            EXPECT_EQ(stored->GetTestLimit(), -1000100);
            EXPECT_EQ(stored->GetHighLimit(), 56);
            TDeviceInputDataDetails samples;
            db.GetDeviceInputsDetailsByHeader(header->GetDeviceInputDataHeaderID(), samples);
            // The padding of the memories must not reach the database: of 80 discharge samples two
            // are valid, and of 50 charge samples one.
            EXPECT_EQ(samples.Count(), header->GetMode() == "D" ? 2 : 1);
        }
    });
}
