#pragma once
// Opening a web address in the desktop's browser. Only http and https addresses with a host are
// opened, and only when they contain no whitespace, control characters or shell metacharacters
// that have no place in a well-formed address (` $ ; | < > \ " ' { }; the desktop opener is itself
// a shell script). '&' stays allowed because query strings need it. Anything else is refused and
// logged, and nothing runs. The opener ("xdg-open" unless changed) is started with the address
// as its one argument, without a shell. Headless Apps record the address instead of opening it.
#include <string>
#include <string_view>
#include <vector>

namespace bm {

class App;

class UrlOpener {
public:
    // True when the address was handed to the opener (or recorded headless).
    static bool OpenURL(App& app, const std::string& url);
    // Why an address is refused, or empty when it may be opened.
    static std::string check(std::string_view url);
    // The addresses handed over so far (both headless and windowed).
    static const std::vector<std::string>& opened(App& app);
    // The program started for an address (tests point it at a recorder).
    static void setOpener(App& app, std::string program);
    // Whether addresses are really handed to the opener (defaults to: the App has a window).
    static void setLaunch(App& app, bool launch);
};

}  // namespace bm
