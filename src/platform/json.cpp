#include "platform/json.h"

namespace Engine::Json {

ParseError::ParseError(std::string source, int line, int column, const std::string& what)
    : std::runtime_error(source + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " + what),
      source_(std::move(source)), line_(line), column_(column) {}

Value Parse(std::string_view text, std::string_view sourceName) {
    try {
        return Value::parse(text.begin(), text.end());
    } catch (const nlohmann::json::parse_error& e) {
        // The library reports a byte offset (one past the offending byte); count
        // lines and columns from it so that content authors can find the fault.
        size_t offset = e.byte == 0 ? 0 : e.byte - 1;
        if (offset > text.size()) offset = text.size();
        int line = 1, column = 1;
        for (size_t i = 0; i < offset; ++i) {
            if (text[i] == '\n') { ++line; column = 1; } else { ++column; }
        }
        std::string reason = e.what();
        // Drop the library's own prefix ("[json.exception.parse_error.101] parse error at ...: ").
        auto pos = reason.rfind(": ");
        if (pos != std::string::npos) reason = reason.substr(pos + 2);
        throw ParseError(std::string(sourceName), line, column, reason);
    }
}

std::string Dump(const Value& value, int indent) {
    return value.dump(indent, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace Engine::Json
