#pragma once

#include <compare>
#include <cstddef>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tellaro::db {

// A table's raw records, all of one size, kept one after the other in one
// buffer, as the data file's blocks hold them: the memory a table takes is
// its records' bytes, however small each record is. Records are handed out as
// views, valid until the list next changes.
//
// A record put in must be exactly RecordSize() bytes, and that at least one
// (std::invalid_argument otherwise: a fault of the caller, not of a file).
class RecordList
{
public:
    class const_iterator
    {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = std::string_view;
        using difference_type = std::ptrdiff_t;
        using reference = std::string_view;
        using pointer = void;

        const_iterator() = default;
        std::string_view operator*() const { return (*m_list)[m_index]; }
        std::string_view operator[](difference_type n) const
        {
            return (*m_list)[static_cast<std::size_t>(static_cast<difference_type>(m_index) + n)];
        }
        const_iterator& operator++() { return *this += 1; }
        const_iterator operator++(int) { return std::exchange(*this, *this + 1); }
        const_iterator& operator--() { return *this -= 1; }
        const_iterator operator--(int) { return std::exchange(*this, *this - 1); }
        const_iterator& operator+=(difference_type n)
        {
            m_index = static_cast<std::size_t>(static_cast<difference_type>(m_index) + n);
            return *this;
        }
        const_iterator& operator-=(difference_type n) { return *this += -n; }
        friend const_iterator operator+(const_iterator it, difference_type n) { return it += n; }
        friend const_iterator operator+(difference_type n, const_iterator it) { return it += n; }
        friend const_iterator operator-(const_iterator it, difference_type n) { return it -= n; }
        friend difference_type operator-(const const_iterator& a, const const_iterator& b)
        {
            return static_cast<difference_type>(a.m_index) - static_cast<difference_type>(b.m_index);
        }
        friend bool operator==(const const_iterator& a, const const_iterator& b)
        {
            return a.m_index == b.m_index;
        }
        friend auto operator<=>(const const_iterator& a, const const_iterator& b)
        {
            return a.m_index <=> b.m_index;
        }

    private:
        friend class RecordList;
        const_iterator(const RecordList* list, std::size_t index)
            : m_list(list)
            , m_index(index)
        { }
        const RecordList* m_list = nullptr;
        std::size_t m_index = 0;
    };
    using iterator = const_iterator;
    using value_type = std::string_view;
    using size_type = std::size_t;

    explicit RecordList(std::size_t recordSize = 0)
        : m_recordSize(recordSize)
    { }
    // Takes `records` (whole records, one after the other) as its buffer,
    // without a copy.
    RecordList(std::size_t recordSize, std::string&& records);

    std::size_t RecordSize() const { return m_recordSize; }
    std::size_t size() const { return m_recordSize == 0 ? 0 : m_bytes.size() / m_recordSize; }
    bool empty() const { return m_bytes.empty(); }
    std::string_view operator[](std::size_t i) const
    {
        return std::string_view(m_bytes).substr(i * m_recordSize, m_recordSize);
    }
    const_iterator begin() const { return { this, 0 }; }
    const_iterator end() const { return { this, size() }; }
    // Every record, one after the other.
    std::string_view Bytes() const { return m_bytes; }

    void reserve(std::size_t records) { m_bytes.reserve(records * m_recordSize); }
    void clear() { m_bytes.clear(); }
    void set(std::size_t i, std::string_view record);
    void insert(std::size_t i, std::string_view record);
    void erase(std::size_t i);
    void push_back(std::string_view record) { insert(size(), record); }
    // Whole records, one after the other.
    void AppendBytes(std::string_view records);

    // A copy as separate strings (for a caller that compares or prints them).
    std::vector<std::string> ToStrings() const;

    friend bool operator==(const RecordList& a, const RecordList& b)
    {
        return a.m_recordSize == b.m_recordSize && a.m_bytes == b.m_bytes;
    }

private:
    void CheckSize(std::size_t bytes) const;

    std::size_t m_recordSize;
    std::string m_bytes;
};

} // namespace tellaro::db
