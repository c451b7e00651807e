#include "protocol/FormFields.h"

#include <algorithm>

#include "protocol/TextFold.h"

std::vector<FormField> SortedFields(std::vector<FormField> fields) {
    std::stable_sort(fields.begin(), fields.end(), [](const FormField& a, const FormField& b) {
        return LessFolded(a.name, b.name);
    });
    return fields;
}
