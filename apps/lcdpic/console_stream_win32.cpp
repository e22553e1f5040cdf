#include "console_stream_win32.h"

#include <algorithm>
#include <iostream>
#include <streambuf>
#include <string>

#include "platform/wide_text_win32.h"
#include "platform/windows_api.h"

namespace lcdpic::cli {
namespace {

// The bytes at the end of `text` that begin a UTF-8 sequence still missing
// its last bytes: they wait for the next write, so a character split between
// two writes is shown whole.
std::size_t IncompleteTail(const std::string& text) {
  const std::size_t look = std::min<std::size_t>(text.size(), 3);
  for (std::size_t back = 1; back <= look; ++back) {
    const auto byte = static_cast<unsigned char>(text[text.size() - back]);
    if ((byte & 0xC0) == 0x80) continue;  // a continuation byte: look further back
    const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
    return length > back ? back : 0;
  }
  return 0;
}

// Unbuffered: every write reaches the console at once, as the C runtime's
// own stream would, and a progress line is written in one call.
class TConsoleBuffer : public std::streambuf {
 public:
  explicit TConsoleBuffer(HANDLE console) : FConsole(console) {}

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    FPending.push_back(traits_type::to_char_type(c));
    return Show() ? c : traits_type::eof();
  }
  std::streamsize xsputn(const char* text, std::streamsize count) override {
    FPending.append(text, static_cast<std::size_t>(count));
    return Show() ? count : 0;
  }

 private:
  bool Show() {
    const std::size_t whole = FPending.size() - IncompleteTail(FPending);
    if (whole == 0) return true;
    const std::wstring wide = platform::WideFromUtf8(std::string_view(FPending).substr(0, whole));
    FPending.erase(0, whole);
    std::size_t done = 0;
    while (done < wide.size()) {
      DWORD wrote = 0;
      if (!WriteConsoleW(FConsole, wide.data() + done, static_cast<DWORD>(wide.size() - done), &wrote, nullptr) ||
          wrote == 0) {
        return false;
      }
      done += wrote;
    }
    return true;
  }

  HANDLE FConsole;
  std::string FPending;
};

// The buffer for a standard handle that is a console, or null. Never
// destroyed: the streams flush into it until the very end of the process.
std::streambuf* ConsoleBufferFor(DWORD standardHandle) {
  HANDLE handle = GetStdHandle(standardHandle);
  DWORD mode = 0;
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE || !GetConsoleMode(handle, &mode)) return nullptr;
  return new TConsoleBuffer(handle);
}

}  // namespace

void ShowStandardStreamsOnConsole() {
  if (std::streambuf* out = ConsoleBufferFor(STD_OUTPUT_HANDLE)) {
    std::cout.flush();
    std::cout.rdbuf(out);
  }
  if (std::streambuf* err = ConsoleBufferFor(STD_ERROR_HANDLE)) {
    std::cerr.rdbuf(err);
    std::clog.rdbuf(err);
  }
}

}  // namespace lcdpic::cli
