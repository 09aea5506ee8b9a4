#include "db/PxLibrary.h"

#include "db/TableErrors.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace tellaro::db {

#ifdef _WIN32
const char* const PxLibrary::DefaultFileName = "pxlib.dll";
#else
const char* const PxLibrary::DefaultFileName = "libpx.so.0";
#endif

std::atomic<const PxLibrary*> PxLibrary::s_replacement { nullptr };

namespace {

#ifdef _WIN32

std::string LastSystemError()
{
    const DWORD code = ::GetLastError();
    char* text = nullptr;
    const DWORD n = ::FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string message = n > 0 && text != nullptr ? std::string(text, n) : "error " + std::to_string(code);
    if (text != nullptr)
        ::LocalFree(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' '))
        message.pop_back();
    return message;
}

void* OpenLibrary(const std::string& name, std::string& error)
{
    HMODULE module = ::LoadLibraryA(name.c_str());
    if (module == nullptr)
        error = LastSystemError();
    return reinterpret_cast<void*>(module);
}

void* FindSymbol(void* handle, const char* symbol, std::string& error)
{
    FARPROC address = ::GetProcAddress(reinterpret_cast<HMODULE>(handle), symbol);
    if (address == nullptr)
        error = std::string(symbol) + ": " + LastSystemError();
    return reinterpret_cast<void*>(address);
}

void CloseLibrary(void* handle)
{
    ::FreeLibrary(reinterpret_cast<HMODULE>(handle));
}

#else

std::string DlError(const std::string& fallback)
{
    const char* text = ::dlerror();
    return text != nullptr ? std::string(text) : fallback;
}

void* OpenLibrary(const std::string& name, std::string& error)
{
    void* handle = ::dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
        error = DlError("the library was not found");
    return handle;
}

void* FindSymbol(void* handle, const char* symbol, std::string& error)
{
    ::dlerror(); // a symbol's address may be null without an error: look at dlerror, not the address
    void* address = ::dlsym(handle, symbol);
    if (address == nullptr)
        error = DlError(std::string(symbol) + " is missing");
    return address;
}

void CloseLibrary(void* handle)
{
    ::dlclose(handle);
}

#endif

// Fills one entry of the table from the library; false (with the reason in
// error) when the function is missing.
template <typename Function>
bool Bind(void* handle, const char* symbol, Function& function, std::string& error)
{
    void* address = FindSymbol(handle, symbol, error);
    if (address == nullptr)
        return false;
    function = reinterpret_cast<Function>(address);
    return true;
}

} // namespace

PxLibrary::PxLibrary(std::string fileName)
    : m_fileName(std::move(fileName))
{ }

// A loaded library stays loaded to the end of the process: functions taken
// from it may still be in use on other threads.
PxLibrary::~PxLibrary() = default;

void PxLibrary::Load() const
{
    std::string error;
    void* handle = OpenLibrary(m_fileName, error);
    if (handle != nullptr) {
        Table t;
        const bool bound = Bind(handle, "PX_boot", t.boot, error) && Bind(handle, "PX_new3", t.new3, error)
            && Bind(handle, "PX_open_fp", t.open_fp, error)
            && Bind(handle, "PX_create_fp", t.create_fp, error) && Bind(handle, "PX_close", t.close, error)
            && Bind(handle, "PX_delete", t.delete_, error)
            && Bind(handle, "PX_get_record", t.get_record, error)
            && Bind(handle, "PX_get_num_records", t.get_num_records, error)
            && Bind(handle, "PX_get_recordsize", t.get_recordsize, error)
            && Bind(handle, "PX_get_num_fields", t.get_num_fields, error)
            && Bind(handle, "PX_read_primary_index", t.read_primary_index, error)
            && Bind(handle, "PX_write_primary_index", t.write_primary_index, error)
            && Bind(handle, "PX_set_value", t.set_value, error)
            && Bind(handle, "PX_set_tablename", t.set_tablename, error)
            && Bind(handle, "PX_strdup", t.strdup, error);
        if (bound) {
            t.boot();
            m_handle = handle;
            m_table = t;
            return;
        }
        CloseLibrary(handle);
    }
    m_error = "The Paradox library " + m_fileName + " cannot be loaded: " + error;
}

const PxLibrary::Table& PxLibrary::Functions() const
{
    std::call_once(m_once, [this] { Load(); });
    if (m_handle == nullptr)
        throw TableError(m_error);
    return m_table;
}

const PxLibrary& PxLibrary::Active()
{
    static const PxLibrary program(DefaultFileName);
    const PxLibrary* replacement = s_replacement.load(std::memory_order_acquire);
    return replacement != nullptr ? *replacement : program;
}

const PxLibrary* PxLibrary::ReplaceActiveForTesting(const PxLibrary* library)
{
    return s_replacement.exchange(library, std::memory_order_acq_rel);
}

} // namespace tellaro::db
