/*
 * Writes a byte vector to a path with stdio, reporting the system's reason for a failed open,
 * write or close.
 */
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "pictures/load_error.h"
#include "pictures/picture_file_out.h"

namespace lcdpic::pictures {

void WriteWholeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) throw WriteFileError(path, std::strerror(errno));
  // An empty vector writes nothing but still creates or truncates the file.
  const bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // Taken before fclose, which may change errno.
  const int writeError = errno;
  const bool closed = std::fclose(file) == 0;
  const int closeError = errno;
  // The write's error is named when the write failed, otherwise the close's.
  if (!written || !closed) throw WriteFileError(path, std::strerror(written ? closeError : writeError));
}

}  // namespace lcdpic::pictures
