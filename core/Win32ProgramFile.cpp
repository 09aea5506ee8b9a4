#include "core/ProgramFile.h"

#include <string>
#include <vector>

#include <windows.h>

namespace tellaro {

std::string ProgramFile()
{
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0)
            return {};
        if (length < buffer.size()) {
            const int size = WideCharToMultiByte(
                CP_UTF8, 0, buffer.data(), static_cast<int>(length), nullptr, 0, nullptr, nullptr);
            std::string path(static_cast<std::size_t>(size), '\0');
            WideCharToMultiByte(
                CP_UTF8, 0, buffer.data(), static_cast<int>(length), path.data(), size, nullptr, nullptr);
            return path;
        }
        if (buffer.size() >= 32768 * 2)
            return {};
        buffer.resize(buffer.size() * 2);
    }
}

} // namespace tellaro
