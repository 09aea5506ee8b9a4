#include "core/Errors.h"

#include <cerrno>

namespace tellaro {

std::string FileErrorMessage(int code)
{
    switch (code) {
    case 2:
        return "File not found";
    case 3:
        return "Invalid filename";
    case 4:
        return "Too many open files";
    case 5:
        return "File access denied";
    default:
        return "I/O error " + std::to_string(code);
    }
}

int SystemCodeFromErrno(int err)
{
    switch (err) {
    case ENOENT:
        return 2;
    case ENOTDIR:
    case ENAMETOOLONG:
    case EINVAL:
    case EISDIR:
    case ELOOP:
        return 3;
    case EMFILE:
    case ENFILE:
        return 4;
    case EACCES:
    case EPERM:
    case EROFS:
        return 5;
    case EBUSY:
    case ETXTBSY:
    case EWOULDBLOCK:
        return 32; // held by another program
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
    case EFBIG:
        return 112; // disk full
    case EIO:
    case EINTR:
    case ESRCH:
        // Their numbers would read as the messages of codes 3 to 5: a device
        // failure is the system's general failure code.
        return 31;
    default:
        return err;
    }
}

FileError FileErrorFromErrno(int err)
{
    const int code = SystemCodeFromErrno(err);
    return FileError(code, FileErrorMessage(code));
}

FileError CannotOpenFile(const std::string& path, int err)
{
    return FileError(SystemCodeFromErrno(err), "Cannot open file " + path);
}

FileError CannotCreateFile(const std::string& path, int err)
{
    return FileError(SystemCodeFromErrno(err), "Cannot create file " + path);
}

std::string WithFullStop(const std::string& message)
{
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.')
        return message + ".";
    return message;
}

} // namespace tellaro
