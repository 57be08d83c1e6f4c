/*
 * Reads Markdown text into its links and heading anchors, then checks the links of a list of files
 * against the disk. Lines inside code blocks are dropped first; the lines left give headings,
 * turned into anchors, and link targets found once code spans are gone. The checker resolves a
 * relative target from the folder of the file that holds it, wants it to exist under the root, and
 * looks up the part after '#' among the target's anchors. Targets with a scheme are passed over,
 * and the first problem found ends the checks of that link.
 */
#include "markdown_links.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <system_error>

namespace docs {
namespace {

// Counts columns rather than characters: a tab moves on to the next multiple of four, so two
// spaces and a tab give 4.
std::size_t leadingSpaces(std::string_view line) {
    std::size_t n = 0;
    for (char c : line) {
        if (c == ' ')
            ++n;
        else if (c == '\t')
            n += 4 - n % 4;
        else
            break;
    }
    return n;
}

// Lines are split at '\n' alone, so an empty line of a CRLF file arrives as "\r" and has to count
// as blank.
bool blank(std::string_view line) {
    return line.find_first_not_of(" \t\r") == std::string_view::npos;
}

// A fence opens or closes a fenced code block: three or more backticks or tildes after at
// most three spaces.
bool fence(std::string_view line) {
    if (leadingSpaces(line) > 3)
        return false;
    const auto start = line.find_first_not_of(' ');
    if (start == std::string_view::npos)
        return false;
    const char c = line[start];
    // Near the end of the line substr returns fewer than three characters, which compare unequal,
    // so a short run needs no length check.
    return (c == '`' || c == '~') && line.substr(start, 3) == std::string(3, c);
}

// The line with its code spans' backticks removed (keepCode) or the whole spans: a span runs
// from a run of n backticks to the next run of exactly n backticks. A run that is never
// closed stays as text.
std::string withoutCodeSpans(std::string_view line, bool keepCode) {
    // With "``a`b`` c" the opening run is 2, the single backtick inside is passed over, and the
    // span closes at the second pair: keepCode gives "a`b c".
    std::string out;
    std::size_t i = 0;
    while (i < line.size()) {
        if (line[i] != '`') {
            out += line[i++];
            continue;
        }
        std::size_t run = 0;
        while (i + run < line.size() && line[i + run] == '`')
            ++run;
        std::size_t close = std::string_view::npos;
        for (std::size_t j = i + run; j < line.size();) {
            if (line[j] != '`') {
                ++j;
                continue;
            }
            std::size_t other = 0;
            while (j + other < line.size() && line[j + other] == '`')
                ++other;
            if (other == run) {
                close = j;
                break;
            }
            // Steps over the whole run, so the tail of a longer run is not mistaken for a closing
            // run of the right length.
            j += other;
        }
        if (close == std::string_view::npos) {
            out.append(line.substr(i, run));
            i += run;
        } else {
            // Without keepCode a space stands in for the span, which keeps a ']' before it and a
            // '(' after it from joining into a link that the text does not have.
            if (keepCode)
                out.append(line.substr(i + run, close - i - run));
            else
                out += ' ';
            i = close + run;
        }
    }
    return out;
}

// The inline links of a line whose code spans are gone: each `](` starts a target that
// runs to its closing parenthesis (nested pairs allowed) or, written `<...>`, to `>`; a
// title after a space is dropped. A backslash escapes the character after it.
std::vector<std::string> linkTargets(std::string_view text) {
    std::vector<std::string> targets;
    // Only `](` is looked for, so images count as links too. In `[![a](b.png)](c.md)` the scan
    // resumes at the ')' after b.png and then finds c.md as well.
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] == '\\') {
            ++i;
            continue;
        }
        if (text[i] != ']' || text[i + 1] != '(')
            continue;
        std::size_t j = i + 2;
        std::string target;
        if (j < text.size() && text[j] == '<') {
            const auto close = text.find('>', j);
            if (close == std::string_view::npos)
                continue;
            target = std::string(text.substr(j + 1, close - j - 1));
            i = close;
        } else {
            int depth = 0;
            std::size_t k = j;
            // The depth is compared before it is lowered: in `](a(b)c)` the first ')' sees 1 and
            // goes on, the last sees 0 and ends the target as "a(b)c".
            for (; k < text.size(); ++k) {
                if (text[k] == '(')
                    ++depth;
                else if (text[k] == ')' && depth-- == 0)
                    break;
            }
            // No closing parenthesis on this line: nothing is recorded, and the scan goes on just
            // after the ']'.
            if (k == text.size())
                continue;
            target = std::string(text.substr(j, k - j));
            const auto start = target.find_first_not_of(' ');
            target = start == std::string::npos ? std::string() : target.substr(start);
            // Cuts at the first space, so `a.md "Title"` leaves "a.md"; without a space find
            // returns npos and the whole target stays.
            target = target.substr(0, target.find(' '));
            i = k;
        }
        // An empty target, as from `[x]()`, is kept on purpose: checkLinks reports it.
        targets.push_back(target);
    }
    return targets;
}

// A heading's text as shown: links and images reduced to their text.
std::string shownText(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '!' && i + 1 < text.size() && text[i + 1] == '[')
            continue;
        if (text[i] == ']' && i + 1 < text.size() && text[i + 1] == '(') {
            const auto close = text.find(')', i);
            if (close != std::string_view::npos) {
                i = close;
                continue;
            }
        }
        if (text[i] == '[')
            continue;
        out += text[i];
    }
    return out;
}

// The text of an ATX heading line, or nothing for another line.
bool headingText(std::string_view line, std::string& text) {
    if (leadingSpaces(line) > 3)
        return false;
    // Needs a line with something other than spaces, since substr throws when find_first_not_of
    // returns npos; readMarkdown has already skipped blank lines.
    auto rest = line.substr(line.find_first_not_of(' '));
    std::size_t level = 0;
    while (level < rest.size() && rest[level] == '#')
        ++level;
    // "#tag" and seven or more '#' are ordinary text, while a bare "#" is a heading with empty
    // text.
    if (level == 0 || level > 6 || (level < rest.size() && rest[level] != ' ' && rest[level] != '\t'))
        return false;
    std::string body(rest.substr(level));
    while (!body.empty() && (body.back() == ' ' || body.back() == '\t' || body.back() == '\r'))
        body.pop_back();
    // A closing run of '#' counts only after a space (or as the whole text).
    const auto hashes = body.find_last_not_of('#');
    // "## A ##" leaves "A", as a space stands before the closing run; "# C#" keeps its '#', as a
    // letter does.
    if (hashes == std::string::npos)
        body.clear();
    else if (hashes + 1 < body.size() && (body[hashes] == ' ' || body[hashes] == '\t'))
        body.erase(hashes);
    const auto start = body.find_first_not_of(" \t");
    body = start == std::string::npos ? std::string() : body.substr(start);
    while (!body.empty() && (body.back() == ' ' || body.back() == '\t'))
        body.pop_back();
    text = body;
    return true;
}

// "mailto:x" has a scheme; "a/b:c.md" does not, because '/' cannot be part of one, so it is
// checked as a path.
bool hasScheme(std::string_view target) {
    const auto colon = target.find(':');
    if (colon == std::string_view::npos || colon == 0)
        return false;
    const auto isAlpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (!isAlpha(target[0]))
        return false;
    return std::all_of(target.begin(), target.begin() + static_cast<std::ptrdiff_t>(colon), [&](char c) {
        return isAlpha(c) || (c >= '0' && c <= '9') || c == '+' || c == '.' || c == '-';
    });
}

// %XX escapes decoded, as a browser does before asking for the file.
std::string percentDecoded(std::string_view path) {
    const auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    std::string out;
    for (std::size_t i = 0; i < path.size(); ++i) {
        // "a%20b.md" becomes "a b.md" (2 * 16 + 0 = 32, a space). A '%' without two hex digits
        // after it stays as written.
        if (path[i] == '%' && i + 2 < path.size() && hex(path[i + 1]) >= 0 && hex(path[i + 2]) >= 0) {
            out += static_cast<char>(hex(path[i + 1]) * 16 + hex(path[i + 2]));
            i += 2;
        } else {
            out += path[i];
        }
    }
    return out;
}

bool readFile(const std::filesystem::path& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream s;
    s << in.rdbuf();
    text = s.str();
    return true;
}

// Whether path lies inside root once both are made absolute and normal.
bool inside(const std::filesystem::path& root, const std::filesystem::path& path) {
    const auto r = std::filesystem::weakly_canonical(root);
    const auto p = std::filesystem::weakly_canonical(path);
    // Compares whole path components, so /repo2/a is not inside /repo, as a plain string prefix
    // would have it. The second test below allows for a root whose last component is empty, from a
    // trailing separator.
    const auto rootEnd = std::mismatch(r.begin(), r.end(), p.begin(), p.end()).first;
    return rootEnd == r.end() || (std::next(rootEnd) == r.end() && rootEnd->empty());
}

} // namespace

// Code spans keep their text here, letters become lower case, spaces become '-', and other ASCII
// punctuation goes: "Set-up & `Run`" gives "set-up--run". Bytes from 0x80 up pass unchanged, so
// UTF-8 letters survive; the cast is needed because char may be signed.
std::string headingAnchor(std::string_view headingText) {
    std::string anchor;
    for (char c : shownText(withoutCodeSpans(headingText, true))) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x80 || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || c == '-' || c == '_')
            anchor += c;
        else if (c >= 'A' && c <= 'Z')
            anchor += static_cast<char>(c - 'A' + 'a');
        else if (c == ' ')
            anchor += '-';
    }
    return anchor;
}

Document readMarkdown(std::string_view text) {
    Document doc;
    std::map<std::string, int> seen;
    bool inFence = false;
    bool previousBlank = true; // the start of a file is the start of a block
    bool inIndentedCode = false;
    std::size_t lineNumber = 0;
    std::size_t pos = 0;
    // The bound includes text.size() so that a last line without a newline is read too; after it
    // pos is one past the size and the loop ends.
    while (pos <= text.size()) {
        const auto end = std::min(text.find('\n', pos), text.size());
        const auto line = text.substr(pos, end - pos);
        pos = end + 1;
        ++lineNumber;
        if (fence(line)) {
            inFence = !inFence;
            previousBlank = false;
            continue;
        }
        if (inFence)
            continue;
        if (blank(line)) {
            previousBlank = true;
            continue;
        }
        // Four spaces after a blank line start an indented code block, which goes on while
        // lines stay indented (or blank); an indented line right after text continues it.
        inIndentedCode = leadingSpaces(line) >= 4 && (previousBlank || inIndentedCode);
        // Cleared only now, because the indented-code test above needs to know whether the line
        // before was blank.
        previousBlank = false;
        if (inIndentedCode)
            continue;
        std::string heading;
        if (headingText(line, heading)) {
            auto anchor = headingAnchor(heading);
            // Repeated headings get numbered anchors: a second "Usage" becomes "usage-1", a third
            // "usage-2".
            const int count = seen[anchor]++;
            if (count > 0) {
                anchor += '-';
                anchor += std::to_string(count);
            }
            doc.anchors.push_back(anchor);
        }
        // Heading lines come through here as well, so links in headings are checked like others.
        for (auto& target : linkTargets(withoutCodeSpans(line, false)))
            doc.links.push_back({lineNumber, std::move(target)});
    }
    return doc;
}

std::vector<Problem> checkLinks(const std::filesystem::path& root, const std::vector<std::filesystem::path>& files) {
    std::vector<Problem> problems;
    std::map<std::filesystem::path, Document> documents;
    const auto document = [&](const std::filesystem::path& path) -> const Document* {
        // The canonical path as key lets different spellings of one file share a single parsed
        // document.
        const auto key = std::filesystem::weakly_canonical(path);
        auto found = documents.find(key);
        if (found == documents.end()) {
            std::string text;
            if (!readFile(key, text))
                return nullptr;
            // Pointers to map elements stay valid when others are inserted. The loop below relies
            // on this: it walks one document's links while loading the documents they point to.
            found = documents.emplace(key, readMarkdown(text)).first;
        }
        return &found->second;
    };
    for (const auto& file : files) {
        const auto path = root / file;
        const Document* doc = document(path);
        if (!doc) {
            problems.push_back({file, 0, "", "cannot read the file"});
            continue;
        }
        for (const auto& link : doc->links) {
            const auto report = [&](std::string reason) {
                problems.push_back({file, link.line, link.target, std::move(reason)});
            };
            if (link.target.empty()) {
                report("empty link");
                continue;
            }
            if (hasScheme(link.target))
                continue;
            const auto hash = link.target.find('#');
            // Splits at '#' before decoding, so a "%23" in a file name becomes part of the path
            // and does not start an anchor.
            const auto pathPart = percentDecoded(link.target.substr(0, hash));
            const auto anchor = hash == std::string::npos ? std::string() : link.target.substr(hash + 1);
            // Caught before the join below, where an absolute right-hand path would replace the
            // file's folder instead of extending it.
            if (!pathPart.empty() && pathPart.front() == '/') {
                report("a path from the top; write it relative to the file");
                continue;
            }
            // A target such as "#usage" has no path and refers to the file that holds it.
            const auto target = pathPart.empty() ? path : path.parent_path() / pathPart;
            // With an error code exists does not throw; a path that cannot be examined counts as
            // missing.
            std::error_code error;
            if (!std::filesystem::exists(target, error)) {
                report("no such file or folder");
                continue;
            }
            if (!inside(root, target)) {
                report("outside the repository");
                continue;
            }
            // Without an anchor, existing inside the root is enough, so links to folders and
            // images end here.
            if (hash == std::string::npos)
                continue;
            if (target.extension() != ".md") {
                report("an anchor into a file that is not Markdown");
                continue;
            }
            const Document* targetDoc = document(target);
            if (!targetDoc) {
                report("cannot read the linked file");
                continue;
            }
            // The match is exact, including case: "#Usage" does not find the anchor "usage".
            if (std::find(targetDoc->anchors.begin(), targetDoc->anchors.end(), anchor) == targetDoc->anchors.end())
                report("no heading with the anchor #" + anchor);
        }
    }
    return problems;
}

} // namespace docs
