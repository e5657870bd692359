#include "base/status.h"

#include <cerrno>

namespace korvane {

StatusKind KindOfErrno(int error) {
  switch (error) {
    case 0:
      return StatusKind::kOther;
    case ENOENT:
    case ENOTDIR:
      return StatusKind::kNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
      return StatusKind::kNoPermission;
    case ENOSPC:
    case EDQUOT:
      return StatusKind::kNoSpace;
    case EFBIG:
    case ENAMETOOLONG:
      return StatusKind::kTooLarge;
    case EISDIR:
    case ENXIO:
    case ENODEV:
      return StatusKind::kNotRegularFile;
    case EBUSY:
    case ETXTBSY:
    case EWOULDBLOCK:
      return StatusKind::kBusy;
    case EINTR:
      return StatusKind::kInterrupted;
    default:
      return StatusKind::kIoError;
  }
}

}  // namespace korvane
