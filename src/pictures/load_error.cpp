/*
 * Builds the picture layer's error texts and keeps text and detail joined in what(), remembering
 * only the text's length so that Text and Detail can split them again; the helpers below give each
 * failure its fixed wording, and all but InvalidBitmapError put everything in the text.
 */
#include "pictures/load_error.h"

#include <cstring>

#include "pictures/picture_limits.h"

namespace lcdpic::pictures {

// With an empty detail what() is the text alone; otherwise one "\n" joins them. For text "Bitmap
// image is not valid" and detail "width", what() is "Bitmap image is not valid\nwidth" and
// FTextLength is 25.
TLoadError::TLoadError(const std::string& text, const std::string& detail)
    : std::runtime_error(detail.empty() ? text : text + "\n" + detail), FTextLength(text.size()) {}

// Split where the constructor joined them: a file name in the text may hold
// a line break of its own.
std::string TLoadError::Text() const { return std::string(what(), FTextLength); }

std::string TLoadError::Detail() const {
  const std::string all = what();
  // substr skips the joining "\n" at FTextLength; a what() no longer than the text had no detail.
  return all.size() > FTextLength ? all.substr(FTextLength + 1) : std::string();
}

std::string TLoadError::OneLine() const {
  const std::string detail = Detail();
  return detail.empty() ? Text() : Text() + ": " + detail;
}

TLoadError OpenError(const std::string& fileName, int errnoValue) {
  // Goes through the string form so both overloads word the error alike.
  return OpenError(fileName, std::string(std::strerror(errnoValue)));
}

TLoadError OpenError(const std::string& fileName, const std::string& systemText) {
  return TLoadError("Cannot open file \"" + fileName + "\". " + systemText);
}

TLoadError NotAFileError(const std::string& fileName) {
  return TLoadError("Cannot open file \"" + fileName + "\". Not a regular file");
}

// The detail goes on the line after the fixed text, unlike the other helpers here.
TLoadError InvalidBitmapError(const std::string& detail) { return TLoadError("Bitmap image is not valid", detail); }

TLoadError JpegError(int messageCode, const std::string& message) {
  return TLoadError("JPEG error #" + std::to_string(messageCode) + ": " + message);
}

TLoadError PngError(const std::string& message) { return TLoadError("PNG error: " + message); }

TLoadError JpegScanLimitError() {
  return TLoadError("JPEG error: more than " + std::to_string(kMaxJpegScans) + " scans");
}

}  // namespace lcdpic::pictures
