// Json.h: names and numbers as quilmo-cli writes them out: the few pieces
// of JSON text that replay and scan --json write, and names as a terminal is
// to show them.
#pragma once

#include <string>
#include <string_view>

namespace quilmo::cli {

// A JSON string literal. Bytes that are not valid UTF-8 become U+FFFD. With
// `terminal`, DEL and U+0080 to U+009F, which JSON lets through as they are,
// are escaped too, so that a terminal shows them instead of obeying them.
std::string JsonString(std::string_view text, bool terminal = false);

// `text` as a terminal should show it, so that a file's name can neither
// move the cursor, clear the screen nor set the window's title: the control
// characters, C0, DEL and C1 (as a byte or as UTF-8), and every byte that is
// not part of valid UTF-8 are written as escapes, \e \a \b \t \n \r or
// \xHH (C1 as UTF-8 as its two bytes, \xc2\x9b), and a backslash as \\, so
// that the text reads back unambiguously. Other UTF-8 stays as it is.
std::string TerminalText(std::string_view text);

// `text` as it is, or as TerminalText gives it where it goes to a terminal.
inline std::string TerminalText(std::string_view text, bool terminal) {
    return terminal ? TerminalText(text) : std::string(text);
}

// A number in the shortest fixed notation that reads back as the same float.
std::string JsonNumber(float value);

// Whether `text` is valid UTF-8 throughout, so that JsonString gives its
// bytes back unchanged.
bool IsValidUtf8(std::string_view text);

// The bytes in standard base64 (RFC 4648, with "=" padding), for a name that
// JSON cannot carry as it is.
std::string Base64(std::string_view bytes);

}  // namespace quilmo::cli
