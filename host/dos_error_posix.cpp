#include "host/dos_error.h"
#include "host/posix_host.h"

#include <cerrno>

namespace host::posix {

int dos_error_from_errno(int err, bool folder_exists) {
  switch (err) {
    case ENOENT:
    case ENAMETOOLONG:  // a name too long for the host names no file there
      return folder_exists ? kFileNotFound : kPathNotFound;
    case ENOTDIR: return kPathNotFound;
    case EMFILE:
    case ENFILE: return kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY: return kAccessDenied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return kDiskFull;
    case EIO: return kGeneralFailure;
    default: return err;
  }
}

}  // namespace host::posix
