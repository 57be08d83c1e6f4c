/*
 * Parses a strict subset of XML into a tree of XmlElement and offers simple lookups on that tree.
 * parseXml hands the text to a Reader, which first checks every byte as UTF-8 and then descends
 * recursively, one element() call per nesting level. The parsing methods share one position in the
 * document and one message: each advances the position past what it has accepted, or records a
 * failure that its callers pass up. An XML declaration, CDATA and processing instructions are
 * refused, and the only named entities are XML's five predefined ones.
 */
#include "xml_reader.h"

#include <cstdint>

namespace norvik::testing {

// The pointer leads into this element's own attribute list, so it lasts only as long as that list
// stays unchanged. Null means absent, which differs from a present but empty value.
const std::string* XmlElement::attribute(const std::string& attributeName) const {
    for (const auto& [key, value] : attributes)
        if (key == attributeName)
            return &value;
    return nullptr;
}

bool XmlElement::hasClass(const std::string& className) const {
    const std::string* classes = attribute("class");
    if (!classes)
        return false;
    std::size_t at = 0;
    while (at < classes->size()) {
        // The last word has no space after it, so the end is clamped to the size. In "bar wide"
        // the words are 0 to 3 and 4 to 8.
        const std::size_t end = std::min(classes->find(' ', at), classes->size());
        // Compares whole words: "bar" does not match inside "barchart". Two spaces in a row give
        // an empty word, which matches only an empty name.
        if (classes->compare(at, end - at, className) == 0)
            return true;
        at = end + 1;
    }
    return false;
}

std::string XmlElement::allText() const {
    // Own text and children's interleave in the document; the tests only need the sum of
    // texts of leaf-like elements, so the own text comes first.
    std::string out = text;
    // For <a>x<b>y</b>z</a> the result is "xzy", not the document's "xyz".
    for (const auto& child : children)
        out += child->allText();
    return out;
}

// Goes through the tree in document order, each match before its own descendants; the element
// itself is not considered. The pointers are borrowed and die with the tree.
std::vector<const XmlElement*> XmlElement::descendants(const std::string& elementName) const {
    std::vector<const XmlElement*> found;
    for (const auto& child : children) {
        if (child->name == elementName)
            found.push_back(child.get());
        const auto below = child->descendants(elementName);
        found.insert(found.end(), below.begin(), below.end());
    }
    return found;
}

namespace {

// Good for one document: the position and the message are never reset.
class Reader {
public:
    explicit Reader(const std::string& document) : doc(document) {}

    std::unique_ptr<XmlElement> document(std::string& error) {
        // Has to come first: the parsing below copies bytes into names, values and text without
        // looking at their encoding again.
        if (!checkCharacters()) {
            error = message;
            return nullptr;
        }
        skipBlanks();
        if (starts("<!DOCTYPE") || starts("<!doctype")) {
            const auto end = doc.find('>', at);
            // A '<' before the '>' means that the '>' belongs to later markup, or that the DOCTYPE
            // has declarations inside, which are refused. With no '<' at all, find gives npos,
            // which is never below end.
            if (end == std::string::npos || doc.find('<', at + 1) < end)
                return failed(error, "unterminated DOCTYPE");
            at = end + 1;
        }
        // A broken comment is not reported here. The position stays on its "<!--", element() then
        // fails on the '!', and the message already recorded is the one that comes out.
        skipMisc();
        if (!starts("<") || starts("</"))
            return failed(error, "no root element");
        auto root = element();
        if (!root)
            return failed(error, message);
        skipMisc();
        // skipMisc returns nothing, so the message is the only sign of a broken comment after the
        // root. Without this test it would be reported as content after the root.
        if (!message.empty())
            return failed(error, message);
        if (at != doc.size())
            return failed(error, "content after the root element");
        return root;
    }

private:
    std::unique_ptr<XmlElement> failed(std::string& error, const std::string& why) {
        error = why + " (at byte " + std::to_string(at) + ")";
        return nullptr;
    }
    // Keeps the first message, since later failures are mostly consequences of it. The result is
    // false in every case, so that callers can return the call itself.
    bool fail(const std::string& why) {
        if (message.empty())
            message = why;
        return false;
    }
    // Near the end compare sees a shorter piece, which simply does not match. The position may
    // equal the size but not exceed it, or compare would throw.
    bool starts(const char* text) const { return doc.compare(at, std::char_traits<char>::length(text), text) == 0; }
    static bool blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
    void skipBlanks() {
        while (at < doc.size() && blank(doc[at]))
            ++at;
    }
    // Blanks and comments.
    void skipMisc() {
        for (;;) {
            skipBlanks();
            if (!starts("<!--") || !comment())
                return;
        }
    }
    bool comment() {
        // The search starts behind the four opening characters, so that the dashes of "<!-->"
        // cannot also close the comment.
        const auto end = doc.find("-->", at + 4);
        if (end == std::string::npos)
            return fail("unterminated comment");
        if (doc.substr(at + 4, end - at - 4).find("--") != std::string::npos)
            return fail("-- inside a comment");
        at = end + 3;
        return true;
    }

    // Well-formed UTF-8 of characters XML allows.
    bool checkCharacters() {
        for (std::size_t i = 0; i < doc.size();) {
            const auto b = static_cast<std::uint8_t>(doc[i]);
            std::uint32_t code = 0;
            std::size_t length = 1;
            if (b < 0x80) {
                code = b;
            } else if (b >= 0xC2 && b <= 0xDF) {
                // C0 and C1 are left out because they could only begin overlong forms, which is
                // why the test below needs no case for two bytes.
                length = 2, code = b & 0x1F;
            } else if (b >= 0xE0 && b <= 0xEF) {
                length = 3, code = b & 0x0F;
            } else if (b >= 0xF0 && b <= 0xF4) {
                length = 4, code = b & 0x07;
            } else {
                at = i;
                return fail("malformed UTF-8");
            }
            if (i + length > doc.size()) {
                at = i;
                return fail("malformed UTF-8");
            }
            for (std::size_t k = 1; k < length; ++k) {
                const auto c = static_cast<std::uint8_t>(doc[i + k]);
                if ((c & 0xC0) != 0x80) {
                    at = i;
                    return fail("malformed UTF-8");
                }
                // Each following byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
                code = code << 6 | (c & 0x3F);
            }
            // The shortest form is required: E0 82 A9 decodes to 0xA9, which fits in two bytes,
            // and is refused.
            const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
            const bool allowed = code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF) ||
                                 (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF);
            if (overlong || !allowed) {
                at = i;
                return fail("a character XML does not allow");
            }
            i += length;
        }
        return true;
    }

    bool name(std::string& out) {
        // Names are limited to ASCII. A colon is an ordinary character, so "xlink:href" is one
        // name and no namespace is resolved.
        const auto first = [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':';
        };
        const auto rest = [&](char c) { return first(c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; };
        if (at >= doc.size() || !first(doc[at]))
            return fail("a name expected");
        const std::size_t from = at;
        while (at < doc.size() && rest(doc[at]))
            ++at;
        out = doc.substr(from, at - from);
        return true;
    }

    // A reference after '&', appended decoded to out.
    bool reference(std::string& out) {
        const auto end = doc.find(';', at);
        // The limit keeps a lone '&' from pairing with some distant ';'. The longest ordinary
        // form, &#x10FFFF;, has its ';' at distance 9.
        if (end == std::string::npos || end - at > 12)
            return fail("a bare '&'");
        const std::string entity = doc.substr(at + 1, end - at - 1);
        at = end + 1;
        if (entity == "amp") out += '&';
        else if (entity == "lt") out += '<';
        else if (entity == "gt") out += '>';
        else if (entity == "quot") out += '"';
        else if (entity == "apos") out += '\'';
        else if (entity.size() > 1 && entity[0] == '#') {
            const bool hex = entity[1] == 'x';
            const std::string digits = entity.substr(hex ? 2 : 1);
            // stoul would throw on an empty string, accept a sign or leading blanks, and stop
            // silently at trailing junk, so the digits are checked beforehand.
            if (digits.empty() || digits.find_first_not_of(hex ? "0123456789abcdefABCDEF" : "0123456789") != std::string::npos)
                return fail("a malformed character reference");
            const unsigned long code = std::stoul(digits, nullptr, hex ? 16 : 10);
            // Repeats the ranges of checkCharacters, which saw only the reference's ASCII
            // spelling: &#0; would otherwise slip a forbidden character into the tree.
            if (code == 0 || (code < 0x20 && code != 9 && code != 10 && code != 13) || (code >= 0xD800 && code <= 0xDFFF) ||
                code > 0x10FFFF || code == 0xFFFE || code == 0xFFFF)
                return fail("a character reference to a character XML does not allow");
            appendUtf8(out, static_cast<std::uint32_t>(code));
        } else {
            return fail("an unknown entity &" + entity + ";");
        }
        return true;
    }
    // Expects a code already checked by reference(). 0xE9 gives C3 A9: the top bits 3 go into the
    // first byte and the low six, 0x29, into the second.
    static void appendUtf8(std::string& out, std::uint32_t code) {
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | code >> 6);
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xE0 | code >> 12);
            out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | code >> 18);
            out += static_cast<char>(0x80 | (code >> 12 & 0x3F));
            out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }

    // Entered with the position on '<', left with it just past the element's end. On null the
    // message is set, and a partly built element is freed with its children.
    std::unique_ptr<XmlElement> element() {
        auto made = std::make_unique<XmlElement>();
        ++at; // '<'
        if (!name(made->name))
            return nullptr;
        for (;;) {
            // Remembered to tell whether a blank was skipped: a="1"b="2" is refused, while '>' and
            // "/>" are accepted without one.
            const std::size_t before = at;
            skipBlanks();
            if (starts("/>")) {
                at += 2;
                return made;
            }
            if (starts(">")) {
                ++at;
                break;
            }
            if (at == before)
                return fail("a blank expected before an attribute"), nullptr;
            std::string key;
            if (!name(key))
                return nullptr;
            // Without this, attribute() would find only the first of the two.
            if (made->attribute(key))
                return fail("a duplicate attribute " + key), nullptr;
            skipBlanks();
            if (!starts("="))
                return fail("'=' expected after " + key), nullptr;
            ++at;
            skipBlanks();
            if (at >= doc.size() || (doc[at] != '"' && doc[at] != '\''))
                return fail("an unquoted value of " + key), nullptr;
            // Only the same quote ends the value, so the other kind may stand inside it.
            const char quote = doc[at++];
            std::string value;
            while (at < doc.size() && doc[at] != quote) {
                // Looks at the raw text only; a '<' written as &lt; is decoded by reference() and
                // accepted.
                if (doc[at] == '<')
                    return fail("'<' in the value of " + key), nullptr;
                if (doc[at] == '&') {
                    if (!reference(value))
                        return nullptr;
                    continue;
                }
                value += doc[at++];
            }
            if (at >= doc.size())
                return fail("an unterminated value of " + key), nullptr;
            ++at;
            made->attributes.emplace_back(key, value);
        }
        // Content up to the matching end tag.
        for (;;) {
            // Guards the doc[at] reads below. For <a><b> the inner call fails first, so the
            // message names <b>.
            if (at >= doc.size())
                return fail("<" + made->name + "> is never closed"), nullptr;
            if (starts("</")) {
                at += 2;
                std::string closing;
                if (!name(closing))
                    return nullptr;
                skipBlanks();
                if (closing != made->name || !starts(">"))
                    return fail("</" + closing + "> closes <" + made->name + ">"), nullptr;
                ++at;
                return made;
            }
            // Comments come before the refusal of "<!", which would match them as well, and both
            // come before the plain '<' that starts a child.
            if (starts("<!--")) {
                if (!comment())
                    return nullptr;
                continue;
            }
            if (starts("<![CDATA[") || starts("<?") || starts("<!"))
                return fail("CDATA, a processing instruction or a declaration inside an element"), nullptr;
            if (doc[at] == '<') {
                auto child = element();
                if (!child)
                    return nullptr;
                made->children.push_back(std::move(child));
                continue;
            }
            if (doc[at] == '&') {
                if (!reference(made->text))
                    return nullptr;
                continue;
            }
            // XML forbids this sequence in text; written as ]]&gt; it passes, because the
            // reference is consumed separately.
            if (starts("]]>"))
                return fail("]]> in text"), nullptr;
            // Text on both sides of a child joins into one string, blanks included, so its place
            // among the children is lost.
            made->text += doc[at++];
        }
    }

    // Only a reference: the document must outlive the Reader.
    const std::string& doc;
    std::size_t at = 0;
    std::string message;
};

} // namespace

// The tree holds copies of its strings and may outlive the document. On success error is left as
// it was, so the returned pointer is what tells.
std::unique_ptr<XmlElement> parseXml(const std::string& document, std::string& error) {
    Reader reader(document);
    return reader.document(error);
}

} // namespace norvik::testing
