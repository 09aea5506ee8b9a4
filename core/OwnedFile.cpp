#include "core/OwnedFile.h"

#include "core/Errors.h"

#include <utility>

namespace tellaro {

OwnedFile::OwnedFile(OwnedFile&& other) noexcept
    : m_handle(std::exchange(other.m_handle, NoFile))
{ }

OwnedFile& OwnedFile::operator=(OwnedFile&& other) noexcept
{
    if (this != &other) {
        Drop();
        m_handle = std::exchange(other.m_handle, NoFile);
    }
    return *this;
}

OwnedFile OwnedFile::Open(const std::string& path, OpenFor how, int& code)
{
    return OwnedFile(ActiveFilePrimitives().open(path, how, code));
}

void OwnedFile::Close()
{
    if (m_handle == NoFile)
        return;
    if (const int failure = ActiveFilePrimitives().close(std::exchange(m_handle, NoFile)); failure != 0)
        throw FileErrorFromCode(failure);
}

void OwnedFile::Drop() noexcept
{
    if (m_handle == NoFile)
        return;
    try {
        ActiveFilePrimitives().close(std::exchange(m_handle, NoFile));
    } catch (...) {
        // Given up: nobody is told.
    }
}

} // namespace tellaro
