#pragma once

#include <atomic>
#include <mutex>
#include <string>

extern "C" {
#include <paradox.h>
}

namespace tellaro::db {

// pxlib, loaded when it is first needed instead of when the program starts:
// its shared library brings gio, gobject, libxml2 and more with it, and only
// writing a table needs it (reading uses Tellaro's own reader). The library
// is opened once per process (RTLD_NOW | RTLD_LOCAL) and stays loaded; every
// pxlib function Tellaro calls goes through the table Functions().
//
// When the library or one of its functions is missing, Functions() throws
// TableError "The Paradox library <file> cannot be loaded: <reason>" on every
// call, before anything is written.
class PxLibrary
{
public:
    struct Table
    {
        decltype(&::PX_boot) boot = nullptr;
        decltype(&::PX_new3) new3 = nullptr;
        decltype(&::PX_open_fp) open_fp = nullptr;
        decltype(&::PX_create_fp) create_fp = nullptr;
        decltype(&::PX_close) close = nullptr;
        decltype(&::PX_delete) delete_ = nullptr;
        decltype(&::PX_get_record) get_record = nullptr;
        decltype(&::PX_get_num_records) get_num_records = nullptr;
        decltype(&::PX_get_recordsize) get_recordsize = nullptr;
        decltype(&::PX_get_num_fields) get_num_fields = nullptr;
        decltype(&::PX_read_primary_index) read_primary_index = nullptr;
        decltype(&::PX_write_primary_index) write_primary_index = nullptr;
        decltype(&::PX_set_value) set_value = nullptr;
        decltype(&::PX_set_tablename) set_tablename = nullptr;
        decltype(&::PX_strdup) strdup = nullptr;
    };

    // The library file the program uses: "libpx.so.0" ("pxlib.dll" on Windows).
    static const char* const DefaultFileName;

    // Nothing is loaded until Functions() is first called.
    explicit PxLibrary(std::string fileName);
    ~PxLibrary();
    PxLibrary(const PxLibrary&) = delete;
    PxLibrary& operator=(const PxLibrary&) = delete;

    // Loads the library on the first call (thread-safe; later calls wait for
    // the first) and returns its functions. Throws TableError when it cannot
    // be loaded; the failure is kept, so the library is tried only once.
    const Table& Functions() const;
    const std::string& FileName() const { return m_fileName; }

    // The library the table layer uses: DefaultFileName unless a test put
    // another in its place.
    static const PxLibrary& Active();
    // Makes library the one Active() returns (nullptr: the default again)
    // and returns the one before. For tests: they load a library that does
    // not exist to see writes fail cleanly.
    static const PxLibrary* ReplaceActiveForTesting(const PxLibrary* library);

private:
    void Load() const;

    std::string m_fileName;
    mutable std::once_flag m_once;
    mutable void* m_handle = nullptr;
    mutable Table m_table;
    mutable std::string m_error;

    static std::atomic<const PxLibrary*> s_replacement;
};

} // namespace tellaro::db
