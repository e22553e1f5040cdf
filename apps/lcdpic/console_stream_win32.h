// Standard output and error on a Windows console. A console shows bytes in
// its own code page, so UTF-8 written as bytes turns Chinese into mojibake
// (or, through a C runtime set to the user's locale, stops the stream at the
// first such character). Text bound for a console is therefore handed to it
// as UTF-16; text bound for a pipe or a file stays the UTF-8 bytes it is.
#pragma once

namespace lcdpic::cli {

// Points std::cout, std::cerr and std::clog at the console where they lead
// to one; leaves them alone where they lead to a pipe or a file.
void ShowStandardStreamsOnConsole();

}  // namespace lcdpic::cli
