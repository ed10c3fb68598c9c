// A small strict JSON reader for checking the lines quilmo-cli prints: objects
// keep their keys in order (duplicates too), numbers are doubles, and anything
// malformed, including text after the value, throws.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quilmo::test {

// Text becomes a tree of these values: JsonReader::Parse moves one cursor through its text, Value
// picks the kind from the first character that isn't blank and calls itself for members and items,
// and the finished tree is returned by value. `kind` says which fields hold content; the others
// keep their defaults. ParseJsonLines does one such parse per line. Malformed text and a failed
// lookup both throw std::runtime_error, so a caller never gets a partial tree.
struct JsonValue {
    enum class Kind { Null, Bool, Number, String, Array, Object } kind = Kind::Null;
    bool boolean = false;
    double number = 0;
    std::string text;
    std::vector<JsonValue> items;  // Array
    // Object members in order: names[i] names values[i]. Two vectors rather
    // than pairs, since a pair may not hold the incomplete JsonValue.
    std::vector<std::string> names;
    std::vector<JsonValue> values;

    // Doesn't look at `kind`: a value that isn't an object has no names, so the answer is false
    // where operator[] would throw.
    bool Has(std::string_view key) const {
        for (const std::string& name : names) {
            if (name == key)
                return true;
        }
        return false;
    }
    // The first match wins: for {"a":1,"a":2}, key "a" gives 1, and the second value is reached
    // only through `values`. The reference points into this value and lives no longer than it.
    const JsonValue& operator[](std::string_view key) const {
        if (kind != Kind::Object)
            throw std::runtime_error("not an object");
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (names[i] == key)
                return values[i];
        }
        throw std::runtime_error("no key " + std::string(key));
    }
    const JsonValue& operator[](std::size_t i) const {
        if (kind != Kind::Array || i >= items.size())
            throw std::runtime_error("no item");
        return items[i];
    }
    std::vector<std::string> Keys() const { return names; }
};

// Every parsing step starts at `at_` and leaves it just past what it took. The text is only
// viewed, so it must outlive the parse; the strings in the result are copies.
class JsonReader {
  public:
    static JsonValue Parse(std::string_view text) {
        JsonReader reader(text);
        JsonValue value = reader.Value();
        reader.Blanks();
        // Value stops at the end of the first value, so this is what rejects "1 2", and also "01"
        // and "truex", whose first part parses by itself.
        if (reader.at_ != text.size())
            reader.Fail("text after the value");
        return value;
    }

  private:
    explicit JsonReader(std::string_view text) : text_(text) {}

    // `at_` is the cursor at the time of failure, which for a bad escape is already past the
    // offending character. Being noreturn lets callers go on without a return of their own.
    [[noreturn]] void Fail(const std::string& what) const {
        throw std::runtime_error("JSON: " + what + " at " + std::to_string(at_));
    }
    void Blanks() {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' ||
                                      text_[at_] == '\n' || text_[at_] == '\r')) {
            ++at_;
        }
    }
    // Blanks are skipped even when `c` isn't there, so after a false result the cursor stands on
    // the next character that counts.
    bool Take(char c) {
        Blanks();
        if (at_ < text_.size() && text_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }
    void Expect(char c) {
        if (!Take(c))
            Fail(std::string("expected ") + c);
    }
    // Matches a prefix only; whatever follows the word is left for the caller to reject.
    bool Word(std::string_view word) {
        if (text_.substr(at_, word.size()) == word) {
            at_ += word.size();
            return true;
        }
        return false;
    }

    JsonValue Value() {
        Blanks();
        if (at_ >= text_.size())
            Fail("no value");
        JsonValue value;
        const char c = text_[at_];
        if (c == '{') {
            ++at_;
            value.kind = JsonValue::Kind::Object;
            // The empty object is settled here because the loop demands a member each time round.
            // That also makes {"a":1,} fail: after the comma, String finds '}' instead of a quote.
            if (Take('}'))
                return value;
            do {
                // String wants the quote right at the cursor and skips nothing itself.
                Blanks();
                std::string key = String();
                Expect(':');
                value.names.push_back(std::move(key));
                value.values.push_back(Value());
            } while (Take(','));
            Expect('}');
        } else if (c == '[') {
            ++at_;
            value.kind = JsonValue::Kind::Array;
            if (Take(']'))
                return value;
            do {
                value.items.push_back(Value());
            } while (Take(','));
            Expect(']');
        } else if (c == '"') {
            value.kind = JsonValue::Kind::String;
            value.text = String();
        } else if (Word("true")) {
            value.kind = JsonValue::Kind::Bool;
            value.boolean = true;
        } else if (Word("false")) {
            value.kind = JsonValue::Kind::Bool;
        } else if (Word("null")) {
        } else {
            // All other characters land here, so a stray letter, or the ']' in "[1,]", is reported
            // as "expected digits".
            value.kind = JsonValue::Kind::Number;
            value.number = Number();
        }
        return value;
    }

    // The scan enforces JSON's grammar, which is narrower than what strtod takes: "+1", ".5", "1."
    // and "0x10" don't get through as numbers.
    double Number() {
        const std::size_t start = at_;
        const auto digits = [&] {
            const std::size_t from = at_;
            while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') ++at_;
            if (at_ == from)
                Fail("expected digits");
        };
        if (at_ < text_.size() && text_[at_] == '-')
            ++at_;
        // A leading zero stands alone: "01" yields 0 and leaves the '1' unread.
        if (at_ < text_.size() && text_[at_] == '0') {
            ++at_;
        } else {
            digits();
        }
        if (at_ < text_.size() && text_[at_] == '.') {
            ++at_;
            digits();
        }
        if (at_ < text_.size() && (text_[at_] == 'e' || text_[at_] == 'E')) {
            ++at_;
            if (at_ < text_.size() && (text_[at_] == '+' || text_[at_] == '-'))
                ++at_;
            digits();
        }
        // strtod needs a terminated string, which a view doesn't promise, hence the copy. Integers
        // above 2^53 may be rounded.
        return std::strtod(std::string(text_.substr(start, at_ - start)).c_str(), nullptr);
    }

    // `code` comes from four hex digits, so it is at most 0xFFFF and three bytes are enough. For
    // example, 0xE9 becomes C3 A9 and 0x20AC becomes E2 82 AC.
    static void AppendUtf8(std::string& out, std::uint32_t code) {
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }

    std::string String() {
        if (at_ >= text_.size() || text_[at_] != '"')
            Fail("expected a string");
        ++at_;
        std::string out;
        while (true) {
            if (at_ >= text_.size())
                Fail("unterminated string");
            const char c = text_[at_++];
            if (c == '"')
                return out;
            // Without the cast, a signed char would make bytes from 0x80 up negative, and UTF-8
            // text would be refused as control characters.
            if (static_cast<unsigned char>(c) < 0x20)
                Fail("control character in a string");
            if (c != '\\') {
                out += c;
                continue;
            }
            if (at_ >= text_.size())
                Fail("unterminated escape");
            const char e = text_[at_++];
            switch (e) {
                case '"':
                    out += '"';
                    break;
                case '\\':
                    out += '\\';
                    break;
                case '/':
                    out += '/';
                    break;
                case 'b':
                    out += '\b';
                    break;
                case 'f':
                    out += '\f';
                    break;
                case 'n':
                    out += '\n';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'u': {
                    // substr would quietly return fewer than four characters near the end, and the
                    // check of `end` below relies on four.
                    if (at_ + 4 > text_.size())
                        Fail("short \\u escape");
                    const std::string hex(text_.substr(at_, 4));
                    char* end = nullptr;
                    const auto code =
                        static_cast<std::uint32_t>(std::strtoul(hex.c_str(), &end, 16));
                    // strtoul stops at the first character it can't use: for "12G4", `end` is at
                    // offset 2 and the escape is refused.
                    if (end != hex.c_str() + 4)
                        Fail("bad \\u escape");
                    at_ += 4;
                    AppendUtf8(out, code);
                    break;
                }
                default:
                    Fail("bad escape");
            }
        }
    }

    std::string_view text_;
    std::size_t at_ = 0;
};

// Each line of `text` as JSON; the text must end with a newline.
inline std::vector<JsonValue> ParseJsonLines(const std::string& text) {
    std::vector<JsonValue> lines;
    std::size_t start = 0;
    // Empty text gives an empty list. For "1\n2\n", `start` goes 0, 2, 4 and stops at the size; a
    // blank line throws "no value".
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            throw std::runtime_error("last line has no newline");
        lines.push_back(JsonReader::Parse(std::string_view(text).substr(start, end - start)));
        start = end + 1;
    }
    return lines;
}

}  // namespace quilmo::test
