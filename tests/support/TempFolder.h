#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>

namespace tellaro::test {

// A fresh folder under the system's temporary folder, removed with its
// contents at the end of the test. Path() ends with a separator, like the
// program folder.
class TempFolder
{
public:
    TempFolder()
    {
        std::random_device rd;
        for (;;) {
            m_path = std::filesystem::temp_directory_path()
                / ("tellaro-test-" + std::to_string(rd()) + std::to_string(rd()));
            if (std::filesystem::create_directory(m_path))
                break;
        }
    }
    ~TempFolder()
    {
        std::error_code ec;
        // Give back write permission that a test may have taken away.
        std::filesystem::permissions(
            m_path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
#ifdef _WIN32
        // Windows removes no file that has the read-only attribute.
        for (auto it = std::filesystem::recursive_directory_iterator(m_path, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
            std::filesystem::permissions(
                it->path(), std::filesystem::perms::owner_write, std::filesystem::perm_options::add, ec);
#endif
        std::filesystem::remove_all(m_path, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    std::string Path() const
    {
        return m_path.string() + "/";
    }
    std::string File(std::string_view name) const
    {
        return (m_path / name).string();
    }

    void Write(std::string_view name, std::string_view bytes) const
    {
        std::ofstream out(m_path / name, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    std::string Read(std::string_view name) const
    {
        std::ifstream in(m_path / name, std::ios::binary);
        return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
    }
    bool Exists(std::string_view name) const
    {
        return std::filesystem::exists(m_path / name);
    }

private:
    std::filesystem::path m_path;
};

} // namespace tellaro::test
