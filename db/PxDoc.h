#pragma once

#include "db/PxLibrary.h"

#include <string>

namespace tellaro::db {

// One pxlib document with an error handler that keeps pxlib's last message
// instead of printing it. Closes and frees the document when it goes.
// Making one loads pxlib (PxLibrary::Active()) if it is not loaded yet and
// throws TableError when it cannot be.
class PxDoc
{
public:
    PxDoc();
    ~PxDoc();
    PxDoc(const PxDoc&) = delete;
    PxDoc& operator=(const PxDoc&) = delete;

    pxdoc_t* Get() const { return m_doc; }
    // pxlib's functions, to call on this document.
    const PxLibrary::Table& Px() const { return *m_px; }
    // Call after PX_open_fp / PX_create_fp succeeded, so the destructor closes it.
    void SetOpen() { m_open = true; }
    // pxlib's last error message, or "unknown error".
    std::string LastError() const;

private:
    static void OnError(pxdoc_t* doc, int type, const char* message, void* data);
    const PxLibrary::Table* m_px = nullptr;
    pxdoc_t* m_doc = nullptr;
    bool m_open = false;
    std::string m_error;
};

} // namespace tellaro::db
