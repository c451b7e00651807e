/*
 * Sorts its own copy, so the caller's list keeps its order; stable_sort preserves equal names'
 * order.
 */
#include "protocol/FormFields.h"

#include <algorithm>

#include "support/TextRules.h"

std::vector<FormField> SortedFields(std::vector<FormField> fields) {
    std::stable_sort(fields.begin(), fields.end(), [](const FormField& a, const FormField& b) {
        return LessNoCase(a.name, b.name);
    });
    return fields;
}
