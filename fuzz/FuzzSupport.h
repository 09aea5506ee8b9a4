#pragma once

// Shared by the fuzz targets: one temporary folder per process, reused by
// every iteration and removed when the process ends normally, and a check
// that reports a broken invariant as a crash libFuzzer keeps.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include <unistd.h>

namespace tellaro::fuzz {

// Stops the run with a message when an invariant does not hold.
#define FUZZ_CHECK(condition)                                                                                \
    do {                                                                                                     \
        if (!(condition)) {                                                                                  \
            std::fprintf(stderr, "%s:%d: invariant failed: %s\n", __FILE__, __LINE__, #condition);           \
            std::abort();                                                                                    \
        }                                                                                                    \
    } while (0)

class ProcessFolder
{
public:
    ProcessFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "tellaro-fuzz-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::perror("mkdtemp");
            std::abort();
        }
        m_path = pattern;
    }
    ~ProcessFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    ProcessFolder(const ProcessFolder&) = delete;
    ProcessFolder& operator=(const ProcessFolder&) = delete;

    // The folder, ending with a separator (as the program folder does).
    std::string Path() const { return m_path.string() + "/"; }
    std::string File(std::string_view name) const { return (m_path / name).string(); }

    void Write(std::string_view name, std::string_view bytes) const
    {
        std::ofstream out(m_path / name, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            std::fprintf(stderr, "cannot write %s\n", File(name).c_str());
            std::abort();
        }
    }

    void Remove(std::string_view name) const
    {
        std::error_code ec;
        std::filesystem::remove(m_path / name, ec);
    }

    // Removes everything in the folder, so that no iteration sees the files
    // of the one before.
    void Clear() const
    {
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(m_path, ec))
            std::filesystem::remove_all(entry.path(), ec);
    }

private:
    std::filesystem::path m_path;
};

// The process's folder, made on first use.
inline const ProcessFolder& Folder()
{
    static const ProcessFolder folder;
    return folder;
}

} // namespace tellaro::fuzz
