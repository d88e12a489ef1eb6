// Records per second of reading an export file back into records: a site
// dump written by TExportXMLWriter (one controller and its site, four strings
// of 40 monoblocks with a string voltage and a current each and an ambient
// temperature, a recording of 8 samples per input and 12 hourly summaries
// per input: about 3,700 records, 2.5 MB), read from the text in memory and
// from the encrypted file form. The yardstick parses the same text with bare
// pugixml and walks every node, reading each element's text: the ratio is
// what making and filling the records adds to the parse any reader pays.

#include "KroShare/uKroDateTime.h"
#include "KroShare/uKroFrameworkClasses.h"
#include "model/exports/uExportXMLWriter.h"
#include "model/exports/uItemXmlReader.h"
#include "model/inputs/uDeviceInputAmbientTemperature.h"
#include "model/inputs/uDeviceInputCurrent.h"
#include "model/inputs/uDeviceInputMonoblockVoltage.h"
#include "model/inputs/uDeviceInputStringVoltage.h"
#include "model/uModelClasses.h"
#include "testing/uTestSupport.h"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/sha.h>
#include <pugixml.hpp>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

using namespace kroshare;
using namespace model;

namespace {

// Builds one site dump, keeps it as XML text and as an encrypted file, and times three ways of
// reading it. The dump is made on the first call of Dump() and shared unchanged by the benchmarks,
// each of which fetches it before its timed loop. The two record readers check every pass with
// ReadBack against the count taken while the dump was built. Report then turns the passes into
// records per second, for the plain parse as well, so the three rates compare directly.
constexpr int Strings = 4;
constexpr int BlocksPerString = 40;
constexpr int SamplesPerInput = 8;
constexpr int HoursPerInput = 12;

// Encrypted and the encrypted-file benchmark's reader both take these settings, so the two sides
// agree. The initial vector needs at least 16 characters, because Encrypted copies that many from
// it.
const TItemXmlCipherSettings Cipher{"BENCH-MARKER-0123456789ABCDEFGHI", "saltsalt", "0123456789abcdef"};
constexpr std::string_view PassPhrase = "bench pass phrase";

// The file form the importer reads: zlib, then AES-256 in CBC mode over the
// full blocks and the last partial block XORed with the encryption of the
// last cipher block.
std::string Encrypted(const std::string &document)
{
    // compressBound gives the largest size the packed data can need. compress then overwrites size
    // with the length really used, and the resize below cuts the string to it.
    uLongf size = compressBound(document.size());
    std::string packed(size, '\0');
    if (compress(reinterpret_cast<Bytef *>(packed.data()), &size, reinterpret_cast<const Bytef *>(document.data()),
                 document.size()) != Z_OK)
        throw std::runtime_error("cannot compress");
    packed.resize(size);
    // The key is the SHA-256 of the salt followed by the pass phrase back to front. Its 32 bytes
    // are just what AES-256 takes. The reader is handed the pass phrase in its normal order.
    const std::string keyText = Cipher.Salt + std::string(PassPhrase.rbegin(), PassPhrase.rend());
    unsigned char key[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char *>(keyText.data()), keyText.size(), key);
    const std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(EVP_CIPHER_CTX_new(),
                                                                                  EVP_CIPHER_CTX_free);
    std::string out(packed.size(), '\0');
    // Rounds down to whole 16-byte blocks: 1,000 packed bytes give 992 for CBC and leave a tail of
    // 8.
    const std::size_t full = packed.size() / 16 * 16;
    int length = 0;
    unsigned char chain[16];
    // With fewer than 16 packed bytes there is no cipher block to chain from, so the tail is then
    // masked with the encryption of the initial vector itself.
    std::memcpy(chain, Cipher.InitialVector.data(), 16);
    // Padding is off because full is a multiple of 16: the update writes exactly full bytes, and
    // no final call is needed to flush a remainder.
    if (!context || !EVP_EncryptInit_ex(context.get(), EVP_aes_256_cbc(), nullptr, key, chain) ||
        !EVP_CIPHER_CTX_set_padding(context.get(), 0) ||
        !EVP_EncryptUpdate(context.get(), reinterpret_cast<unsigned char *>(out.data()), &length,
                           reinterpret_cast<const unsigned char *>(packed.data()), static_cast<int>(full)))
        throw std::runtime_error("cannot encrypt");
    // The last cipher block ends at full, so it starts 16 bytes before it.
    if (full >= 16)
        std::memcpy(chain, out.data() + full - 16, 16);
    unsigned char pad[16];
    // ECB over a single block is the bare AES function, which yields 16 mask bytes for the tail.
    if (!EVP_EncryptInit_ex(context.get(), EVP_aes_256_ecb(), nullptr, key, nullptr) ||
        !EVP_CIPHER_CTX_set_padding(context.get(), 0) || !EVP_EncryptUpdate(context.get(), pad, &length, chain, 16))
        throw std::runtime_error("cannot encrypt");
    // At most 15 bytes remain, so i - full stays inside pad. When the packed size is a multiple of
    // 16 the loop does nothing. The output is as long as the packed data either way.
    for (std::size_t i = full; i < packed.size(); ++i)
        out[i] = static_cast<char>(packed[i] ^ pad[i - full]);
    return Cipher.Marker + out;
}

// The constructor does all the work: it fills the writer list by list, counts the records, saves
// the XML, reads it back as text and encrypts that text into a second file. Both file forms
// therefore hold the same document.
struct TSiteDump {
    TTempFolder Folder;
    std::string Xml;
    std::string EncryptedFile;
    // Sum over all lists of the export item, not counting the export item itself; ReadBack
    // compares with it.
    std::int64_t Records = 0;

    TSiteDump()
    {
        RegisterFrameworkClasses();
        RegisterModelClasses();
        TExportXMLWriter writer;
        // A reference to the writer's own item, so the count near the end sees what the Add calls
        // put there.
        TExportItem &dump = writer.ExportItem();

        TCvR3300s r3300s;
        TCvR3300 &r3300 = *r3300s.Add();
        r3300.SetR3300ID(1);
        r3300.SetSiteName("North Hall");
        r3300.SetConnectionInfoID(3);
        r3300.SetModBusAddress(247);
        r3300.EndUpdate();
        writer.AddR3300s(r3300s);

        TSiteInfoes sites;
        TSiteInfo &site = *sites.Add();
        site.SetSiteInfoID(10);
        site.SetR3300ID(1);
        // The angle brackets here and the line break in the next text are characters that XML
        // treats specially, so the dump exercises their handling as well.
        site.SetDescription("North Hall, UPS room <Bay 2>");
        site.SetUserDefined2("1 Quay Road\r\nHarbour Town");
        site.SetDateOfInstallation(EncodeDate(2019, 3, 4));
        site.EndUpdate();
        writer.AddSiteInfoes(sites);

        TDeviceInputs inputs;
        int id = 100;
        // All inputs share the counter id, which is raised before use: the first input gets 101.
        // Block 0 marks an input of a whole string, and the ambient input has string 0 too.
        const auto addInput = [&](TItemClass kind, int string, int block, int type, const std::string &name) {
            TDeviceInput &input = *inputs.Add(kind);
            input.SetDeviceInputID(++id);
            input.SetR3300ID(1);
            input.SetConnectionString("Index=" + std::to_string(string) + ",MBIndex=" + std::to_string(block));
            input.SetMBStringNum(string);
            input.SetMBNum(block);
            input.SetScopeHierarchyId(10 + string);
            input.SetMeasurementTypeId(type);
            input.SetDeviceName(name);
            input.SetDeviceDescription(name + ", string " + std::to_string(string));
            input.SetFloatLimitHigh(13.8F);
            input.SetFloatLimitLow(13.2F);
            input.SetWarnFloatHigh(13.7F);
            input.SetWarnFloatLow(13.3F);
            input.EndUpdate();
        };
        // Each string adds 2 + 40 inputs, so four strings and the ambient input make 169, with IDs
        // 101 to 269.
        for (int string = 1; string <= Strings; ++string) {
            addInput(&TDeviceInputStringVoltage::StaticClass(), string, 0, 3, "String " + std::to_string(string));
            addInput(&TDeviceInputCurrent::StaticClass(), string, 0, 2, "Current " + std::to_string(string));
            for (int block = 1; block <= BlocksPerString; ++block)
                addInput(&TDeviceInputMonoblockVoltage::StaticClass(), string, block, 1,
                         "Block " + std::to_string(block));
        }
        addInput(&TDeviceInputAmbientTemperature::StaticClass(), 0, 0, 4, "Ambient");
        writer.AddDeviceInputs(inputs);

        TDeviceInputDataHeaders headers;
        TDeviceInputDataDetails samples;
        TDeviceInputSummarys summaries;
        const TDateTime start = EncodeDateTime(2024, 6, 10, 0, 0, 0, 0);
        int sampleId = 0, summaryId = 0;
        for (const auto &input : inputs) {
            const int inputId = static_cast<const TDeviceInput &>(*input).GetDeviceInputID();
            TDeviceInputDataHeader &header = *headers.Add();
            // There is one header per input, so the input's ID serves as the header's ID, and the
            // samples below refer to it as such.
            header.SetDeviceInputDataHeaderID(inputId);
            header.SetDeviceInputID(inputId);
            header.SetStartDate(start);
            header.SetMode("C");
            header.SetDeviceDescription("Discharge test");
            header.EndUpdate();
            for (int i = 0; i < SamplesPerInput; ++i) {
                TDeviceInputDataDetail &sample = *samples.Add();
                sample.SetDeviceInputDataDetailID(++sampleId);
                sample.SetDeviceInputDataHeaderID(inputId);
                // Times are in days, so 10.0 / 86400 is ten seconds and the eighth sample lies 70
                // seconds after the start.
                sample.SetRecordedTime(start + i * (10.0 / 86400));
                sample.SetValue(13.5F - static_cast<float>(i) * 0.0125F);
                sample.EndUpdate();
            }
            for (int hour = 0; hour < HoursPerInput; ++hour) {
                TDeviceInputSummary &summary = *summaries.Add();
                summary.SetDeviceInputSummaryID(++summaryId);
                summary.SetDeviceInputID(inputId);
                // The divisor must be floating point: hour / 24 in integers would be 0 for all 12
                // hours and give every summary the same time.
                summary.SetInputTime(start + hour / 24.0);
                summary.SetInstantaneous(13.52F);
                summary.SetMin(13.4F + static_cast<float>(hour % 3) * 0.01F);
                summary.SetMax(13.61F);
                summary.SetAverage(13.505F);
                summary.EndUpdate();
            }
        }
        writer.AddDataHeaders(headers);
        writer.AddDataDetails(samples);
        writer.AddDataSummaries(summaries);

        // Walks whatever list fields the class has, so a new kind of list is counted without a
        // change here. The lists filled above come to 1 + 1 + 169 + 169 + 1,352 + 2,028 = 3,720
        // records.
        for (const TItemField &field : dump.ItemClass()->Fields())
            if (field.IsList())
                Records += field.List(dump)->Count();
        writer.SaveToFile(Folder.File("dump.xml"));
        Xml = ReadWholeFile(Folder / "dump.xml");
        EncryptedFile = Folder.File("dump.enc");
        WriteWholeFile(EncryptedFile, Encrypted(Xml));
    }
};

// The static is built once, on the first call; later calls, including those inside the timed
// loops, only return the reference.
const TSiteDump &Dump()
{
    static const TSiteDump dump;
    return dump;
}

// Call it after the loop, when iterations() has its final value.
void Report(benchmark::State &state)
{
    state.SetItemsProcessed(state.iterations() * Dump().Records);
    state.counters["records"] = static_cast<double>(Dump().Records);
    state.counters["xml_bytes"] = static_cast<double>(Dump().Xml.size());
}

// Every record of the dump came back, in the lists it was written to.
bool ReadBack(benchmark::State &state, const TExportItems &list)
{
    std::int64_t records = 0;
    if (list.Count() == 1)
        for (const TItemField &field : list.GetItem(0)->ItemClass()->Fields())
            if (field.IsList())
                records += field.List(*list.GetItem(0))->Count();
    if (records == Dump().Records)
        return true;
    state.SkipWithError("the dump did not read back");
    return false;
}

void BM_ItemXmlPugixmlWalk(benchmark::State &state)
{
    const std::string &xml = Dump().Xml;
    for (auto _ : state) {
        pugi::xml_document document;
        // load_buffer parses a copy of its own, so the shared text stays intact for the next pass.
        if (!document.load_buffer(xml.data(), xml.size(), pugi::parse_default, pugi::encoding_utf8)) {
            state.SkipWithError("not well-formed");
            return;
        }
        struct TWalker : pugi::xml_tree_walker {
            std::size_t Elements = 0, TextBytes = 0;
            bool for_each(pugi::xml_node &node) override
            {
                if (node.type() == pugi::node_element) {
                    ++Elements;
                    // For an element without text pugixml returns an empty string, not null, so
                    // strlen has something to read. Measuring the length makes the walk touch
                    // every byte of the text.
                    TextBytes += std::strlen(node.text().get());
                }
                // Returning false would end the traversal early.
                return true;
            }
        } walker;
        document.traverse(walker);
        benchmark::DoNotOptimize(walker.Elements);
        benchmark::DoNotOptimize(walker.TextBytes);
    }
    Report(state);
}
BENCHMARK(BM_ItemXmlPugixmlWalk)->Unit(benchmark::kMillisecond);

// A reader keeps its export record between loads, so each load has its own.
void BM_ItemXmlReaderString(benchmark::State &state)
{
    const std::string &xml = Dump().Xml;
    for (auto _ : state) {
        // Making and destroying the list and the reader is part of the timed pass.
        TExportItems list;
        TItemXmlReader reader;
        reader.LoadItemsFromXmlString(list, xml);
        if (!ReadBack(state, list))
            return;
    }
    Report(state);
    state.SetLabel("yardstick: BM_ItemXmlPugixmlWalk");
}
BENCHMARK(BM_ItemXmlReaderString)->Unit(benchmark::kMillisecond);

void BM_ItemXmlReaderEncryptedFile(benchmark::State &state)
{
    const std::string &file = Dump().EncryptedFile;
    for (auto _ : state) {
        TExportItems list;
        TItemXmlReader reader(Cipher);
        // Each pass opens the file again, so the time over the string benchmark's is reading,
        // decrypting and unpacking.
        reader.LoadItemsFromXmlFile(list, file, PassPhrase);
        if (!ReadBack(state, list))
            return;
    }
    Report(state);
    // The size of the marker plus the compressed data, to set beside xml_bytes.
    state.counters["file_bytes"] = static_cast<double>(std::filesystem::file_size(file));
    state.SetLabel("yardstick: BM_ItemXmlPugixmlWalk");
}
BENCHMARK(BM_ItemXmlReaderEncryptedFile)->Unit(benchmark::kMillisecond);

} // namespace
