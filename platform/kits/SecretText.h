#pragma once
// Keys, tokens and codes never reach the log or the screen; where a line must name one, it carries
// this redacted form, which keeps only the last four characters so two values can be told apart.
#include <string>
#include <string_view>

namespace bm {

std::string redactSecret(std::string_view secret);

}  // namespace bm
