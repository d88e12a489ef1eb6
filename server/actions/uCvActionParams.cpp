/*
 * Turns the parameters of queued actions into one line of comma text and back, so that a request
 * can wait in the queue as a plain string. Each encoder writes its fields in the fixed order in
 * which its decoder picks them by position, so the two must be changed together. The small helpers
 * in front read single fields and report failure in two ways, as an empty optional or as an
 * exception, and each decoder builds its own error behaviour on one of them.
 */
#include "server/actions/uCvActionParams.h"

#include "KroShare/uKroStrings.h"
#include "KroShare/uKroUtils.h"
#include "server/actions/uCvAction.h"

#include <optional>
#include <vector>

namespace server {

namespace {

std::optional<int> IntegerOf(std::string_view text)
{
    int value = 0;
    return TryStrToInt(text, value) ? std::optional(value) : std::nullopt;
}

int StrToInt(const std::string &text)
{
    if (const std::optional<int> value = IntegerOf(text))
        return *value;
    throw EConvertError("'" + text + "' is not a valid integer value");
}

const std::string &Field(const std::vector<std::string> &fields, std::size_t index)
{
    if (index >= fields.size())
        throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    return fields[index];
}

// The memory types of "0.1.2"; nothing for any unreadable entry.
std::optional<TIntegerList> TypesOf(std::string_view text)
{
    TIntegerList types;
    // An empty list is encoded as empty text, so this is a valid result; the loop would instead
    // try to read an empty entry as a number.
    if (text.empty())
        return types;
    for (std::size_t start = 0;;) {
        const std::size_t dot = text.find('.', start);
        // For the last entry dot is npos, and the huge length that results makes substr run to the
        // end of the text.
        const std::optional<int> type = IntegerOf(text.substr(start, dot - start));
        if (!type)
            return std::nullopt;
        types.Add(*type);
        if (dot == std::string_view::npos)
            return types;
        start = dot + 1;
    }
}

} // namespace

std::string EncodeActnGetEventsParams(int id, bool flag)
{
    return WriteCommaText({std::to_string(id), flag ? "-1" : "0"});
}

TActnGetEventsParams DecodeActnGetEventsParams(std::string_view text)
{
    const auto failure = [&] {
        return EActionParamDecode("Error decoding R3300ID from param string. Param string=" + std::string(text));
    };
    const std::vector<std::string> fields = ReadCommaText(text);
    // The size test also covers the use of fields[1] below; fields after the second are ignored.
    const std::optional<int> id = fields.size() >= 2 ? IntegerOf(fields[0]) : std::nullopt;
    if (!id)
        throw failure();
    try {
        return {*id, StrToBool(fields[1])};
    } catch (const EConvertError &) {
        throw failure();
    }
}

std::string EncodeActnLogCleanParams(int age, std::string_view mask)
{
    return WriteCommaText({std::to_string(age), std::string(mask)});
}

TActnLogCleanParams DecodeActnLogCleanParams(std::string_view text)
{
    const std::vector<std::string> fields = ReadCommaText(text);
    TActnLogCleanParams params;
    // The age is converted before the mask is looked up, so a lone unreadable field raises the
    // conversion error, not the list error.
    params.Age = StrToInt(Field(fields, 0));
    params.Mask = Field(fields, 1);
    return params;
}

std::string EncodeActnStartMemoryDownloads(int controllerId, int stringNumber, const TIntegerList &memoryTypes,
                                           bool deleteMemories)
{
    std::string types;
    for (int i = 0; i < memoryTypes.Count(); ++i) {
        if (i > 0)
            types += '.';
        // Types 0, 1 and 2 become "0.1.2": the dot keeps the list within one comma-text field, and
        // the decoder insists on four.
        types += std::to_string(memoryTypes.Get(i));
    }
    return WriteCommaText(
        {std::to_string(controllerId), std::to_string(stringNumber), deleteMemories ? "Y" : "N", types});
}

TActnStartMemoryDownloads DecodeActnStartMemoryDownloads(std::string_view text)
{
    const std::vector<std::string> fields = ReadCommaText(text);
    std::optional<int> controller;
    std::optional<int> string;
    std::optional<TIntegerList> types;
    // With another field count all three stay empty, so the one check below catches both cases
    // before fields[2] is read.
    if (fields.size() == 4) {
        controller = IntegerOf(fields[0]);
        string = IntegerOf(fields[1]);
        types = TypesOf(fields[3]);
    }
    if (!controller || !string || !types)
        throw EActionParamDecode("Error decoding parameters for start memory download action:" + std::string(text));
    TActnStartMemoryDownloads params;
    params.ControllerID = *controller;
    params.StringNumber = *string;
    params.MemoryTypes = std::move(*types);
    // Only an exact "Y" deletes; other text, "y" included, keeps the memories.
    params.DeleteMemories = fields[2] == "Y";
    return params;
}

} // namespace server
