// A strict reader of JSON text (RFC 8259) for the harnesses that hold voltool's --json
// output to it: one value and nothing after it, strings of valid UTF-8 with their
// escapes, numbers as the grammar writes them; an object's names in their order.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/cp437.h"

namespace fuzzing::json {

// Value and Member hold each other. A vector member may name an incomplete type, so this
// declaration is enough for Value, but Value::member must stay defined below Member, where the
// element type is complete.
struct Member;

// kind says which of the other fields carry the value; the rest keep their defaults.
struct Value {
    enum class Kind { Null, Bool, Number, String, Array, Object } kind = Kind::Null;
    bool boolean = false;
    std::string text;  // a string's characters (UTF-8), or a number as written
    std::vector<Value> items;
    std::vector<Member> members;

    // The first member of that name, so a later duplicate is not seen. Null when there is none,
    // which is also the answer for a value that is no object. The pointer leads into this Value's
    // own vector and lasts only as long as that stays unchanged.
    const Value* member(std::string_view name) const;
    // A number without fraction or exponent, at least 0.
    bool count() const {
        // Goes by the spelling, not the worth: "12" passes, while "1.0", "1e3" and "-0" do not.
        // Nothing bounds the length, so a count may still be too large for an integer type.
        return kind == Kind::Number && !text.empty() && text[0] != '-' &&
               text.find_first_of(".eE") == std::string::npos;
    }
};

struct Member {
    std::string name;
    Value value;
};

inline const Value* Value::member(std::string_view name) const {
    for (const Member& m : members)
        if (m.name == name) return &m.value;
    return nullptr;
}

class Reader {
  public:
    // Only a view is kept, so the characters must outlive the Reader. The position is never set
    // back: one Reader serves one read().
    explicit Reader(std::string_view text) : text_(text) {}

    // The value `text` is; false with `why` when it is none, or more follows it.
    bool read(Value& out, std::string& why) {
        space();
        if (!value(out, 0)) {
            why = why_ + " at byte " + std::to_string(at_);
            return false;
        }
        space();
        if (at_ != text_.size()) {
            why = "text after the value at byte " + std::to_string(at_);
            return false;
        }
        return true;
    }

  private:
    bool fail(const char* why) {
        why_ = why;
        return false;
    }
    bool more() const { return at_ < text_.size(); }
    // The end of the text and a real zero byte look the same here. Where the difference matters,
    // as inside a string, more() must be asked first.
    char peek() const { return more() ? text_[at_] : '\0'; }
    void space() {
        while (more() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r'))
            ++at_;
    }
    // Near the end substr gives a shorter piece, which simply compares unequal. What follows the
    // word is left to the caller: "truex" matches here, and read() then refuses the x.
    bool literal(std::string_view word) {
        if (text_.substr(at_, word.size()) != word) return fail("no such word");
        at_ += word.size();
        return true;
    }

    bool value(Value& v, int depth) {
        // Bounds the recursion through object() and array(). The outermost value has depth 0, so
        // 64 arrays around a number are read and 65 are not.
        if (depth > 64) return fail("nested too deep");
        switch (peek()) {
            case '{':
                return object(v, depth);
            case '[':
                return array(v, depth);
            case '"':
                v.kind = Value::Kind::String;
                return string(v.text);
            case 't':
                v.kind = Value::Kind::Bool;
                v.boolean = true;
                return literal("true");
            case 'f':
                v.kind = Value::Kind::Bool;
                return literal("false");
            case 'n':
                v.kind = Value::Kind::Null;
                return literal("null");
            default:
                // Everything else lands here, so empty text or a stray character is refused by
                // number() as "no value".
                v.kind = Value::Kind::Number;
                return number(v.text);
        }
    }

    bool object(Value& v, int depth) {
        v.kind = Value::Kind::Object;
        ++at_;
        space();
        // An empty object is accepted only here. After a comma the loop insists on a name, so
        // {"a":1,} is refused.
        if (peek() == '}') return ++at_, true;
        for (;;) {
            std::string name;
            if (peek() != '"' || !string(name)) return fail("no member name");
            space();
            if (peek() != ':') return fail("no ':' after a member name");
            ++at_;
            space();
            Value member;
            if (!value(member, depth + 1)) return false;
            // Appended only once its value is complete; duplicate names are all kept, in the order
            // written.
            v.members.push_back({std::move(name), std::move(member)});
            space();
            if (peek() == '}') return ++at_, true;
            if (peek() != ',') return fail("no ',' or '}' after a member");
            ++at_;
            space();
        }
    }

    bool array(Value& v, int depth) {
        v.kind = Value::Kind::Array;
        ++at_;
        space();
        // As with objects, only an empty array may close here: in [1,] the bracket after the comma
        // is taken for a value and refused.
        if (peek() == ']') return ++at_, true;
        for (;;) {
            Value item;
            if (!value(item, depth + 1)) return false;
            v.items.push_back(std::move(item));
            space();
            if (peek() == ']') return ++at_, true;
            if (peek() != ',') return fail("no ',' or ']' after an item");
            ++at_;
            space();
        }
    }

    bool hex4(uint32_t& unit) {
        unit = 0;
        // The position moves with each digit, so a failure is reported at the character that is no
        // digit. "20AC" grows as 0x2, 0x20, 0x20A, 0x20AC.
        for (int i = 0; i < 4; ++i, ++at_) {
            char c = peek();
            int digit = c >= '0' && c <= '9'   ? c - '0'
                        : c >= 'a' && c <= 'f' ? c - 'a' + 10
                        : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                               : -1;
            if (digit < 0) return fail("a \\u escape without four hexadecimal digits");
            unit = unit << 4 | static_cast<uint32_t>(digit);
        }
        return true;
    }

    bool string(std::string& out) {
        ++at_;  // '"'
        for (;;) {
            if (!more()) return fail("a string without its end");
            // Unsigned, because where char is signed the bytes from 0x80 up would be negative and
            // be refused as control characters.
            unsigned char c = static_cast<unsigned char>(peek());
            if (c == '"') return ++at_, true;
            if (c < 0x20) return fail("a control character in a string");
            if (c != '\\') {
                size_t from = at_;
                char32_t character;
                if (!common::readUtf8(text_, at_, character)) return fail("text that is no UTF-8");
                out.append(text_.substr(from, at_ - from));
                continue;
            }
            ++at_;
            char e = peek();
            ++at_;
            switch (e) {
                case '"':
                case '\\':
                case '/':
                    out += e;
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
                    uint32_t unit;
                    if (!hex4(unit)) return false;
                    // A low surrogate is valid only straight after a high one, and that pair is
                    // consumed together below.
                    if (unit >= 0xDC00 && unit <= 0xDFFF) return fail("a lone low surrogate");
                    if (unit >= 0xD800 && unit <= 0xDBFF) {
                        uint32_t low;
                        if (text_.substr(at_, 2) != "\\u") return fail("a lone high surrogate");
                        at_ += 2;
                        if (!hex4(low)) return false;
                        if (low < 0xDC00 || low > 0xDFFF) return fail("a lone high surrogate");
                        unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                    }
                    if (unit > 0xFFFF) {  // appendUtf8 writes the basic plane only
                        out += static_cast<char>(0xF0 | unit >> 18);
                        out += static_cast<char>(0x80 | (unit >> 12 & 0x3F));
                        out += static_cast<char>(0x80 | (unit >> 6 & 0x3F));
                        out += static_cast<char>(0x80 | (unit & 0x3F));
                    } else {
                        common::appendUtf8(out, unit);
                    }
                    break;
                }
                default:
                    return fail("an unknown escape");
            }
        }
    }

    bool number(std::string& out) {
        const size_t from = at_;
        auto digits = [&] {
            size_t start = at_;
            while (more() && peek() >= '0' && peek() <= '9') ++at_;
            return at_ - start;
        };
        if (peek() == '-') ++at_;
        // A leading zero stands alone: of "01" only the 0 is read, and the 1 is left for the
        // caller to refuse.
        if (peek() == '0') {
            ++at_;
        } else if (digits() == 0) {
            return fail("no value");
        }
        if (peek() == '.') {
            ++at_;
            if (digits() == 0) return fail("no digits after a decimal point");
        }
        if (peek() == 'e' || peek() == 'E') {
            ++at_;
            if (peek() == '+' || peek() == '-') ++at_;
            if (digits() == 0) return fail("no digits in an exponent");
        }
        // Kept as written and never converted, so no digits are lost to rounding or overflow.
        out.assign(text_.substr(from, at_ - from));
        return true;
    }

    std::string_view text_;
    // Shared by all the parsing methods: each starts with it on its value's first character and,
    // on success, leaves it just past the last.
    size_t at_ = 0;
    std::string why_;
};

}  // namespace fuzzing::json
