// Memory tables: in-memory lists of fixed-size entries.
//
// Positions are 1-based, as the screens count them; position 0 and positions
// past the end read as "no entry" (mt_get returns nullptr). A table is owned
// by the procedure that builds it and freed before that procedure returns.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

template <typename T>
struct MemTable {
    std::vector<T> rows;
};

template <typename T>
size_t mt_count(const MemTable<T>& t) {
    return t.rows.size();
}

template <typename T>
void mt_append(MemTable<T>& t, const T& e) {
    t.rows.push_back(e);
}

// Inserts after every entry that does not sort after e, so equal keys keep
// their order of arrival. Returns the new entry's position.
template <typename T, typename Less>
size_t mt_insert_sorted(MemTable<T>& t, const T& e, Less less) {
    auto it = std::upper_bound(t.rows.begin(), t.rows.end(), e, less);
    size_t pos = (size_t)(it - t.rows.begin());
    t.rows.insert(it, e);
    return pos + 1;
}

template <typename T>
T* mt_get(MemTable<T>& t, size_t pos) {
    return pos >= 1 && pos <= t.rows.size() ? &t.rows[pos - 1] : nullptr;
}

template <typename T>
const T* mt_get(const MemTable<T>& t, size_t pos) {
    return pos >= 1 && pos <= t.rows.size() ? &t.rows[pos - 1] : nullptr;
}

// Position of the first entry for which match(entry) holds; 0 when none.
template <typename T, typename Match>
size_t mt_find(const MemTable<T>& t, Match match) {
    for (size_t i = 0; i < t.rows.size(); i++)
        if (match(t.rows[i])) return i + 1;
    return 0;
}

// In a table sorted by less: position of the first entry not below key; 0
// when every entry sorts below it.
template <typename T, typename Less>
size_t mt_lower_bound(const MemTable<T>& t, const T& key, Less less) {
    auto it = std::lower_bound(t.rows.begin(), t.rows.end(), key, less);
    return it == t.rows.end() ? 0 : (size_t)(it - t.rows.begin()) + 1;
}

template <typename T>
bool mt_delete(MemTable<T>& t, size_t pos) {
    if (pos < 1 || pos > t.rows.size()) return false;
    t.rows.erase(t.rows.begin() + (long)(pos - 1));
    return true;
}

// Stable sort on one field (or any strict ordering).
template <typename T, typename Less>
void mt_sort(MemTable<T>& t, Less less) {
    std::stable_sort(t.rows.begin(), t.rows.end(), less);
}

template <typename T>
void mt_free(MemTable<T>& t) {
    std::vector<T>().swap(t.rows);
}
