#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace tellaro::test {

// Sets or removes an environment variable of this process (setenv and
// unsetenv; _putenv_s on Windows, where an empty value removes it).
inline void SetEnvironment(const std::string& name, const std::optional<std::string>& value)
{
#ifdef _WIN32
    ::_putenv_s(name.c_str(), value ? value->c_str() : "");
#else
    if (value)
        ::setenv(name.c_str(), value->c_str(), 1);
    else
        ::unsetenv(name.c_str());
#endif
}

// A variable set (or removed) for as long as the object lives, then put back
// as it was.
class ScopedEnvironment
{
public:
    ScopedEnvironment(std::string name, const std::optional<std::string>& value)
        : m_name(std::move(name))
    {
        if (const char* before = std::getenv(m_name.c_str()))
            m_before = before;
        SetEnvironment(m_name, value);
    }
    ~ScopedEnvironment() { SetEnvironment(m_name, m_before); }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    std::string m_name;
    std::optional<std::string> m_before;
};

} // namespace tellaro::test
