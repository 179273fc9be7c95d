// The exact text forms of the save file and of the typed profile store. The
// parser (nlohmann-json behind Engine::Json) only reads; these writers decide
// every byte that goes into "AppPreferences.json".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace Game::GlobalComponent::JsonText {

// Save-file numbers: the shortest decimal text that reads back to the same
// value, always with a point or an exponent ("1.0", "0.25", "1E+20",
// "3.4028235E+38"). Negative zero keeps its sign ("-0.0") so that it reads
// back bit for bit.
std::string SaveFloat(float value);
std::string SaveDouble(double value);

// Typed-store numbers. A 32-bit float is reduced to 7 significant digits
// (0.1f is "0.1"), except the largest and smallest finite values, which keep
// their exact value; doubles get up to 15 significant digits. Fixed notation
// while the decimal exponent lies in [-4, 15), else "1E+20", "1E-05".
// Infinities and not-a-number are written as the JSON strings "Infinity",
// "-Infinity" and "NaN" (see the writer in zarpo_serializier.cpp).
std::string TypedFloat(float value);
std::string TypedDouble(double value);

// Save-file strings: quote and backslash escaped, control characters as
// \b \f \n \r \t or \u00XX, everything else (UTF-8 included) as it is.
void AppendSaveString(std::string& out, std::string_view text);

// Typed-store strings: quote and backslash escaped; bell, backspace, form
// feed, line feed, carriage return, tab and the zero character as \a \b \f
// \n \r \t \0; other control characters as \u00xx; every character above
// code 127 as \u and its UTF-16 code unit in four lower-case hex digits.
void AppendTypedString(std::string& out, std::string_view text);

// Bytes that are not valid UTF-8 become U+FFFD, so that nothing we write can
// make the file unreadable for the next start.
std::u32string DecodeUtf8(std::string_view text);
// The character at text[i], advancing i past it; an invalid byte is U+FFFD
// and advances one byte.
char32_t NextCodePoint(std::string_view text, size_t& i);

// \a and \0 are not JSON escapes; the typed reader turns them into \u0007 and
// \u0000 inside strings before the JSON parser sees the text.
std::string NormalizeTypedEscapes(std::string_view text);

}  // namespace Game::GlobalComponent::JsonText
