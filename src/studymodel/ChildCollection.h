#pragma once

#include <string>
#include <vector>

#include "support/TextRules.h"

// Helpers for the records' child collections: children are held by value in insertion order,
// and a key lookup ignores letter case, the first match winning.
namespace studymodel_detail {

template <class T, class KeyOf>
T* FindByKey(std::vector<T>& children, const std::string& key, KeyOf keyOf) {
    for (T& child : children) {
        if (EqualsNoCase(keyOf(child), key)) {
            return &child;
        }
    }
    return nullptr;
}

template <class T, class KeyOf>
const T* FindByKey(const std::vector<T>& children, const std::string& key, KeyOf keyOf) {
    for (const T& child : children) {
        if (EqualsNoCase(keyOf(child), key)) {
            return &child;
        }
    }
    return nullptr;
}

// Appends a copy of child unless a child with the same key is already there; the record
// already stored wins and keeps its own fields and children.
template <class T, class KeyOf>
void AddUnique(std::vector<T>& children, const T& child, KeyOf keyOf) {
    if (FindByKey(children, keyOf(child), keyOf) == nullptr) {
        children.push_back(child);
    }
}

// Replaces target's children by source's, each through the duplicate check of AddUnique.
template <class T, class KeyOf>
void CopyUnique(std::vector<T>& target, const std::vector<T>& source, KeyOf keyOf) {
    target.clear();
    for (const T& child : source) {
        AddUnique(target, child, keyOf);
    }
}

}  // namespace studymodel_detail
