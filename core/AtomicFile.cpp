#include "core/AtomicFile.h"

#include "core/TemporaryFile.h"

namespace tellaro {

void WriteFileAtomically(const std::string& path, std::string_view bytes)
{
    WriteFileAtomically(path, [bytes](TemporaryFile& file) { file.Write(bytes); });
}

void WriteFileAtomically(const std::string& path, const std::function<void(TemporaryFile&)>& write)
{
    TemporaryFile file = TemporaryFile::CreateBeside(path);
    write(file);
    file.ReplaceTarget();
}

} // namespace tellaro
