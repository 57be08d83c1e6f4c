#pragma once

#include <string>
#include <string_view>

namespace norvikrender {

// Text for HTML and XML (element content and quoted attribute values alike): &, <, >, "
// and ' as character references, every byte that is not part of well-formed UTF-8 and
// every control character that XML 1.0 does not allow (all below U+0020 but tab, line
// feed and carriage return) as U+FFFD. File names and preset names come from outside
// and may hold any bytes; the page must stay well-formed whatever they hold.
std::string markupText(std::string_view text);

// A relative link to a file in the same folder, for an href: the name's bytes outside
// the unreserved set of RFC 3986 percent-encoded (so "a b#1.html" stays one file name and
// no name reads as a scheme); the result needs no further escaping.
std::string fileLink(std::string_view fileName);

} // namespace norvikrender
