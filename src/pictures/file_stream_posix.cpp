#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "pictures/file_stream.h"
#include "pictures/load_error.h"

namespace lcdpic::pictures {

TFileStream::TFileStream(const std::string& fileName) : FFileName(fileName) {
  FHandle = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (FHandle < 0) throw OpenError(FFileName, errno);
  struct stat info {};
  if (::fstat(FHandle, &info) != 0) {
    const int error = errno;
    ::close(FHandle);
    throw OpenError(FFileName, error);
  }
  // A directory opens read-only here but is no file to read; say so now
  // rather than fail later on the first read.
  if (S_ISDIR(info.st_mode)) {
    ::close(FHandle);
    throw OpenError(FFileName, EISDIR);
  }
  FSize = info.st_size;
}

TFileStream::~TFileStream() {
  if (FHandle >= 0) ::close(FHandle);
}

std::size_t TFileStream::ReadAt(std::uint64_t offset, std::uint8_t* buffer, std::size_t count) {
  std::size_t done = 0;
  while (done < count) {
    const ssize_t n = ::pread(FHandle, buffer + done, count - done, static_cast<off_t>(offset + done));
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      throw OpenError(FFileName, errno);
    }
    done += static_cast<std::size_t>(n);
  }
  return done;
}

std::vector<std::uint8_t> TFileStream::ReadAll() {
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(FSize));
  bytes.resize(ReadAt(0, bytes.data(), bytes.size()));
  return bytes;
}

}  // namespace lcdpic::pictures
