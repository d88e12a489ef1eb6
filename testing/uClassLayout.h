#pragma once

// Table-driven checks of record classes: names, key, version, field order
// and widths are part of the database, record XML and the call protocol, so
// each family of record classes lists them once and these checks compare.

#include "KroShare/uItem.h"

#include <functional>
#include <span>
#include <string>
#include <vector>

using namespace kroshare;

struct TClassLayout {
    TItemClass Class;
    const char *ClassName;
    const char *TagName;
    const char *PrimaryField;
    int ObjectVersion;
    // Each field as Name:TypeName, the maximum length behind string types
    // ("SiteName:string32"), inherited fields first, separated by blanks.
    const char *Fields;
};

// The class's field table in the form of TClassLayout::Fields.
std::string FieldsText(const TItemClassInfo &itemClass);

// Class name, tag name, primary field, object version and fields.
void ExpectClassLayouts(std::span<const TClassLayout> layouts);

// Every string field keeps at most its width through the generic setter (as
// record XML and the database fill it); unlimited texts stay whole.
void ExpectStringFieldsCut(std::span<const TClassLayout> layouts);

// The problem lines registration makes for the system's known compact-name
// clashes ("ReIt already exists in item tagging").
const std::vector<std::string> &KnownTagClashes();

// Registering (twice over) adds no problem line but the known clashes, and
// every class is found by class name, tag name and compact tag name (a
// clashing compact name finds the class registered first).
void ExpectRegisteredByEveryName(std::span<const TClassLayout> layouts, const std::function<void()> &registerClasses);
