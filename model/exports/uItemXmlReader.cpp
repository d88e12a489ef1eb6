/*
 * Reads XML documents, plain or encrypted, and rebuilds their records. The load functions get the
 * bytes, decrypt and inflate them where the marker asks for it, let Parse fill FXmlDoc and then
 * ReadDocument walk it: ReadItems goes through a list, ReadItem makes a record, and ReadProperty
 * fills a field or descends into a nested list. Nested lists are gathered in the one FExportItem,
 * wherever they stand in the document, apart from EventStates. The caller's list is assigned only
 * at the end, so an error while reading leaves it untouched.
 */
#include "model/exports/uItemXmlReader.h"

#include "KroShare/uKroDateTime.h"

#include <openssl/evp.h>
#include <openssl/sha.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string_view>
#include <utility>

namespace model {

namespace {

constexpr std::array<std::string_view, 10> InputClassesWithHiddenFields = {
    "TDeviceInputMonoblockVoltage",  "TDeviceInputAmbientTemperature",  "TDeviceInputCurrent",
    "TDeviceInputImpedance",         "TDeviceInputMBPostTemp",          "TDeviceInputMonoblockVoltages",
    "TDeviceInputAmbientTemperatures", "TDeviceInputCurrents",          "TDeviceInputImpedances",
    "TDeviceInputMBPostTemps",
};

// The list fields read, by field name, each into the export record's list of
// that name. EventStates is the exception: it fills its own event's list.
constexpr std::string_view ListsRead[] = {
    "CvR3300s", "SiteInfoes", "ConnectionInfoes", "BatteryTypes", "DeviceInputMonoblockVoltages",
    "DeviceInputAmbientTemperatures", "DeviceInputStringVoltages", "DeviceInputCurrents", "DeviceInputImpedances",
    "DeviceInputMBPostTemps", "DeviceInputDataHeaders", "DeviceInputDataDetails", "DeviceInputSummarys", "SiteLogs",
    "CvNotes", "CvUsers", "SiteCommStatses", "ReadingStatusPermanentLogs", "EventStates", "CvEvImpedanceMedians",
    "CvEvMBAmbientTs", "CvEvR3300Memories", "CvEvMBVoltages", "CvEvMBIdleVoltages", "CvEvImpedanceBases",
    "CvEvMBVariationPostTemps", "CvEvTestNotStarts", "CvEvChains", "CvEvTemperatures", "CvEvMBVariations",
    "CvEvTestOverruns", "CvEvChainVoltages", "CvEvR3300Offlines", "CvEvCurrents", "CvEvSiteNames",
    "CvEvDownloadErrors", "CvEvModuleFailures", "CvEvMBPostTemps", "CvEvMissingR3ks", "CvEvents", "CvEvR3302s",
};

// Two lists are also read from an element of the singular name, which files
// of other writers use; our writer names every list after its field.
constexpr std::pair<std::string_view, std::string_view> SingularListNames[] = {
    {"ReadingStatusPermanentLogs", "ReadingStatusPermanentLog"},
    {"CvEvR3302s", "CvEvR3302"},
};

bool IsListRead(std::string_view fieldName)
{
    return std::find(std::begin(ListsRead), std::end(ListsRead), fieldName) != std::end(ListsRead);
}

// The first child named after the field, else, for a list known by a
// singular name too, the first child of that name.
pugi::xml_node FieldElement(const pugi::xml_node &node, const TItemField &field)
{
    if (const pugi::xml_node element = node.child(field.Name.c_str()))
        return element;
    // The field's own name goes first: a CvEvR3302 element is read for the field CvEvR3302s only
    // where no CvEvR3302s element exists.
    if (field.IsList())
        for (const auto &[list, singular] : SingularListNames)
            if (list == field.Name)
                return node.child(std::string(singular).c_str());
    return {};
}

// Returns a view into the given text, which must outlive it. The casts are needed because isspace
// is undefined for negative char values, which UTF-8 bytes can be.
std::string_view Trimmed(std::string_view text)
{
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return text;
}

// The writer keeps an element on one line by writing each CR LF as "||".
std::string LineBreaksRestored(std::string_view text)
{
    std::string restored;
    restored.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Pairs are taken from the left: "a||b" becomes two lines, "a|||b" a line break followed
        // by "|b", and a single bar stays as it is.
        if (text[i] == '|' && i + 1 < text.size() && text[i + 1] == '|') {
            restored += "\r\n";
            ++i;
        } else {
            restored += text[i];
        }
    }
    return restored;
}

[[noreturn]] void BadValue(const TItem &item, const TItemField &field, std::string_view text)
{
    throw EItemXmlError("\"" + std::string(text) + "\" is not a valid value for " + item.ClassName() + "." +
                        field.Name);
}

// Accepts a number only when it fills the whole text: "12a" stops at the "a" and fails, as do an
// empty text and a number too large for T. from_chars ignores the locale, so the decimal separator
// is "."; it refuses a leading plus sign, which is therefore taken off first.
template <typename T>
bool ParseNumber(std::string_view text, T &value)
{
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    const char *end = text.data() + text.size();
    const auto [ptr, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && ptr == end && !text.empty();
}

bool ParseBoolean(std::string_view text, bool &value)
{
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lower == "true" || lower == "1") {
        value = true;
        return true;
    }
    if (lower == "false" || lower == "0") {
        value = false;
        return true;
    }
    return false;
}

// "YYYY-MM-DD", optionally followed by "THH:MM[:SS[.fff]]" and a "Z" or an
// offset, which is ignored: the writer labels local times "Z".
bool ParseDateTime(std::string_view text, TDateTime &value)
{
    // Positions are fixed up to the seconds. For "2024-06-10T06:13:20.5Z", at goes from 10 to 16
    // after the minutes, 19 after the seconds and 21 after the fraction, where the "Z" is left as
    // the zone.
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
    // Reads exactly the given count of digits. The digit test matters because ParseNumber alone
    // would take "+6" for a two-character number.
    auto number = [&](std::size_t at, std::size_t digits, int &out) {
        if (text.size() < at + digits)
            return false;
        const std::string_view part = text.substr(at, digits);
        if (!std::all_of(part.begin(), part.end(), [](unsigned char c) { return std::isdigit(c); }))
            return false;
        return ParseNumber(part, out);
    };
    if (!number(0, 4, year) || text.size() < 10 || text[4] != '-' || !number(5, 2, month) || text[7] != '-' ||
        !number(8, 2, day))
        return false;
    std::size_t at = 10;
    if (at < text.size() && (text[at] == 'T' || text[at] == ' ')) {
        if (!number(at + 1, 2, hour) || text.size() < at + 6 || text[at + 3] != ':' || !number(at + 4, 2, minute))
            return false;
        at += 6;
        if (at < text.size() && text[at] == ':') {
            if (!number(at + 1, 2, second))
                return false;
            at += 3;
            if (at < text.size() && text[at] == '.') {
                std::size_t digits = 0;
                int scale = 100;
                // The scale runs 100, 10, 1, 0, so ".5" gives 500 ms and ".1239" gives 123: digits
                // after the third are read over, not rounded, and the sum stays below 1000.
                while (at + 1 + digits < text.size() && std::isdigit(static_cast<unsigned char>(text[at + 1 + digits]))) {
                    if (scale > 0)
                        millisecond += (text[at + 1 + digits] - '0') * scale;
                    scale /= 10;
                    ++digits;
                }
                if (digits == 0)
                    return false;
                at += 1 + digits;
            }
        }
    }
    const std::string_view zone = text.substr(at);
    if (!zone.empty() && zone != "Z") {
        int zoneHour = 0, zoneMinute = 0;
        // An offset must have the form "+02:00". It is checked but not applied: 08:00 with
        // "+02:00" stays 08:00.
        const bool offset = (zone[0] == '+' || zone[0] == '-') && zone.size() == 6 && zone[3] == ':' &&
                            std::isdigit(static_cast<unsigned char>(zone[1])) &&
                            std::isdigit(static_cast<unsigned char>(zone[2])) &&
                            std::isdigit(static_cast<unsigned char>(zone[4])) &&
                            std::isdigit(static_cast<unsigned char>(zone[5]));
        if (!offset || !ParseNumber(zone.substr(1, 2), zoneHour) || !ParseNumber(zone.substr(4, 2), zoneMinute))
            return false;
    }
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 59)
        return false;
    // The ranges above let through days a month does not have, such as 31 February; a refusal by
    // EncodeDateTime makes the text invalid like any other.
    try {
        value = EncodeDateTime(year, month, day, hour, minute, second, millisecond);
    } catch (const Exception &) {
        return false;
    }
    return true;
}

} // namespace

// ---- TItemXmlBase ----

bool TItemXmlBase::HideField(std::string_view fieldName, std::string_view className)
{
    // The state is not taken from a document; ReadItem sets it after the fields.
    if (fieldName == "State")
        return true;
    if (fieldName != "R3300ID" && fieldName != "ConnectionString" && fieldName != "DeviceType")
        return false;
    return std::find(InputClassesWithHiddenFields.begin(), InputClassesWithHiddenFields.end(), className) !=
           InputClassesWithHiddenFields.end();
}

TItemXmlBase::TItemXmlBase()
{
    // Parse replaces this element, since load_buffer discards what the document held.
    FXmlDoc.append_child("Root");
    FExportItem = static_cast<TExportItem *>(FExportItems.Add());
    FExportItem->EndUpdate();
}

// ---- TItemXmlReader ----

void TItemXmlReader::LoadItemsFromXmlStream(TItems &list, std::istream &stream)
{
    const std::string text{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
    Parse(text.data(), text.size());
    ReadDocument(list);
}

void TItemXmlReader::LoadItemsFromXmlString(TItems &list, std::string_view text)
{
    Parse(text.data(), text.size());
    ReadDocument(list);
}

void TItemXmlReader::LoadItemsFromXmlFile(TItems &list, const std::string &fileName, std::string_view passPhrase)
{
    std::ifstream file(fileName, std::ios::binary);
    if (!file)
        throw EInOutError("Cannot open file \"" + fileName + "\"");
    const std::string data{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    // Every file begins with room for the marker, also where none is set:
    // the programs that write the encrypted form read a shorter file as
    // broken, and so does this one.
    if (data.size() < MarkerSize)
        throw EInOutError("File \"" + fileName + "\" is shorter than its marker");
    LoadItemsFromXmlData(list, data, passPhrase);
}

void TItemXmlReader::LoadItemsFromXmlData(TItems &list, std::string_view data, std::string_view passPhrase)
{
    if (IsEncrypted(data)) {
        // The marker is not part of the encrypted data. Plain data is parsed from its first byte,
        // and the pass phrase is then not used.
        const std::string document = Decrypted(data.substr(FCipher.Marker.size()), passPhrase);
        Parse(document.data(), document.size());
    } else {
        Parse(data.data(), data.size());
    }
    ReadDocument(list);
}

// Without a marker set nothing counts as encrypted; the test is needed because every text starts
// with an empty one.
bool TItemXmlReader::IsEncrypted(std::string_view data) const
{
    return !FCipher.Marker.empty() && data.starts_with(FCipher.Marker);
}

std::string TItemXmlReader::Decrypted(std::string_view data, std::string_view passPhrase) const
{
    if (FCipher.Salt.size() != 8 || FCipher.InitialVector.size() != 16 || FCipher.Marker.size() != MarkerSize)
        throw EItemXmlError("The settings of the encrypted form are incomplete");
    // The pass phrase goes in backwards after the salt: "abc" adds "cba". The SHA-256 hash of it
    // all is 32 bytes long, the key size of AES-256.
    std::string keyText = FCipher.Salt + std::string(passPhrase.rbegin(), passPhrase.rend());
    unsigned char key[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char *>(keyText.data()), keyText.size(), key);

    // CBC over the full blocks; a final partial block is the XOR with the
    // encryption of the last chaining block.
    const std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> decrypt(EVP_CIPHER_CTX_new(),
                                                                                  EVP_CIPHER_CTX_free);
    const std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> encrypt(EVP_CIPHER_CTX_new(),
                                                                                  EVP_CIPHER_CTX_free);
    // Both contexts work block by block in ECB mode with the same key; the chaining is done by
    // hand below, because the last partial block needs the cipher in the encrypting direction.
    if (!decrypt || !encrypt || !EVP_DecryptInit_ex(decrypt.get(), EVP_aes_256_ecb(), nullptr, key, nullptr) ||
        !EVP_EncryptInit_ex(encrypt.get(), EVP_aes_256_ecb(), nullptr, key, nullptr))
        throw EItemXmlError("The cipher cannot be set up");
    // With padding on, EVP_DecryptUpdate would hold back the last block; off, each call gives out
    // its 16 bytes at once.
    EVP_CIPHER_CTX_set_padding(decrypt.get(), 0);
    EVP_CIPHER_CTX_set_padding(encrypt.get(), 0);
    unsigned char chain[16];
    std::memcpy(chain, FCipher.InitialVector.data(), 16);
    std::string plain(data.size(), '\0');
    const auto *in = reinterpret_cast<const unsigned char *>(data.data());
    auto *out = reinterpret_cast<unsigned char *>(plain.data());
    // For 40 bytes this is 32: two blocks go through the loop and 8 bytes are left for the tail.
    const std::size_t full = data.size() / 16 * 16;
    int length = 0;
    for (std::size_t at = 0; at < full; at += 16) {
        if (!EVP_DecryptUpdate(decrypt.get(), out + at, &length, in + at, 16))
            throw EItemXmlError("The file cannot be decrypted");
        for (int i = 0; i < 16; ++i)
            out[at + i] ^= chain[i];
        std::memcpy(chain, in + at, 16);
    }
    // chain now holds the last encrypted block, or the initial vector when there was no full
    // block. Its encryption yields 16 bytes, of which the tail uses as many as it has.
    if (full < data.size()) {
        unsigned char pad[16];
        if (!EVP_EncryptUpdate(encrypt.get(), pad, &length, chain, 16))
            throw EItemXmlError("The file cannot be decrypted");
        for (std::size_t i = full; i < data.size(); ++i)
            out[i] = in[i] ^ pad[i - full];
    }
    OPENSSL_cleanse(key, sizeof key);
    OPENSSL_cleanse(keyText.data(), keyText.size());

    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        throw EItemXmlError("The document cannot be decompressed");
    std::string document;
    stream.next_in = reinterpret_cast<Bytef *>(plain.data());
    stream.avail_in = static_cast<uInt>(plain.size());
    int result = Z_OK;
    char buffer[65536];
    while (result == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef *>(buffer);
        stream.avail_out = sizeof buffer;
        result = inflate(&stream, Z_NO_FLUSH);
        document.append(buffer, sizeof buffer - stream.avail_out);
        // Checked on each pass, so a small file that inflates to a huge one stops at most one
        // buffer past the limit. z_stream has no destructor, so inflateEnd must come before the
        // throw.
        if (document.size() > MaxDocumentSize) {
            inflateEnd(&stream);
            throw EItemXmlError("The document is larger than " + std::to_string(MaxDocumentSize) + " bytes");
        }
        if (result == Z_BUF_ERROR && stream.avail_in == 0)
            break;
    }
    inflateEnd(&stream);
    // zlib reports the end of the stream only after its checksum matched, so cut-off data and the
    // result of a wrong pass phrase normally end here.
    if (result != Z_STREAM_END)
        throw EItemXmlError("The document cannot be decompressed: wrong pass phrase or damaged file");
    return document;
}

// load_buffer works on a copy of the data, so callers may let theirs go once this returns.
void TItemXmlReader::Parse(const void *data, std::size_t size)
{
    // A text of blanks alone is a value like any other: the element that
    // holds only it keeps it (the blanks between elements are dropped).
    const pugi::xml_parse_result result =
        FXmlDoc.load_buffer(data, size, pugi::parse_default | pugi::parse_ws_pcdata_single, pugi::encoding_utf8);
    if (!result)
        throw EItemXmlError(std::string("The document is not well-formed XML: ") + result.description() +
                            " at offset " + std::to_string(result.offset));
}

void TItemXmlReader::ReadDocument(TItems &list)
{
    const pugi::xml_node root = FXmlDoc.document_element();
    ReadItems(root, FExportItems, 1);
    list.Assign(FExportItems);
}

void TItemXmlReader::ReadItems(const pugi::xml_node &node, TItems &list, int depth)
{
    if (!node)
        return;
    // Nested lists come back here through ReadItem and ReadProperty, so the document's depth
    // becomes the depth of the call stack; the limit keeps it bounded. The root list has depth 1,
    // a list in the export item 2, one in a record of that list 3.
    if (depth > MaxListDepth)
        throw EItemXmlError("Lists are nested deeper than " + std::to_string(MaxListDepth) + " levels");
    // A list element must have Items even without records: an empty Items is an empty list, a
    // missing one an error.
    const pugi::xml_node items = node.child("Items");
    if (!items)
        throw EItemXmlError(std::string(node.name()) + " has no Items element");
    if (!items.first_child())
        return;
    const TListUpdate bracket(list);
    // Files of our writer hold each list last record first.
    const TIndexHold hold(list);
    for (const pugi::xml_node child : items.children())
        if (child.type() == pugi::node_element)
            ReadItem(child, list, depth);
}

void TItemXmlReader::ReadItem(const pugi::xml_node &node, TItems &list, int depth)
{
    TItem *item = CreateTItem(node, list);
    if (!item)
        return;
    // True for the export item alone: its update was ended in the constructor, unlike that of a
    // record CreateTItem has just added.
    TItemUpdate bracket(*item, item == FExportItem);
    // The class's fields lead, not the elements: unknown elements are ignored, their order does
    // not matter, and a field without an element keeps the value it had.
    for (int i = 0; i < item->FieldCount(); ++i)
        ReadProperty(node, *item, item->ItemClass()->Fields()[static_cast<std::size_t>(i)], depth);
    // The document carries no state; what is read counts as stored. Forced
    // inside the bracket, the record enters its list's indexes once.
    item->ForceState(isPersistent);
}

TItem *TItemXmlReader::CreateTItem(const pugi::xml_node &node, TItems &list)
{
    const std::string className = node.name();
    if (className == "NIL")
        return nullptr;
    const TItemClass itemClass = ItemClassByName(className);
    if (!itemClass)
        throw EItemXmlError(className + " is not a valid item class");
    if (!node.child("ObjectVersion"))
        throw EItemXmlError("Version is missing");
    // Each TExportItem element gives the same record, so several of them in a document are merged
    // into one.
    return itemClass == &TExportItem::StaticClass() ? FExportItem : list.Add(itemClass);
}

void TItemXmlReader::ReadProperty(const pugi::xml_node &node, TItem &item, const TItemField &field, int depth)
{
    if (HideField(field.Name, item.ClassName()))
        return;
    const pugi::xml_node element = FieldElement(node, field);
    if (!element)
        return;
    // Strings take the text as it stands, blanks included; the other kinds use the trimmed one. An
    // empty element sets a string to empty but is a bad value for a number, a Boolean or a date.
    const std::string_view text = element.text().get();
    const std::string_view value = Trimmed(text);
    switch (field.Kind) {
    case TFieldKind::Integer: {
        std::int64_t number = 0;
        if (!ParseNumber(value, number))
            BadValue(item, field, text);
        item.SetFieldByName(field.Name, TVariant(number));
        break;
    }
    case TFieldKind::String: item.SetFieldByName(field.Name, TVariant(LineBreaksRestored(text))); break;
    case TFieldKind::Enumeration: {
        if (field.TypeName != "Boolean")
            throw EItemXmlError(item.ClassName() + "." + field.Name + " is of unknown type");
        bool flag = false;
        if (!ParseBoolean(value, flag))
            BadValue(item, field, text);
        item.SetFieldByName(field.Name, TVariant(flag));
        break;
    }
    case TFieldKind::Float:
        if (field.TypeName == "TDateTime") {
            TDateTime dateTime;
            if (!ParseDateTime(value, dateTime))
                BadValue(item, field, text);
            item.SetFieldByName(field.Name, TVariant(dateTime));
        } else {
            double number = 0;
            if (!ParseNumber(value, number))
                BadValue(item, field, text);
            item.SetFieldByName(field.Name, TVariant(number));
        }
        break;
    case TFieldKind::Class: {
        if (!field.IsList())
            throw EItemXmlError(item.ClassName() + "." + field.Name + " is of unknown class type");
        // A list that is not read is skipped without an error, unlike a class field that is not a
        // list.
        if (!IsListRead(field.Name))
            return;
        // A list found inside another record fills the export item's list of the same name, while
        // an event's states stay with their event.
        TItem &owner = field.Name == "EventStates" ? item : static_cast<TItem &>(*FExportItem);
        // Looked up again in the owner's class, since field describes the record at hand, which
        // need not be the owner.
        const TItemField *listField = owner.ItemClass()->FindField(field.Name);
        if (!listField || !listField->IsList())
            return;
        ReadItems(element, *listField->List(owner), depth + 1);
        break;
    }
    }
}

} // namespace model
