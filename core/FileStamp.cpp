#include "core/FileStamp.h"

#include "core/FilePrimitives.h"

namespace tellaro {

FileStamp FileStamp::Of(const std::string& path)
{
    FileIdentity there;
    int code = 0;
    if (!ActiveFilePrimitives().identifyPath(path, there, code))
        return {};
    FileStamp stamp;
    stamp.present = true;
    stamp.size = there.size;
    stamp.modifiedSeconds = there.modifiedSeconds;
    stamp.modifiedNanoseconds = there.modifiedNanoseconds;
    stamp.device = there.device;
    stamp.index = there.index;
    return stamp;
}

} // namespace tellaro
