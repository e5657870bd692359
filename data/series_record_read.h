#pragma once

#include <cstddef>
#include <string_view>

namespace korvane {

// Reads up to `capacity` bytes of an open series file into `buffer`, going on after an interrupted
// read and stopping at the end of the file or a failed read. Returns the count read; `read_error`
// becomes the errno of a failed read, 0 otherwise.
size_t ReadSeriesRecord(int fd, char* buffer, size_t capacity, int& read_error);

// Whether bytes read by ReadSeriesRecord are plainly a regular file's whole record: no failed
// read, all `capacity` bytes, not all zeros. A folder fails to read, a FIFO reads nothing, a device
// such as /dev/zero only zeros: bytes that are not plain are worth a look at the kind of file.
bool IsPlainWholeRecord(std::string_view bytes, size_t capacity, int read_error);

}  // namespace korvane
