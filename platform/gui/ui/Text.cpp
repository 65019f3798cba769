/*
 * Removes known markup tags from a string in one pass, copying the other characters unchanged.
 */
#include "platform/gui/ui/Text.h"

#include <array>
#include <string_view>

namespace bm {

std::string Text::displayText() const { return richText ? stripRichText(text) : text; }

std::string Text::stripRichText(const std::string& s) {
    static constexpr std::array<std::string_view, 8> tags = {"b>", "i>", "size=", "color=", "/b>", "/i>", "/size>", "/color>"};
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '<') {
            std::string_view rest(s.data() + i + 1, s.size() - i - 1);
            bool known = false;
            // The entries leave out the opening bracket, and those ending in an equals sign match
            // whatever value follows, as in size=20.
            for (std::string_view t : tags)
                if (rest.substr(0, t.size()) == t) known = true;
            std::size_t close = s.find('>', i);
            // Only well-formed known tags are markup; anything else is shown as typed.
            if (known && close != std::string::npos) {
                // Stops on the closing bracket itself; the loop's own increment then steps past
                // it.
                i = close;
                continue;
            }
        }
        out.push_back(s[i]);
    }
    return out;
}

}  // namespace bm
