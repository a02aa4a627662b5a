// Names typed at the maker's prompts, taken as DOS takes them: without regard to case.
#pragma once

#include <string>

// The name of the file in the working directory that `typed` names: `typed` itself when such
// a file exists, else the one file whose name differs from it only in case (the view prompt
// lists names in capitals, as DOS gives them), else `typed` unchanged.
std::string existing_name(const char* typed);
