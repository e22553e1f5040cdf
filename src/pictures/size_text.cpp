#include <clocale>

#include "pictures/size_text.h"

namespace lcdpic::pictures {
namespace {

constexpr std::int64_t kKilo = 1024;
constexpr std::int64_t kMega = 1024 * 1024;
constexpr int kSignificantDigits = 3;

// numerator / denominator rounded to three significant digits, halves up,
// computed in integers so that 1152/1024 = 1.125 really is a half. Returns
// the three digits (100..999) and the power of ten of the first one.
struct TRounded {
  std::int64_t Digits;
  int Exponent;
};

TRounded RoundToSignificant(std::int64_t numerator, std::int64_t denominator) {
  // Exponent e such that 10^e <= quotient < 10^(e+1).
  int exponent = 0;
  std::int64_t scale = 1;  // 10^|exponent|
  while (numerator >= denominator * scale * 10) {
    scale *= 10;
    ++exponent;
  }
  // Quotient scaled so that three digits stand before the point:
  // q * 10^(2 - exponent).
  std::int64_t num = numerator;
  std::int64_t den = denominator;
  const int shift = kSignificantDigits - 1 - exponent;
  for (int i = 0; i < shift; ++i) num *= 10;
  for (int i = 0; i < -shift; ++i) den *= 10;
  std::int64_t digits = num / den;
  if ((num % den) * 2 >= den) ++digits;
  if (digits >= 1000) {  // 9.995 rounds to 10.0: one more digit before the point
    digits /= 10;
    ++exponent;
  }
  return {digits, exponent};
}

std::string StripZeros(std::string digits) {
  while (!digits.empty() && digits.back() == '0') digits.pop_back();
  return digits;
}

std::string FormatQuotient(std::int64_t numerator, std::int64_t denominator,
                           std::string_view separator) {
  const TRounded r = RoundToSignificant(numerator, denominator);
  const std::string all = std::to_string(r.Digits);  // always three digits
  if (r.Exponent >= kSignificantDigits) {
    const std::string rest = StripZeros(all.substr(1));
    std::string text = all.substr(0, 1);
    if (!rest.empty()) text += std::string(separator) + rest;
    return text + "E" + std::to_string(r.Exponent);
  }
  const std::string whole = all.substr(0, static_cast<std::size_t>(r.Exponent) + 1);
  const std::string fraction = StripZeros(all.substr(whole.size()));
  return fraction.empty() ? whole : whole + std::string(separator) + fraction;
}

}  // namespace

std::string GetSizeText(std::int64_t bytes, std::string_view decimalSeparator) {
  if (bytes < kKilo) return std::to_string(bytes) + "B";
  if (bytes < kMega) return FormatQuotient(bytes, kKilo, decimalSeparator) + "K";
  return FormatQuotient(bytes, kMega, decimalSeparator) + "M";
}

std::string GetSizeText(std::int64_t bytes) {
  return GetSizeText(bytes, std::localeconv()->decimal_point);
}

std::string PixelSizeText(std::int32_t width, std::int32_t height) {
  return std::to_string(width) + " X " + std::to_string(height);
}

}  // namespace lcdpic::pictures

