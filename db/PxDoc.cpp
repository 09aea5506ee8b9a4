#include "db/PxDoc.h"

#include <mutex>
#include <new>

namespace tellaro::db {

PxDoc::PxDoc()
{
    static std::once_flag booted;
    std::call_once(booted, [] { PX_boot(); });
    m_doc = PX_new3(&PxDoc::OnError, nullptr, nullptr, nullptr, this);
    if (m_doc == nullptr)
        throw std::bad_alloc();
}

PxDoc::~PxDoc()
{
    if (m_open)
        PX_close(m_doc);
    PX_delete(m_doc);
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
