/*
 * Turns raw bytes and floats into text for JSON output or a terminal. The string writers walk
 * their input by index and share one UTF-8 decoder: a length above 0 lets a whole sequence pass,
 * while 0 means the byte at the index is replaced or escaped alone and the walk resumes at the
 * next one. Nothing is kept between calls.
 */
#include "cli/Json.h"

#include <charconv>
#include <cstdint>

namespace quilmo::cli {

namespace {

// Length of the valid UTF-8 sequence at text[i], or 0 when it is not one.
std::size_t Utf8Length(std::string_view text, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    std::size_t length = 0;
    std::uint32_t min = 0;
    if (lead < 0x80) {
        return 1;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2;
        min = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        min = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        min = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is refused before its later bytes are read; the
    // caller must pass an `i` inside the text.
    if (i + length > text.size()) {
        return 0;
    }
    // The shift leaves just the lead byte's payload bits: 0x1F, 0x0F or 0x07 for lengths 2, 3 and
    // 4. C2 9B starts as 2, then (2 << 6) | 0x1B gives 0x9B.
    std::uint32_t code = lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) {
            return 0;
        }
        code = (code << 6) | (byte(i + k) & 0x3F);
    }
    // Overlong forms (C0 AF decodes to 0x2F, below 0x80), surrogates and codes past Unicode's end
    // are not valid UTF-8, though their bits have the right shape.
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        return 0;
    }
    return length;
}

}  // namespace

std::string JsonString(std::string_view text, bool terminal) {
    static const char* hex = "0123456789abcdef";
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    const auto escaped = [&](unsigned code) {
        out += "\\u00";
        out += hex[code >> 4];
        out += hex[code & 0xF];
    };
    for (std::size_t i = 0; i < text.size();) {
        // A run of printable ASCII, most of any path or field, goes out as it is.
        const std::size_t plain = i;
        // Bytes from 0x80 up end the run whether char is signed (negative) or not (above 0x7F).
        while (i < text.size() && text[i] >= 0x20 && text[i] < 0x7F && text[i] != '"' &&
               text[i] != '\\') {
            ++i;
        }
        if (i > plain) {
            out.append(text, plain, i - plain);
            continue;
        }
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // At the end of the text this is 0, so a lone last C2 misses the C1 range and becomes
        // U+FFFD.
        const auto next = static_cast<unsigned char>(i + 1 < text.size() ? text[i + 1] : 0);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
            ++i;
        } else if (c < 0x20 || (terminal && c == 0x7F)) {
            escaped(c);
            ++i;
        } else if (terminal && c == 0xC2 && next >= 0x80 && next <= 0x9F) {
            // Tested before the general UTF-8 case, which would let the pair through unchanged.
            escaped(next);  // U+0080 to U+009F, the C1 controls
            i += 2;
        } else if (const std::size_t length = Utf8Length(text, i); length > 0) {
            out.append(text.substr(i, length));
            i += length;
        } else {
            out += "\\ufffd";
            // Only one byte is skipped, so a quote after a broken sequence is still escaped.
            ++i;
        }
    }
    out += '"';
    return out;
}

std::string TerminalText(std::string_view text) {
    static const char* hex = "0123456789abcdef";
    std::string shown;
    shown.reserve(text.size());
    const auto escaped = [&](unsigned char c) {
        shown += "\\x";
        shown += hex[c >> 4];
        shown += hex[c & 0xF];
    };
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        const std::size_t length = Utf8Length(text, i);
        const char* name = c == 0x1B   ? "\\e"
                           : c == '\a' ? "\\a"
                           : c == '\b' ? "\\b"
                           : c == '\t' ? "\\t"
                           : c == '\n' ? "\\n"
                           : c == '\r' ? "\\r"
                           : c == '\\' ? "\\\\"
                                       : nullptr;
        if (name != nullptr) {
            shown += name;
            ++i;
        } else if (c < 0x20 || c == 0x7F || length == 0) {
            escaped(c);
            ++i;
        } else if (c == 0xC2 && static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
            escaped(c);  // a C1 control as UTF-8: U+0080 to U+009F
            // The nonzero length proves that this byte exists and is at least 0x80.
            escaped(static_cast<unsigned char>(text[i + 1]));
            i += 2;
        } else {
            shown.append(text.substr(i, length));
            i += length;
        }
    }
    return shown;
}

std::string JsonNumber(float value) {
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    // to_chars writes no terminating null, so the end pointer bounds the string.
    return std::string(buffer, result.ptr);
}

bool IsValidUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = Utf8Length(text, i);
        if (length == 0) {
            return false;
        }
        i += length;
    }
    return true;
}

std::string Base64(std::string_view bytes) {
    static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t left = bytes.size() - i;
        const auto byte = [&](std::size_t k) {
            // Without the unsigned step, a byte such as 0xFF could sign-extend over its neighbours
            // in the group.
            return k < left ? static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + k]))
                            : 0u;
        };
        // Missing bytes count as zero: a lone "M" (0x4D) gives 0x4D0000, digits 19 and 16, so
        // "TQ==".
        const std::uint32_t group = byte(0) << 16 | byte(1) << 8 | byte(2);
        out += digits[group >> 18];
        out += digits[(group >> 12) & 0x3F];
        out += left > 1 ? digits[(group >> 6) & 0x3F] : '=';
        out += left > 2 ? digits[group & 0x3F] : '=';
    }
    return out;
}

}  // namespace quilmo::cli
