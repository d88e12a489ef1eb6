/*
 * Checks or converts the text of four user fields before it is stored. Each ValidateAndConvert
 * method gets the new value by reference: it throws to refuse the value, returns to accept it, or
 * rewrites it in place. The two number fields share CheckNumber, and refusals that name a
 * character use Shown to make it readable.
 */
#include "model/users/uCvUser_Rules.h"

#include "KroShare/uKroStrings.h"

#include <string_view>

namespace model {

namespace {

// The cast matters where char is signed: bytes of multi-byte characters would be negative there
// and would count as control characters.
bool IsControl(char c)
{
    return static_cast<unsigned char>(c) < 0x20;
}

// The character at the start of the text as a message shows it: a control
// character as "#<code>", any other as itself, a multi-byte one whole.
std::string Shown(std::string_view text)
{
    // The text must not be empty, as front() needs a character; callers pass the rest of the value
    // from an index inside it.
    const auto lead = static_cast<unsigned char>(text.front());
    if (lead < 0x20)
        return "#" + std::to_string(lead);
    std::size_t length = 1;
    // In UTF-8 a lead byte is 0xC0 or above and continuation bytes have the top bits 10. For the
    // bytes C3 A9 the length grows from 1 to 2, so the message does not cut the character in half.
    if (lead >= 0xC0)
        while (length < text.size() && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
            ++length;
    return std::string(text.substr(0, length));
}

bool IsPhoneCharacter(char c)
{
    return (c >= '0' && c <= '9') || c == ' ' || c == '\'' || c == '(' || c == ')' || c == '+' || c == '-';
}

// An empty value passes, since the loop has nothing to refuse. Otherwise the first bad character
// is reported: "12x4" stops at index 2 and names "x".
void CheckNumber(std::string_view value, const char *what)
{
    for (std::size_t i = 0; i < value.size(); ++i)
        if (!IsPhoneCharacter(value[i]))
            throw EItemRuleException(Shown(value.substr(i)) + " is not a valid character for a " + what + ".");
}

} // namespace

void TCvUser_Rules::ValidateAndConvert_EMail(TCvUser &, std::string &value)
{
    // An empty address means none is given, so it must leave before the tests for "@" and ".".
    if (value.empty())
        return;
    for (std::size_t i = 0; i < value.size(); ++i)
        if (IsControl(value[i]))
            throw EItemRuleException("An email address must not have " + Shown(std::string_view(value).substr(i))
                                     + " in it");
    if (value.find('@') == std::string::npos)
        throw EItemRuleException("An email address must have an '@' in it");
    if (value.find('.') == std::string::npos)
        throw EItemRuleException("An email address must have a '.' in it");
}

void TCvUser_Rules::ValidateAndConvert_PhoneNumber(TCvUser &, std::string &value)
{
    CheckNumber(value, "phone number");
}

void TCvUser_Rules::ValidateAndConvert_SMSNumber(TCvUser &, std::string &value)
{
    CheckNumber(value, "SMS number");
}

void TCvUser_Rules::ValidateAndConvert_UserName(TCvUser &, std::string &value)
{
    // The converted text replaces the caller's value, which is how the upper-case form gets into
    // the field.
    value = UpperCase(value);
}

} // namespace model
