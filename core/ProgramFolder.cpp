#include "core/ProgramFolder.h"

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace tellaro {

namespace {

#ifdef _WIN32

constexpr char kSeparator = '\\';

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

#else

constexpr char kSeparator = '/';

std::string ProgramFile()
{
    // The link's target has no length limit of its own: grow the buffer until
    // the whole path fits.
    std::vector<char> buffer(256);
    for (;;) {
        const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0)
            return {};
        if (static_cast<std::size_t>(length) < buffer.size())
            return std::string(buffer.data(), static_cast<std::size_t>(length));
        buffer.resize(buffer.size() * 2);
    }
}

#endif

} // namespace

std::string ProgramFolder()
{
    const std::string file = ProgramFile();
    const std::size_t last = file.find_last_of(kSeparator);
    if (last != std::string::npos)
        return file.substr(0, last + 1);
    // Without a way to find the program file, the working folder stands in.
    std::error_code ec;
    std::string folder = std::filesystem::current_path(ec).string();
    if (folder.empty() || folder.back() != kSeparator)
        folder += kSeparator;
    return folder;
}

} // namespace tellaro
