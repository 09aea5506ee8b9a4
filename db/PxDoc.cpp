#include "db/PxDoc.h"

#include <new>

namespace tellaro::db {

PxDoc::PxDoc()
    : m_px(&PxLibrary::Active().Functions())
{
    m_doc = m_px->new3(&PxDoc::OnError, nullptr, nullptr, nullptr, this);
    if (m_doc == nullptr)
        throw std::bad_alloc();
}

PxDoc::~PxDoc()
{
    if (m_open)
        m_px->close(m_doc);
    m_px->delete_(m_doc);
}

std::string PxDoc::LastError() const
{
    return m_error.empty() ? std::string("unknown error") : m_error;
}

void PxDoc::OnError(pxdoc_t*, int type, const char* message, void* data)
{
    auto* self = static_cast<PxDoc*>(data);
    if (self != nullptr && type != PX_Warning && message != nullptr)
        self->m_error = message;
}

} // namespace tellaro::db
