#include "core/Errors.h"

#include <cerrno>

namespace tellaro {

std::string FileErrorMessage(int code)
{
    switch (code) {
    case SystemCodes::FileNotFound:
        return "File not found";
    case SystemCodes::InvalidName:
        return "Invalid filename";
    case SystemCodes::TooManyOpenFiles:
        return "Too many open files";
    case SystemCodes::AccessDenied:
        return "File access denied";
    default:
        return "I/O error " + std::to_string(code);
    }
}

int SystemCodeFromErrno(int err)
{
    switch (err) {
    case ENOENT:
        return SystemCodes::FileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case EINVAL:
    case EISDIR:
    case ELOOP:
        return SystemCodes::InvalidName;
    case EMFILE:
    case ENFILE:
        return SystemCodes::TooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
        return SystemCodes::AccessDenied;
    case EBUSY:
    case ETXTBSY:
    case EWOULDBLOCK:
        return SystemCodes::SharingViolation;
    case EEXIST:
        return SystemCodes::FileExists;
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
    case EFBIG:
        return SystemCodes::DiskFull;
    case EIO:
    case EINTR:
    case ESRCH:
        // Their numbers would read as the messages of codes 3 to 5: a device
        // failure is the system's general failure code.
        return SystemCodes::GeneralFailure;
    default:
        return err;
    }
}

FileError FileErrorFromCode(int code)
{
    return FileError(code, FileErrorMessage(code));
}

FileError FileErrorFromErrno(int err)
{
    return FileErrorFromCode(SystemCodeFromErrno(err));
}

FileError CannotOpenFile(const std::string& path, int code)
{
    return FileError(code, "Cannot open file " + path);
}

FileError CannotCreateFile(const std::string& path, int code)
{
    return FileError(code, "Cannot create file " + path);
}

FileError DanglingLinkError(const std::string& link, const std::string& target)
{
    return FileError(SystemCodes::FileNotFound,
        std::string(CannotCreateFile(link, SystemCodes::FileNotFound).what()) + ": it is a link to " + target
            + ", which does not exist");
}

std::string WithFullStop(const std::string& message)
{
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.')
        return message + ".";
    return message;
}

} // namespace tellaro
