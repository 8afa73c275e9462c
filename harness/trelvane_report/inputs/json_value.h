// A JSON reader for the agent's own JSON files: a whole text into a tree of values, or where and
// why it is not JSON (the line of the fault, and whether the text just stops: a file cut short).
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace trelvane_report {

struct JsonValue {
  enum class Kind { Null, Boolean, Number, String, Array, Object };
  Kind kind = Kind::Null;
  bool boolean = false;
  double number = 0;
  std::string text;  // a string's value, or a number as the file writes it
  std::vector<JsonValue> items;
  std::vector<std::pair<std::string, JsonValue>> members;

  // The member of that name, or null when there is none (or this is no object).
  const JsonValue* member(const std::string& name) const;
  bool isNumber() const { return kind == Kind::Number; }
};

struct JsonParse {
  bool ok = false;
  bool cut = false;      // the text ends inside a value
  std::size_t line = 0;  // where it is not JSON, from 1
  std::string why;
  JsonValue value;
};

JsonParse parseJson(const std::string& text);

}  // namespace trelvane_report
