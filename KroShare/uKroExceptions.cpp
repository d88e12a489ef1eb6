#include "KroShare/uKroExceptions.h"

#include <new>

namespace kroshare {

std::string ExceptionClassName(const std::exception &e)
{
    if (const auto *own = dynamic_cast<const Exception *>(&e))
        return own->ClassName();
    if (dynamic_cast<const std::bad_alloc *>(&e))
        return "EOutOfMemory";
    return "Exception";
}

} // namespace kroshare
