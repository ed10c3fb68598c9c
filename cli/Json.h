// cli/: quilmo-cli, the viewer's core without a screen: replay of window
// operations as JSON lines, scans for a person or as JSON lines over many
// files, pictures, thumbnails and OBJ exports, written by safe output rules.
// Builds on ui/.
//
// Json.h: the few pieces of JSON text that replay writes.
#pragma once

#include <string>
#include <string_view>

namespace quilmo::cli {

// A JSON string literal. Bytes that are not valid UTF-8 become U+FFFD.
std::string JsonString(std::string_view text);

// A number in the shortest fixed notation that reads back as the same float.
std::string JsonNumber(float value);

}  // namespace quilmo::cli
