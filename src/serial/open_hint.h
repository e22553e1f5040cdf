// What a person can do about a port that did not open, where the system
// tells us enough: one table of hints, each in the window's Chinese and in
// the command line's English, so both front ends say the same thing.
#pragma once

#include <string>

#include "serial/open_report.h"

namespace lcdpic::serial {

enum class THintLanguage {
  Window,       // Chinese, as the window speaks
  CommandLine,  // English
};

// The hint for the report's problem, with the group or the holders filled
// in (UTF-8); empty when there is nothing to add to the system's words.
std::string OpenFailureHint(const TOpenReport& report, THintLanguage language);

}  // namespace lcdpic::serial
