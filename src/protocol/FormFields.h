#pragma once

#include <string>
#include <vector>

// What kind of field AddParam adds: a text value, or a local file path whose bytes are sent.
enum ParamKind : int {
    PARAM_TEXT = 0,
    PARAM_FILE = 1,
};

struct FormField {
    std::string name;
    std::string value;  // the text, or for PARAM_FILE the path exactly as passed
    ParamKind kind = PARAM_TEXT;
};

// The order in which fields go out: by name with ASCII letters folded to lower case, fields with
// equal names in the order they were added.
std::vector<FormField> SortedFields(std::vector<FormField> fields);
