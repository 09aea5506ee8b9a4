#include "core/FilePrimitives.h"

#include "core/PlatformFiles.h"

#include <utility>

namespace tellaro {

namespace {

FilePrimitives& Active()
{
    static FilePrimitives active = SystemFilePrimitives();
    return active;
}

} // namespace

const FilePrimitives& SystemFilePrimitives()
{
    using namespace platform;
    static const FilePrimitives primitives { Open, Create, ReadAt, WriteAll, CopyRange, Truncate, Flush,
        Close, Replace, Link, Remove, TryLock, Unlock, ListFolder, Identify, IdentifyPath, IdentifyName,
        SyncFolder, MakeFolder };
    return primitives;
}

const FilePrimitives& ActiveFilePrimitives()
{
    return Active();
}

FilePrimitives ReplaceFilePrimitives(FilePrimitives primitives)
{
    return std::exchange(Active(), std::move(primitives));
}

} // namespace tellaro
