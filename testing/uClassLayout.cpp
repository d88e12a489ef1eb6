/*
 * Compares record classes with tables of their expected layout, and tests how they cut strings and
 * how they are found after registration. The checks use expectations that do not end the test,
 * under a trace that names the class, so one run can report several differing classes. The
 * registration check relies on the list of known clashes both to accept problem lines and to
 * decide which compact names it can look up.
 */
#include "testing/uClassLayout.h"

#include <gtest/gtest.h>

#include <algorithm>

std::string FieldsText(const TItemClassInfo &itemClass)
{
    std::string text;
    for (const TItemField &field : itemClass.Fields()) {
        if (!text.empty())
            text += ' ';
        text += field.Name + ":" + field.TypeName;
        // Only a positive maximum is written out, so a string of width 32 ends in "string32" and
        // an unlimited one has no number.
        if (field.MaxLength > 0)
            text += std::to_string(field.MaxLength);
    }
    return text;
}

void ExpectClassLayouts(std::span<const TClassLayout> layouts)
{
    for (const TClassLayout &layout : layouts) {
        SCOPED_TRACE(layout.ClassName);
        const TItemClassInfo &itemClass = *layout.Class;
        EXPECT_EQ(itemClass.ClassName(), layout.ClassName);
        EXPECT_EQ(itemClass.TagName(), layout.TagName);
        EXPECT_EQ(itemClass.PrimaryField(), layout.PrimaryField);
        EXPECT_EQ(itemClass.ObjectVersion(), layout.ObjectVersion);
        EXPECT_EQ(FieldsText(itemClass), layout.Fields);
    }
}

void ExpectStringFieldsCut(std::span<const TClassLayout> layouts)
{
    for (const TClassLayout &layout : layouts) {
        // A class that cannot create a record has nothing to fill and is passed over.
        if (!layout.Class->CanCreate())
            continue;
        auto record = layout.Class->Create();
        for (const TItemField &field : layout.Class->Fields()) {
            if (field.Kind != TFieldKind::String)
                continue;
            SCOPED_TRACE(std::string(layout.ClassName) + "." + field.Name);
            // One character more than the width is written: a width of 32 gets 33 characters and
            // must keep 32. An unlimited field gets 100001 and must keep them all.
            const std::size_t width = field.MaxLength > 0 ? static_cast<std::size_t>(field.MaxLength) : 100000;
            record->SetFieldByName(field.Name, std::string(width + 1, 'x'));
            const std::size_t kept = field.MaxLength > 0 ? width : width + 1;
            EXPECT_EQ(record->GetFieldByName(field.Name).AsString().size(), kept);
        }
        record->EndUpdate();
    }
}

// The lines are compared whole with those of the registration, so their wording must match it
// exactly.
const std::vector<std::string> &KnownTagClashes()
{
    // Compact tag names that two classes of the system share: the first
    // class registered keeps the name. Nothing looks records up by them.
    static const std::vector<std::string> lines{
        "ReIt already exists in item tagging",
        // Lithium cell extremes 1 and 2 differ only in a digit, which compact names drop.
        "DeInLiMaCeVo already exists in item tagging",
        "DeInLiMiCeVo already exists in item tagging",
        "DeInLiMiCeVoLo already exists in item tagging",
        "DeInLiMaCeTe already exists in item tagging",
        "DeInLiMaCeTeLo already exists in item tagging",
        "DeInLiMiCeTe already exists in item tagging",
        "DeInLiMiCeTeLo already exists in item tagging",
        // The R3300 and R3302 alarm types; the R3302's is registered first.
        "R3AlTy already exists in item tagging",
    };
    return lines;
}

void ExpectRegisteredByEveryName(std::span<const TClassLayout> layouts, const std::function<void()> &registerClasses)
{
    registerClasses();
    // The second call shows that registering again adds no new kind of problem line.
    registerClasses();
    const std::vector<std::string> &known = KnownTagClashes();
    // The check goes one way: an unknown line fails, but a known clash that did not occur is
    // accepted, so a caller may register only some of the classes.
    for (const std::string &line : ItemRegistrationProblems())
        EXPECT_NE(std::find(known.begin(), known.end(), line), known.end()) << line;

    for (const TClassLayout &layout : layouts) {
        SCOPED_TRACE(layout.ClassName);
        EXPECT_EQ(ItemClassByName(layout.ClassName), layout.Class);
        EXPECT_EQ(ItemClassByTagName(layout.TagName), layout.Class);
        const std::string compact = layout.Class->CompactTagName();
        // A shared compact name may belong to another class, so its lookup is not compared. For
        // "ReIt" the line built here is in the list and the check is skipped.
        const bool shared = std::find(known.begin(), known.end(), compact + " already exists in item tagging") != known.end();
        if (!shared) {
            EXPECT_EQ(ItemClassByCompactTagName(compact), layout.Class);
        }
    }
}
