/*
 * Serialises an event to one compact line. WithExactBytes first rebuilds the value, giving each
 * object field whose string is not valid UTF-8 a base64 companion, and then the dump replaces the
 * bad bytes.
 */
#include "json_line.h"

#include <algorithm>
#include <cstdint>

namespace lcdpic::cli {
namespace {

using TJson = nlohmann::ordered_json;

// JSON's own test: the text as nlohmann writes it without replacing.
bool IsUtf8(const std::string& text) {
  // A dump with the default strict handler throws type_error on invalid UTF-8, and that exception
  // is the answer.
  try {
    (void)TJson(text).dump();
    return true;
  } catch (const TJson::type_error&) {
    return false;
  }
}

std::string Base64(const std::string& bytes) {
  static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t at = 0; at < bytes.size(); at += 3) {
    const std::size_t count = std::min<std::size_t>(3, bytes.size() - at);
    std::uint32_t group = 0;
    for (std::size_t i = 0; i < 3; ++i) {
      group = (group << 8) | (i < count ? static_cast<std::uint8_t>(bytes[at + i]) : 0u);
    }
    // A group of `count` bytes yields count + 1 digits, and '=' pads it to four. Example: "M"
    // (0x4D) gives group 0x4D0000, digits 19 and 16, and so "TQ==".
    for (std::size_t i = 0; i < 4; ++i) out += i <= count ? kDigits[(group >> (18 - 6 * i)) & 0x3F] : '=';
  }
  return out;
}

TJson WithExactBytes(const TJson& value) {
  if (value.is_array()) {
    TJson items = TJson::array();
    for (const TJson& item : value) items.push_back(WithExactBytes(item));
    return items;
  }
  // Only strings held directly in an object field get a "_bytes" companion; a string that is an
  // array item is only replaced when dumped.
  if (!value.is_object()) return value;
  TJson fields = TJson::object();
  for (const auto& [key, field] : value.items()) {
    fields[key] = WithExactBytes(field);
    if (field.is_string() && !IsUtf8(field.get_ref<const std::string&>())) {
      fields[key + "_bytes"] = Base64(field.get_ref<const std::string&>());
    }
  }
  return fields;
}

}  // namespace

std::string JsonLine(const nlohmann::ordered_json& line) {
  // Indent -1 keeps it on one line; replace puts U+FFFD for each invalid byte instead of throwing.
  return WithExactBytes(line).dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace lcdpic::cli
