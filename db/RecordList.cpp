#include "db/RecordList.h"

#include <stdexcept>

namespace tellaro::db {

namespace {

[[noreturn]] void WrongSize(std::size_t bytes, std::size_t recordSize)
{
    throw std::invalid_argument(
        std::to_string(bytes) + " bytes given for records of " + std::to_string(recordSize) + " bytes each");
}

} // namespace

RecordList::RecordList(std::size_t recordSize, std::string&& records)
    : m_recordSize(recordSize)
{
    CheckSize(records.size());
    m_bytes = std::move(records);
}

void RecordList::CheckSize(std::size_t bytes) const
{
    if (m_recordSize == 0 || bytes % m_recordSize != 0)
        WrongSize(bytes, m_recordSize);
}

void RecordList::set(std::size_t i, std::string_view record)
{
    if (record.size() != m_recordSize)
        WrongSize(record.size(), m_recordSize);
    m_bytes.replace(i * m_recordSize, m_recordSize, record);
}

void RecordList::insert(std::size_t i, std::string_view record)
{
    if (record.size() != m_recordSize || m_recordSize == 0)
        WrongSize(record.size(), m_recordSize);
    m_bytes.insert(i * m_recordSize, record);
}

void RecordList::erase(std::size_t i)
{
    m_bytes.erase(i * m_recordSize, m_recordSize);
}

void RecordList::AppendBytes(std::string_view records)
{
    CheckSize(records.size());
    m_bytes.append(records);
}

std::vector<std::string> RecordList::ToStrings() const
{
    std::vector<std::string> out;
    out.reserve(size());
    for (const std::string_view r : *this)
        out.emplace_back(r);
    return out;
}

} // namespace tellaro::db
