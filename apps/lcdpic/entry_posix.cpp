// The entry point on Linux: arguments and terminals are UTF-8 already.
#include <clocale>
#include <string>
#include <vector>

#include "board_link.h"
#include "entry.h"

int main(int argc, char** argv) {
  // Size texts use the decimal separator of the user's locale.
  std::setlocale(LC_ALL, "");
  return lcdpic::cli::Run(std::vector<std::string>(argv, argv + argc));
}
