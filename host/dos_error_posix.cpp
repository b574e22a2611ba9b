#include "host/dos_error.h"
#include "host/posix_host.h"

#include <cerrno>

namespace host::posix {

int dos_error_from_errno(int err, bool folder_exists) {
  switch (err) {
    case ENOENT:
    case ENAMETOOLONG:  // a name too long for the host names no file there
      return folder_exists ? kFileNotFound : kPathNotFound;
    case ENOTDIR:  // a file where a folder should be
    case ELOOP:    // symbolic links that lead on for ever lead nowhere
      return kPathNotFound;
    case EMFILE:
    case ENFILE: return kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
    case EBUSY:   // a mount point or a busy device in the target's place
    case EEXIST:  // no new name of the run's own could be made
    case EXDEV: return kAccessDenied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return kDiskFull;
    case ENXIO:
    case ENODEV: return kDriveNotReady;  // the device behind the name has gone
    // The reader of a pipe or terminal has gone: DOS's nearest is the device that takes
    // no more, never "in use by another program" (32), which EPIPE's own number reads as.
    case EPIPE: return kWriteFault;
    case EIO:
    default: return kGeneralFailure;
  }
}

}  // namespace host::posix
