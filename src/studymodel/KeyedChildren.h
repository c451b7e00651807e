#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "support/TextRules.h"

// A record's child collection: children held by value in insertion order, found by a text key
// that ignores letter case, the first match winning. Copying a collection keeps only the first
// of several children with one key, so every record copy drops repeated children on its way.
// push_back, emplace_back and assigning a list store straight in, as an archive read does; only
// Add and copies check the key.
template <class T, const std::string& (*KeyOf)(const T&)>
class KeyedChildren {
public:
    using value_type = T;
    using iterator = typename std::vector<T>::iterator;
    using const_iterator = typename std::vector<T>::const_iterator;

    KeyedChildren() = default;
    KeyedChildren(const KeyedChildren& other) { AddAll(other); }
    KeyedChildren(KeyedChildren&&) noexcept = default;
    KeyedChildren& operator=(const KeyedChildren& other) {
        if (this != &other) {
            m_items.clear();
            AddAll(other);
        }
        return *this;
    }
    KeyedChildren& operator=(KeyedChildren&&) noexcept = default;
    KeyedChildren& operator=(std::initializer_list<T> children) {
        m_items = children;
        return *this;
    }
    ~KeyedChildren() = default;

    T* Find(const std::string& key) {
        for (T& child : m_items) {
            if (EqualsNoCase(KeyOf(child), key)) {
                return &child;
            }
        }
        return nullptr;
    }
    const T* Find(const std::string& key) const {
        return const_cast<KeyedChildren*>(this)->Find(key);
    }

    // Appends a copy of child unless a child with the same key is already there; the one
    // already stored wins and keeps its own fields and children.
    void Add(const T& child) {
        if (Find(KeyOf(child)) == nullptr) {
            m_items.push_back(child);
        }
    }

    // The plain sequence, for code that reads the children as a vector.
    operator const std::vector<T>&() const noexcept { return m_items; }

    iterator begin() noexcept { return m_items.begin(); }
    iterator end() noexcept { return m_items.end(); }
    const_iterator begin() const noexcept { return m_items.begin(); }
    const_iterator end() const noexcept { return m_items.end(); }
    size_t size() const noexcept { return m_items.size(); }
    bool empty() const noexcept { return m_items.empty(); }
    T& operator[](size_t i) { return m_items[i]; }
    const T& operator[](size_t i) const { return m_items[i]; }
    T& at(size_t i) { return m_items.at(i); }
    const T& at(size_t i) const { return m_items.at(i); }
    T& back() { return m_items.back(); }
    const T& back() const { return m_items.back(); }
    void clear() noexcept { m_items.clear(); }
    void push_back(const T& child) { m_items.push_back(child); }
    void push_back(T&& child) { m_items.push_back(std::move(child)); }
    template <class... Args>
    T& emplace_back(Args&&... args) {
        return m_items.emplace_back(std::forward<Args>(args)...);
    }

private:
    void AddAll(const KeyedChildren& other) {
        for (const T& child : other.m_items) {
            Add(child);
        }
    }

    std::vector<T> m_items;
};
