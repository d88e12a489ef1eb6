#include "services/uLocaleDateText.h"

#include <locale.h>

#include <memory>
#include <type_traits>

namespace services {

std::string LocaleDateText(const std::tm &parts, bool withTime)
{
    const std::unique_ptr<std::remove_pointer_t<locale_t>, decltype(&freelocale)> locale(
        newlocale(LC_TIME_MASK, "", nullptr), &freelocale);
    char text[128] = {};
    const char *format = withTime ? "%x %X" : "%x";
    const std::size_t length = locale ? strftime_l(text, sizeof text, format, &parts, locale.get())
                                      : std::strftime(text, sizeof text, format, &parts);
    return std::string(text, length);
}

} // namespace services
