#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace norvik::testing {

// A strict reader of well-formed XML 1.0 for the tests of pages the renderer writes (an
// HTML page written as XML, with its inline SVG): elements, attributes in single or
// double quotes, text, the five predefined entities and character references, comments
// and, before the root, one <!DOCTYPE ...>. Anything else fails with a reason: a tag not
// closed or closed out of order, a duplicate or unquoted attribute, a bare '&' or '<', an
// unknown entity (HTML's &nbsp; too), malformed UTF-8, a character XML does not allow,
// CDATA, processing instructions, or anything but blanks after the root.
struct XmlElement {
    std::string name;
    std::vector<std::pair<std::string, std::string>> attributes; // decoded values, in order
    std::vector<std::unique_ptr<XmlElement>> children;
    std::string text; // the element's own text, decoded (without its children's)

    // The value of an attribute, or nullptr.
    const std::string* attribute(const std::string& attributeName) const;
    // Whether the class attribute holds this class among its blank-separated names.
    bool hasClass(const std::string& className) const;
    // All text inside, children's included, in document order.
    std::string allText() const;
    // Every element below this one (not itself) with the name, in document order.
    std::vector<const XmlElement*> descendants(const std::string& elementName) const;
};

// The root element, or nullptr with the reason (and where) in error.
std::unique_ptr<XmlElement> parseXml(const std::string& document, std::string& error);

} // namespace norvik::testing
