// JSON documents: parsing with ordered objects, integers told apart from
// fractional numbers, and errors that name the source, line and column.
// The save file's and the profile store's exact writers are the game's own
// code; this header parses and offers the plain writers that scenes and tools need.
#pragma once

#include <nlohmann/json.hpp>

#include <stdexcept>
#include <string>
#include <string_view>

namespace Engine::Json {

using Value = nlohmann::ordered_json;

class ParseError : public std::runtime_error {
public:
    ParseError(std::string source, int line, int column, const std::string& what);
    const std::string& Source() const { return source_; }
    int Line() const { return line_; }
    int Column() const { return column_; }

private:
    std::string source_;
    int line_;
    int column_;
};

// Throws ParseError ("<source>:<line>:<column>: <reason>") on malformed text.
Value Parse(std::string_view text, std::string_view sourceName = "<text>");

// Plain writers: compact (indent < 0) or indented by the given number of spaces.
std::string Dump(const Value& value, int indent = -1);

}  // namespace Engine::Json
