#pragma once

#include "KroShare/uKroObject.h"

#include <memory>
#include <string>

namespace kroshare {

// A value as a field: its description, name and kind, as text.
class IPersistenceField {
public:
    virtual ~IPersistenceField() = default;
    virtual std::string FieldDescription() const = 0;
    virtual std::string FieldName() const = 0;
    virtual int FieldType() const = 0;
    virtual void Assign(const IPersistenceField &other) = 0;
    virtual std::string AsString() const = 0;
};

// A value that is an object reference.
class IObject {
public:
    virtual ~IObject() = default;
    virtual TObject *GetValue() const = 0;
    virtual void SetValue(TObject *value) = 0;
};

// Wraps an object reference (not owned) so that it can travel as a value,
// for instance in an event.
class TAsObject final : public IPersistenceField, public IObject {
public:
    static constexpr int ObjectFieldType = 7;

    explicit TAsObject(TObject *value, std::string fieldName = {})
        : FValue(value), FFieldName(std::move(fieldName))
    {
    }

    TObject *GetValue() const override { return FValue; }
    void SetValue(TObject *value) override { FValue = value; }

    std::string FieldDescription() const override { return "Object"; }
    std::string FieldName() const override { return FFieldName; }
    int FieldType() const override { return ObjectFieldType; }
    // Takes the other wrapper's reference; EConvertError when the other
    // field holds no object.
    void Assign(const IPersistenceField &other) override;
    // The reference in upper-case hexadecimal, at least 8 digits.
    std::string AsString() const override;

private:
    TObject *FValue;
    std::string FFieldName;
};

std::shared_ptr<TAsObject> AsObject(TObject *object, std::string fieldName = {});

} // namespace kroshare
