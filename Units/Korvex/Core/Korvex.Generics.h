// SPDX-License-Identifier: MIT
// Dictionaries and lists with the operations the library adds, and TLookup<T>: a dictionary
// keyed by text that ignores letter case.
#pragma once

#include "Exceptions.h"

#include <QList>
#include <QString>

#include <algorithm>
#include <functional>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Korvex {

// Adding an existing key, reading a missing one.
class EListError : public Platform::Exception
{
public:
    using Platform::Exception::Exception;
    QString ClassName() const override { return QStringLiteral("EListError"); }
};

// Bob Jenkins' lookup3 hash (hashlittle) of len bytes at key.
quint32 HashLittle(const void* key, size_t len, quint32 initval);

// Equality and hashing of strings, each string converted first when a conversion is given.
// Without an equality function the converted strings compare ordinally; without a hash
// function the hash is HashLittle of the converted string's UTF-16 bytes with initial value 0.
class TStringComparer
{
public:
    using TConvert = std::function<QString(const QString&)>;
    using TGetHash = std::function<quint32(const QString&)>;
    using TIsEqual = std::function<bool(const QString&, const QString&)>;

    TStringComparer(TConvert convert, TIsEqual equal, TGetHash hash);
    virtual ~TStringComparer();

    virtual bool Equals(const QString& left, const QString& right) const;
    virtual quint32 GetHashCode(const QString& value) const;

private:
    TConvert FConvert;
    TGetHash FHash;
    TIsEqual FEqual;
};

// Compares strings upper-cased by the user's locale.
class TCaseInsensitiveComparer : public TStringComparer
{
public:
    explicit TCaseInsensitiveComparer(TGetHash hash = {}, TIsEqual equal = {});
    static QString Convert(const QString& value);
};

template<class K>
struct TDefaultHash
{
    size_t operator()(const K& key) const { return qHash(key); }
};

// A hash dictionary with the operations of the library: Add raises for an existing key, the
// item read for a missing one; Clone, Assign, Extract, KeyFromValue and Sort.
template<class K, class V, class Hash = TDefaultHash<K>, class Equal = std::equal_to<K>>
class TDictionary
{
public:
    using Map = std::unordered_map<K, V, Hash, Equal>;
    using TPair = std::pair<K, V>;

    explicit TDictionary(size_t capacity = 0, Hash hash = Hash(), Equal equal = Equal())
        : FItems(capacity, std::move(hash), std::move(equal))
    {
    }
    virtual ~TDictionary() = default;
    TDictionary(const TDictionary&) = default;
    TDictionary& operator=(const TDictionary&) = default;

    int Count() const { return int(FItems.size()); }
    void Add(const K& key, const V& value)
    {
        if (!FItems.emplace(key, value).second)
            throw EListError(QStringLiteral("Duplicates not allowed"));
    }
    // Replaces the value of an existing key; the key keeps the spelling it was added with.
    void AddOrSetValue(const K& key, const V& value) { FItems.insert_or_assign(key, value); }
    bool TryGetValue(const K& key, V& value) const
    {
        const auto found = FItems.find(key);
        if (found == FItems.end()) {
            value = V();
            return false;
        }
        value = found->second;
        return true;
    }
    bool ContainsKey(const K& key) const { return FItems.find(key) != FItems.end(); }
    const V& Item(const K& key) const
    {
        const auto found = FItems.find(key);
        if (found == FItems.end())
            throw EListError(QStringLiteral("Item not found"));
        return found->second;
    }
    void SetItem(const K& key, const V& value)
    {
        const auto found = FItems.find(key);
        if (found == FItems.end())
            throw EListError(QStringLiteral("Item not found"));
        found->second = value;
    }
    void Remove(const K& key) { FItems.erase(key); }
    void Clear() { FItems.clear(); }

    // A copy of the same kind, filled by Assign.
    std::unique_ptr<TDictionary> Clone() const
    {
        auto copy = std::make_unique<TDictionary>(FItems.size(), FItems.hash_function(), FItems.key_eq());
        copy->Assign(*this);
        return copy;
    }
    // Clears this dictionary and adds every pair of source in its order.
    void Assign(const TDictionary& source)
    {
        if (&source == this)
            return;
        Clear();
        for (const auto& [key, value] : source.FItems)
            Add(key, value);
    }
    // The value of key, removed from the dictionary; raises as Item does for a missing key.
    V Extract(const K& key)
    {
        const auto found = FItems.find(key);
        if (found == FItems.end())
            throw EListError(QStringLiteral("Item not found"));
        V value = std::move(found->second);
        FItems.erase(found);
        return value;
    }
    // The first key whose value equals value; the default key when none.
    K KeyFromValue(const V& value) const
    {
        for (const auto& [key, item] : FItems)
            if (item == value)
                return key;
        return K();
    }
    // All pairs, in a stable order by compare (negative: left before right).
    std::vector<TPair> Sort(const std::function<int(const TPair&, const TPair&)>& compare) const
    {
        std::vector<TPair> pairs(FItems.begin(), FItems.end());
        std::stable_sort(pairs.begin(), pairs.end(),
            [&compare](const TPair& a, const TPair& b) { return compare(a, b) < 0; });
        return pairs;
    }

    auto begin() const { return FItems.begin(); }
    auto end() const { return FItems.end(); }
    auto begin() { return FItems.begin(); }
    auto end() { return FItems.end(); }
    std::vector<K> Keys() const
    {
        std::vector<K> keys;
        for (const auto& pair : FItems)
            keys.push_back(pair.first);
        return keys;
    }
    std::vector<V> Values() const
    {
        std::vector<V> values;
        for (const auto& pair : FItems)
            values.push_back(pair.second);
        return values;
    }

private:
    Map FItems;
};

// Hash and equality of TLookup, shared with the comparer the table owns.
struct TLookupHash
{
    std::shared_ptr<const TStringComparer> comparer;
    size_t operator()(const QString& key) const { return comparer->GetHashCode(key); }
};
struct TLookupEqual
{
    std::shared_ptr<const TStringComparer> comparer;
    bool operator()(const QString& a, const QString& b) const { return comparer->Equals(a, b); }
};

// A dictionary from text keys to T that ignores letter case. Not thread-safe: a table shared
// between threads is locked with TObjectHelper::Lock by its users.
template<class T>
class TLookup : public TDictionary<QString, T, TLookupHash, TLookupEqual>
{
    using Base = TDictionary<QString, T, TLookupHash, TLookupEqual>;

public:
    // Raises EArgumentOutOfRangeException for a negative capacity.
    explicit TLookup(
        int capacity = 1, TStringComparer::TGetHash hash = {}, TStringComparer::TIsEqual equal = {})
        : TLookup(checkedCapacity(capacity),
            std::make_shared<const TCaseInsensitiveComparer>(std::move(hash), std::move(equal)))
    {
    }
    // Removes all entries.
    void Release() { this->Clear(); }

private:
    TLookup(size_t capacity, std::shared_ptr<const TStringComparer> comparer)
        : Base(capacity, TLookupHash { comparer }, TLookupEqual { comparer })
    {
    }
    static size_t checkedCapacity(int capacity)
    {
        if (capacity < 0)
            throw Platform::EArgumentOutOfRangeException(QStringLiteral("Argument out of range"));
        return size_t(capacity);
    }
};

// A list with the operations of the library.
template<class T>
class TList : public QList<T>
{
public:
    using QList<T>::QList;
    // Sorts in place, stable, by compare (negative: left before right).
    void Sort(const std::function<int(const T&, const T&)>& compare)
    {
        std::stable_sort(
            this->begin(), this->end(), [&compare](const T& a, const T& b) { return compare(a, b) < 0; });
    }
    int HIGH() const { return int(this->size()) - 1; }
};

// False for no list, else whether the list holds value.
template<class T>
bool Contains(const TList<T>* list, const T& value)
{
    return list && list->contains(value);
}

} // namespace Korvex
