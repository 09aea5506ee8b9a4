#pragma once

#include "core/OwnedFile.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace tellaro {

class HeldFile;

// A new file beside a target file, written and flushed before it takes the
// target's place in one step. Unless it has taken a place (ReplaceTarget,
// LinkAs, RenameTo), it is removed when the object goes.
//
// Its name is the target's name followed by ".tmp-" and six letters or
// digits ("VQ.DB.tmp-a1B2c3"); RemoveTemporaryFiles finds the ones a stopped
// writer left by that form. The file is created exclusively (never an
// existing name, a planted link included) and written only through the
// handle it was created with.
//
// A target that is a symbolic link stays one: the file it leads to is the
// target (FinalPath), and the temporary file is made beside that file.
class TemporaryFile
{
public:
    // Creates the file in the target's folder. Its permissions are those of
    // the target when the target exists, otherwise the usual ones for a new
    // file. A target that is a folder, a device, a pipe or read-only
    // (IsWritable) is not replaced: throws FileError "Cannot create file
    // <target>" with the code (access denied for a read-only one), as for a
    // folder that cannot be written. A link that leads nowhere throws FileError (code 2) "Cannot
    // create file <target>: it is a link to <file>, which does not exist".
    static TemporaryFile CreateBeside(const std::string& target);

    // A second name for an existing file, beside it: the file itself is not
    // copied or opened. ReplaceTarget puts it back in its place. Throws
    // FileError with the system's message.
    static TemporaryFile LinkTo(const std::string& existing);

    TemporaryFile() = default;
    ~TemporaryFile();
    TemporaryFile(TemporaryFile&& other) noexcept;
    TemporaryFile& operator=(TemporaryFile&& other) noexcept;
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    const std::string& Path() const { return m_path; }

    // Appends bytes. Throws FileError (disk full: code 112).
    void Write(std::string_view bytes);

    // Appends the first from.Size() bytes of a held file (inside the kernel
    // where it can). Returns false when that file no longer has that many
    // bytes; throws FileError when reading or writing fails.
    bool CopyFrom(const HeldFile& from);

    // Flushes the content to disk and closes the file. Throws FileError.
    void Flush();

    // Flushes when not flushed yet, then renames the file over the target
    // (and flushes the folder). Throws FileError; the target is then as it was.
    void ReplaceTarget();

    // Gives the flushed file the name `name` without replacing anything.
    // Returns false when that name exists already; throws FileError for any
    // other failure. The temporary name is removed either way when the object goes.
    bool LinkAs(const std::string& name);

    // Renames the file to `name`, replacing what is there. Throws FileError.
    void RenameTo(const std::string& name);

private:
    TemporaryFile(std::string target, std::string path, OwnedFile file)
        : m_target(std::move(target))
        , m_path(std::move(path))
        , m_file(std::move(file))
    { }
    void Discard() noexcept;

    std::string m_target;
    std::string m_path; // empty once the file has taken its place
    OwnedFile m_file; // open until flushed
};

// Removes the temporary files beside target that a writer stopped half-way
// left ("<target>.tmp-" and six letters or digits). Only call it while
// holding the lock every writer of that file takes: no writer is using them then.
void RemoveTemporaryFiles(const std::string& target) noexcept;

} // namespace tellaro
