/*
 * Assigns an object reference from another field, writes it as text and wraps it for shared use.
 */
#include "KroShare/uITypes.h"

#include "KroShare/uKroExceptions.h"

#include <cinttypes>
#include <cstdint>
#include <cstdio>

namespace kroshare {

void TAsObject::Assign(const IPersistenceField &other)
{
    // The two interfaces are unrelated, so only a run-time cast finds the object side.
    const auto *object = dynamic_cast<const IObject *>(&other);
    if (!object)
        throw EConvertError("Cannot assign " + other.FieldDescription() + " to Object");
    FValue = object->GetValue();
}

std::string TAsObject::AsString() const
{
    // Two digits per byte and the NUL: 17 characters for 8-byte pointers.
    char text[2 * sizeof(std::uintptr_t) + 1];
    std::snprintf(text, sizeof text, "%08" PRIXPTR, reinterpret_cast<std::uintptr_t>(FValue));
    return text;
}

std::shared_ptr<TAsObject> AsObject(TObject *object, std::string fieldName)
{
    return std::make_shared<TAsObject>(object, std::move(fieldName));
}

} // namespace kroshare
