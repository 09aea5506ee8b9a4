#pragma once

#include "core/Errors.h"
#include "core/FilePrimitives.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <memory>
#include <utility>

namespace tellaro::test {

// A fault in the file layer's primitives for as long as the object lives:
// a write that fails after some bytes (a full disk), a flush or a rename that
// fails. It works on every platform (under Wine too, where a child process,
// a file size limit or a mount cannot make the fault), below HeldFile,
// TemporaryFile and FileLock, so the code under test meets the fault where
// the system would give it.
class FaultyFiles
{
public:
    using Change = std::function<void(FilePrimitives&)>;

    explicit FaultyFiles(const Change& change)
        : m_saved(ActiveFilePrimitives())
    {
        FilePrimitives faulty = m_saved;
        change(faulty);
        ReplaceFilePrimitives(std::move(faulty));
    }
    ~FaultyFiles() { ReplaceFilePrimitives(m_saved); }
    FaultyFiles(const FaultyFiles&) = delete;
    FaultyFiles& operator=(const FaultyFiles&) = delete;

    // Room for `room` more bytes in all; the write that needs more writes
    // what fits, then fails with the disk-full code. Copies inside the
    // system are refused, so every byte goes through the writes.
    static Change DiskFullAfter(std::size_t room)
    {
        return [room](FilePrimitives& p) {
            const auto left = std::make_shared<std::size_t>(room);
            p.writeAll = [left, write = p.writeAll](FileHandle file, const char* data, std::size_t size) {
                const std::size_t fits = std::min(size, *left);
                write(file, data, fits);
                *left -= fits;
                if (fits < size)
                    throw FileErrorFromCode(SystemCodes::DiskFull);
            };
            p.copyRange = [](FileHandle, FileHandle, std::uint64_t, std::uint64_t) {
                return std::optional<std::uint64_t>();
            };
        };
    }

    // Every flush fails with `code`.
    static Change FailingFlush(int code)
    {
        return [code](FilePrimitives& p) { p.flush = [code](FileHandle) { throw FileErrorFromCode(code); }; };
    }

    // Every close reports `code` (the file is closed all the same), as a file
    // system does whose delayed write fails only there.
    static Change FailingClose(int code)
    {
        return [code](FilePrimitives& p) {
            p.close = [code, close = p.close](FileHandle file) {
                close(file);
                return code;
            };
        };
    }

    // Every rename over a file fails with `code`.
    static Change FailingReplace(int code)
    {
        return [code](FilePrimitives& p) {
            p.replace = [code](const std::string&, const std::string&) { throw FileErrorFromCode(code); };
        };
    }

private:
    FilePrimitives m_saved;
};

} // namespace tellaro::test
