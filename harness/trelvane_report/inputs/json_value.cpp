/*
 * Reads JSON by recursive descent: one position, at_, moves through the text, and each routine
 * starts at its value's first character and leaves at_ just past its last. A routine that fails
 * returns false up the whole chain, either with why_ set or with at_ at the text's end.
 * Parser::run turns that state into a line, a reason and the cut flag. Members keep the text's
 * order, repeated names included.
 */
#include "json_value.h"

#include <cstdlib>
#include <locale>
#include <sstream>

namespace trelvane_report {

const JsonValue* JsonValue::member(const std::string& name) const {
  // The first of several members with the same name wins. The parser fills `members` for objects
  // alone, so a value of another kind finds nothing.
  for (const auto& entry : members) {
    if (entry.first == name) return &entry.second;
  }
  return nullptr;
}

namespace {

class Parser {
 public:
  explicit Parser(const std::string& text) : text_(text) {}

  JsonParse run() {
    JsonParse result;
    skipBlanks();
    if (!value(result.value, 0)) return fault(result);
    skipBlanks();
    if (at_ != text_.size()) {
      why_ = "text after the end of the JSON value";
      return fault(result);
    }
    result.ok = true;
    return result;
  }

 private:
  JsonParse& fault(JsonParse& result) {
    result.ok = false;
    result.cut = at_ >= text_.size();
    result.why = result.cut ? "the text ends inside a value" : why_;
    result.line = 1;
    for (std::size_t i = 0; i < at_ && i < text_.size(); ++i) result.line += text_[i] == '\n';
    return result;
  }
  void skipBlanks() {
    while (at_ < text_.size() &&
           (text_[at_] == ' ' || text_[at_] == '\n' || text_[at_] == '\r' || text_[at_] == '\t')) {
      ++at_;
    }
  }
  bool literal(const char* word) {
    for (const char* c = word; *c; ++c, ++at_) {
      if (at_ >= text_.size()) return false;
      if (text_[at_] != *c) {
        why_ = "an unknown word";
        return false;
      }
    }
    return true;
  }
  bool value(JsonValue& out, int depth) {
    // The outermost value has depth 0, so a value at depth 65 is refused. The limit bounds the
    // recursion, which deep nesting could otherwise carry past the end of the stack.
    if (depth > 64) {
      why_ = "values nested too deep";
      return false;
    }
    if (at_ >= text_.size()) return false;
    const char c = text_[at_];
    if (c == '{') return object(out, depth);
    if (c == '[') return array(out, depth);
    if (c == '"') {
      out.kind = JsonValue::Kind::String;
      return string(out.text);
    }
    if (c == 'n') {
      out.kind = JsonValue::Kind::Null;
      return literal("null");
    }
    if (c == 't' || c == 'f') {
      out.kind = JsonValue::Kind::Boolean;
      out.boolean = c == 't';
      return literal(c == 't' ? "true" : "false");
    }
    if (c == '-' || (c >= '0' && c <= '9')) return number(out);
    why_ = "no JSON value here";
    return false;
  }
  bool number(JsonValue& out) {
    // The scan takes any run of characters that numbers are made of, and the stream then judges
    // it: "1-2" is taken whole, the stream stops at the "-", and what is left over makes it
    // malformed.
    const std::size_t start = at_;
    if (text_[at_] == '-') ++at_;
    while (at_ < text_.size() && std::string("0123456789.eE+-").find(text_[at_]) != std::string::npos) ++at_;
    out.kind = JsonValue::Kind::Number;
    out.text = text_.substr(start, at_ - start);
    // In the C locale's form whatever the process's locale is.
    std::istringstream in(out.text);
    in.imbue(std::locale::classic());
    in >> out.number;
    if (in.fail() || !in.eof()) {
      // Going back to the start keeps at_ inside the text, so a malformed number at the very end
      // is reported as malformed and not as a cut.
      at_ = start;
      why_ = "a malformed number";
      return false;
    }
    return true;
  }
  bool string(std::string& out) {
    ++at_;
    while (at_ < text_.size()) {
      const char c = text_[at_++];
      if (c == '"') return true;
      // The cast matters where char is signed: a UTF-8 byte such as 0xC3 would be negative and
      // pass for a control character.
      if (static_cast<unsigned char>(c) < 0x20) {
        // Back onto the character itself, so that a raw newline does not push the reported line
        // one too far.
        --at_;
        why_ = "a control character inside a string";
        return false;
      }
      if (c != '\\') {
        out += c;
        continue;
      }
      if (at_ >= text_.size()) return false;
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
          if (at_ + 4 > text_.size()) {
            // Moving to the end makes fault() report a cut, as fewer than four characters are left
            // for the digits.
            at_ = text_.size();
            return false;
          }
          unsigned code = 0;
          for (int i = 0; i < 4; ++i) {
            const char h = text_[at_++];
            code <<= 4;
            if (h >= '0' && h <= '9')
              code |= static_cast<unsigned>(h - '0');
            else if (h >= 'a' && h <= 'f')
              code |= static_cast<unsigned>(h - 'a' + 10);
            else if (h >= 'A' && h <= 'F')
              code |= static_cast<unsigned>(h - 'A' + 10);
            else {
              why_ = "a malformed \\u escape";
              return false;
            }
          }
          appendUtf8(out, code);
          break;
        }
        default:
          --at_;
          why_ = "an unknown escape";
          return false;
      }
    }
    return false;
  }
  // A \u escape's character (a surrogate, which the agent never writes, as U+FFFD).
  static void appendUtf8(std::string& out, unsigned code) {
    if (code >= 0xD800 && code <= 0xDFFF) code = 0xFFFD;
    // 0xE9 becomes C3 A9 and 0x20AC becomes E2 82 AC. Four hex digits cannot exceed 0xFFFF, so
    // three bytes are enough.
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
  bool array(JsonValue& out, int depth) {
    out.kind = JsonValue::Kind::Array;
    ++at_;
    skipBlanks();
    if (at_ < text_.size() && text_[at_] == ']') {
      ++at_;
      return true;
    }
    for (;;) {
      // The item is added first and filled in place. The reference stays good through the
      // recursion, which grows the item's own lists and not this one. A value must follow a comma,
      // so "[1,]" is refused.
      out.items.emplace_back();
      skipBlanks();
      if (!value(out.items.back(), depth + 1)) return false;
      skipBlanks();
      if (at_ >= text_.size()) return false;
      if (text_[at_] == ']') {
        ++at_;
        return true;
      }
      if (text_[at_] != ',') {
        why_ = "neither ',' nor ']' after an item";
        return false;
      }
      ++at_;
    }
  }
  bool object(JsonValue& out, int depth) {
    out.kind = JsonValue::Kind::Object;
    ++at_;
    skipBlanks();
    if (at_ < text_.size() && text_[at_] == '}') {
      ++at_;
      return true;
    }
    for (;;) {
      skipBlanks();
      if (at_ >= text_.size()) return false;
      if (text_[at_] != '"') {
        why_ = "no member name";
        return false;
      }
      std::string name;
      if (!string(name)) return false;
      skipBlanks();
      if (at_ >= text_.size()) return false;
      if (text_[at_] != ':') {
        why_ = "no ':' after a member name";
        return false;
      }
      ++at_;
      skipBlanks();
      // A repeated name gets an entry of its own, in the text's order.
      out.members.emplace_back(std::move(name), JsonValue{});
      if (!value(out.members.back().second, depth + 1)) return false;
      skipBlanks();
      if (at_ >= text_.size()) return false;
      if (text_[at_] == '}') {
        ++at_;
        return true;
      }
      if (text_[at_] != ',') {
        why_ = "neither ',' nor '}' after a member";
        return false;
      }
      ++at_;
    }
  }

  // A reference, so the text must outlive the parser; the parsed tree holds copies and does not
  // need it.
  const std::string& text_;
  std::size_t at_ = 0;
  std::string why_ = "not JSON";
};

}  // namespace

JsonParse parseJson(const std::string& text) { return Parser(text).run(); }

}  // namespace trelvane_report
