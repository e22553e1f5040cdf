// The Windows shell hands a program its wildcards as they were typed
// ("*.jpg"); a Linux shell expands them first. lcdpic expands them itself
// on Windows, as the Linux shell would, so one command works alike on both.
#pragma once

#include <string>
#include <vector>

namespace lcdpic::cli {

struct TExpandedArguments {
  std::vector<std::string> Arguments;
  std::string Error;  // the pattern that matched nothing, said so
};

// Each argument after the program's name that holds '*' or '?' and is no
// option becomes the paths it matches, sorted by their bytes: '*' stands
// for any characters and '?' for one, within a folder's name or a file's
// ('/' and '\' part them), and neither matches a name's leading dot. The
// paths keep the pattern's own spelling of the folders before it. A
// pattern that matches nothing is an Error naming it, and nothing runs.
// Names are compared ignoring ASCII case, as Windows names are.
TExpandedArguments ExpandWildcards(const std::vector<std::string>& arguments);

}  // namespace lcdpic::cli
