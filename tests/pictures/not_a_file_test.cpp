// Names that are not regular files: a FIFO, a folder, a device. Every way in
// (the entry load and the header probe, for every kind of name) refuses them
// at once, naming the path; none of them may wait for a writer.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <string>

#include "pictures/file_info.h"
#include "pictures/picture_header.h"
#include "temp_dir.h"

namespace lcdpic::testing {
namespace {

namespace fs = std::filesystem;

enum class TKind { Fifo, Folder, Device };

struct TNotAFileCase {
  const char* Name;
  const char* FileName;
  TKind Kind;
  const char* Reason;  // what follows the path in the error
};

void PrintTo(const TNotAFileCase& c, std::ostream* os) { *os << c.Name; }

std::string Make(const TTempDir& dir, const TNotAFileCase& c) {
  const fs::path path = dir.Path() / c.FileName;
  switch (c.Kind) {
    case TKind::Fifo:
      if (::mkfifo(path.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed");
      break;
    case TKind::Folder:
      fs::create_directory(path);
      break;
    case TKind::Device:
      fs::create_symlink("/dev/zero", path);  // endless bytes, if anyone read them
      break;
  }
  return path.string();
}

// The error text of one way in, or a marker when it loaded or did not come
// back in time. A FIFO that holds a reader is opened from this side, which
// frees the reader, so a failing test still ends.
std::string ErrorWithin(const std::string& path, const std::function<void()>& load) {
  auto done = std::async(std::launch::async, [&load] {
    try {
      load();
    } catch (const pictures::TLoadError& e) {
      return std::string(e.what());
    }
    return std::string("(loaded)");
  });
  if (done.wait_for(std::chrono::seconds(20)) == std::future_status::ready) return done.get();
  const int writer = ::open(path.c_str(), O_RDWR | O_NONBLOCK);
  if (writer >= 0) ::close(writer);
  done.wait();
  return "(blocked)";
}

class NotAFile : public ::testing::TestWithParam<TNotAFileCase> {};

TEST_P(NotAFile, IsRefusedAtOpenWithoutWaiting) {
  TTempDir dir;
  const std::string path = Make(dir, GetParam());
  const std::string expected = "Cannot open file \"" + path + "\". " + GetParam().Reason;
  EXPECT_EQ(ErrorWithin(path, [&path] { pictures::CreateFileInfo(path); }), expected) << "entry";
  EXPECT_EQ(ErrorWithin(path, [&path] { pictures::ReadPictureHeader(path); }), expected) << "probe";
}

INSTANTIATE_TEST_SUITE_P(
    Names, NotAFile,
    ::testing::Values(TNotAFileCase{"FifoBmp", "x.bmp", TKind::Fifo, "Not a regular file"},
                      TNotAFileCase{"FifoJpeg", "x.jpg", TKind::Fifo, "Not a regular file"},
                      TNotAFileCase{"FifoBin", "x.bin", TKind::Fifo, "Not a regular file"},
                      TNotAFileCase{"FifoOther", "x.txt", TKind::Fifo, "Not a regular file"},
                      TNotAFileCase{"DeviceJpeg", "zero.jpeg", TKind::Device, "Not a regular file"},
                      TNotAFileCase{"FolderBin", "pictures.bin", TKind::Folder, "Is a directory"},
                      TNotAFileCase{"FolderBmp", "pictures.bmp", TKind::Folder, "Is a directory"}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace lcdpic::testing
