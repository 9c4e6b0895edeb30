/*
 * Reads HTML in one forward pass, one tag per call, without building a tree, and turns character
 * references into UTF-8. HtmlTags::Next moves at_ through the page and refills the caller's
 * HtmlTag; an element whose content is plain text comes back together with that content. Names and
 * values are handed out as the page writes them: IsNamed and Find fold case while comparing, and
 * decoding is a separate step through DecodeCharacterReferences. Malformed input raises no error:
 * an unknown reference stays as text, and a tag cut off by the page's end finishes the scan.
 */
#include "htmlscan.h"

#include <array>

namespace {

// Plain range tests do not depend on the locale and accept the negative values that UTF-8 bytes
// have where char is signed; the standard character functions need a cast for those.
bool IsAlpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The lower-case name of an element whose content is text and never tags, or empty.
std::string_view TextElement(const HtmlTag& tag) {
    // The returned view points at a string literal, so it stays valid after the loop's list is
    // gone.
    for (std::string_view name : {"script", "style", "title", "textarea"}) {
        if (tag.IsNamed(name))
            return name;
    }
    return {};
}

// Where the end tag "</name" (any case, then a blank, '/' or '>') starts, or npos.
std::size_t FindEndTag(std::string_view page, std::size_t from, std::string_view name) {
    for (;;) {
        const std::size_t lt = page.find("</", from);
        if (lt == std::string_view::npos)
            return lt;
        // This may lie past the page's end, so the size is tested before page[after] is read. With
        // the name "script", "</scripty>" is passed over because 'y' follows the name, while
        // "</script" as the page's last bytes counts.
        const std::size_t after = lt + 2 + name.size();
        if (after <= page.size() && EqualsNoCase(page.substr(lt + 2, name.size()), name) &&
            (after == page.size() || IsSpace(page[after]) || page[after] == '/' ||
             page[after] == '>'))
            return lt;
        from = lt + 2;
    }
}

struct NamedReference {
    const char* name;
    unsigned long code;
};

// The names pages use in titles and addresses; the first four also without their ';', as the
// old pages write them.
constexpr std::array<NamedReference, 22> NamedReferences = {{
    {"amp", '&'},      {"lt", '<'},       {"gt", '>'},        {"quot", '"'},     {"apos", '\''},
    {"nbsp", 0xA0},    {"ndash", 0x2013}, {"mdash", 0x2014},  {"lsquo", 0x2018}, {"rsquo", 0x2019},
    {"ldquo", 0x201C}, {"rdquo", 0x201D}, {"hellip", 0x2026}, {"laquo", 0xAB},   {"raquo", 0xBB},
    {"middot", 0xB7},  {"bull", 0x2022},  {"copy", 0xA9},     {"reg", 0xAE},     {"trade", 0x2122},
    {"eacute", 0xE9},  {"colon", ':'},
}};

// Decodes the reference at text[at] == '&' into out; returns how many bytes it took (0: none).
std::size_t DecodeOne(std::string_view text, std::size_t at, std::string& out) {
    // Both "&#65;" (5 bytes) and "&#x41;" (6 bytes) append "A". On a return of 0 nothing has been
    // appended, so the caller can still write the '&' itself.
    std::size_t i = at + 1;
    if (i < text.size() && text[i] == '#') {
        ++i;
        const bool hex = i < text.size() && (text[i] == 'x' || text[i] == 'X');
        if (hex)
            ++i;
        const std::size_t digitsAt = i;
        unsigned long code = 0;
        // Digits past the limit are still consumed, but code stops growing: it reaches 0x10FFFFF
        // at most (0x10FFFF * 16 + 15), which fits 32 bits, and AppendUtf8 then replaces it.
        for (; i < text.size(); ++i) {
            const char c = Lower(text[i]);
            int digit = -1;
            if (IsDigit(c))
                digit = c - '0';
            else if (hex && c >= 'a' && c <= 'f')
                digit = c - 'a' + 10;
            if (digit < 0)
                break;
            // Past the last code point every value is as wrong as the next: stop counting.
            code = code > 0x10FFFF ? code : code * (hex ? 16 : 10) + static_cast<unsigned>(digit);
        }
        // "&#;" and "&#x" without digits are left as text.
        if (i == digitsAt)
            return 0;
        if (i < text.size() && text[i] == ';')
            ++i;
        AppendUtf8(out, code);
        return i - at;
    }
    const std::size_t nameAt = i;
    // The longest name in the table has 6 characters, so a run cut at 8 cannot match by accident.
    // The comparison is case-sensitive: "&AMP;" stays as it is.
    while (i < text.size() && i - nameAt < 8 && (IsAlpha(text[i]) || IsDigit(text[i])))
        ++i;
    const std::string_view name = text.substr(nameAt, i - nameAt);
    const bool terminated = i < text.size() && text[i] == ';';
    for (std::size_t n = 0; n < NamedReferences.size(); ++n) {
        if (name != NamedReferences[n].name)
            continue;
        // "&amp=" or "&ampx" in an address is a parameter's name, not a reference.
        if (!terminated && (n >= 4 || (i < text.size() && text[i] == '=')))
            return 0;
        AppendUtf8(out, NamedReferences[n].code);
        return i - at + (terminated ? 1 : 0);
    }
    return 0;
}

}  // namespace

// Zero, surrogates and values above 0x10FFFF become U+FFFD, so the bytes appended are always
// well-formed UTF-8. For example, 0x2013 takes the three-byte branch and gives E2 80 93.
void AppendUtf8(std::string& out, unsigned long code) {
    if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        code = 0xFFFD;
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// Only text is folded, and only its ASCII letters; a capital in lowerWord would never match.
bool EqualsNoCase(std::string_view text, std::string_view lowerWord) {
    if (text.size() != lowerWord.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (Lower(text[i]) != lowerWord[i])
            return false;
    }
    return true;
}

bool HtmlTag::IsNamed(std::string_view lowerName) const {
    return EqualsNoCase(Name, lowerName);
}

// With duplicate attributes the first one wins. The pointer leads into the tag's own Attributes,
// which Next clears when it refills the tag, so it must not be kept across that call. An attribute
// without a value is still found, with an empty Value.
const HtmlAttribute* HtmlTag::Find(std::string_view lowerName) const {
    for (const HtmlAttribute& attribute : Attributes) {
        if (EqualsNoCase(attribute.Name, lowerName))
            return &attribute;
    }
    return nullptr;
}

bool HtmlTags::Next(HtmlTag& tag) {
    const std::string_view page = page_;
    const std::size_t size = page.size();
    for (;;) {
        const std::size_t lt = page.find('<', at_);
        // A '<' as the very last byte ends the scan too, which keeps the reads of page[at_] below
        // inside the page.
        if (lt == std::string_view::npos || lt + 1 >= size) {
            at_ = size;
            return false;
        }
        at_ = lt + 1;
        // Comments must be tested before other declarations, because they may contain '>': "<!-- a
        // > b -->" has to be skipped up to its "-->".
        if (page.substr(at_, 3) == "!--") {
            const std::size_t end = page.find("-->", at_ + 3);
            at_ = end == std::string_view::npos ? size : end + 3;
            continue;
        }
        if (page[at_] == '!' || page[at_] == '?') {
            const std::size_t end = page.find('>', at_);
            at_ = end == std::string_view::npos ? size : end + 1;
            continue;
        }
        const bool closing = page[at_] == '/';
        if (closing)
            ++at_;
        // A '<' before anything but a letter is text.
        if (at_ >= size || !IsAlpha(page[at_]))
            continue;

        const std::size_t nameAt = at_;
        // '/' ends the name, so "<br/>" is named "br"; the attribute loop then skips the slash.
        while (at_ < size && !IsSpace(page[at_]) && page[at_] != '/' && page[at_] != '>')
            ++at_;
        tag.Name = page.substr(nameAt, at_ - nameAt);
        tag.Closing = closing;
        tag.Attributes.clear();
        tag.Text = {};
        bool ended = false;
        while (at_ < size) {
            const char c = page[at_];
            if (IsSpace(c) || c == '/') {
                ++at_;
                continue;
            }
            if (c == '>') {
                ++at_;
                ended = true;
                break;
            }
            // A name takes everything up to a blank, '/', '>' or '=' (an '=' of its own first).
            const std::size_t attributeAt = at_++;
            while (at_ < size && !IsSpace(page[at_]) && page[at_] != '/' && page[at_] != '>' &&
                   page[at_] != '=')
                ++at_;
            HtmlAttribute attribute{page.substr(attributeAt, at_ - attributeAt), {}};
            // look runs ahead so that at_ moves only if an '=' really follows. In "<input checked
            // name = q>", "checked" gets an empty value and "name" gets "q".
            std::size_t look = at_;
            while (look < size && IsSpace(page[look]))
                ++look;
            if (look < size && page[look] == '=') {
                at_ = look + 1;
                while (at_ < size && IsSpace(page[at_]))
                    ++at_;
                // A quoted value may hold blanks and '>'. If the closing quote is missing, at_
                // goes to the page's end, the tag never counts as ended, and Next returns false.
                if (at_ < size && (page[at_] == '"' || page[at_] == '\'')) {
                    const std::size_t close = page.find(page[at_], at_ + 1);
                    const std::size_t end = close == std::string_view::npos ? size : close;
                    attribute.Value = page.substr(at_ + 1, end - at_ - 1);
                    at_ = close == std::string_view::npos ? size : close + 1;
                } else {
                    const std::size_t valueAt = at_;
                    // '/' does not end an unquoted value, so "href=/a/b" keeps its whole path.
                    while (at_ < size && !IsSpace(page[at_]) && page[at_] != '>')
                        ++at_;
                    attribute.Value = page.substr(valueAt, at_ - valueAt);
                }
            }
            tag.Attributes.push_back(attribute);
        }
        // A tag the page's end cuts off is no tag, as browsers read it.
        if (!ended)
            return false;
        // "<script>if (a<b) x();</script>" comes back as one tag with the code as its Text, and
        // its end tag is consumed here, not reported by the next call. Without an end tag the text
        // runs to the end of the page and the tag is still returned.
        if (const std::string_view textElement = TextElement(tag);
            !closing && !textElement.empty()) {
            const std::size_t end = FindEndTag(page, at_, textElement);
            const std::size_t stop = end == std::string_view::npos ? size : end;
            tag.Text = page.substr(at_, stop - at_);
            const std::size_t gt = end == std::string_view::npos ? end : page.find('>', end);
            at_ = gt == std::string_view::npos ? size : gt + 1;
        }
        return true;
    }
}

std::string DecodeCharacterReferences(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t from = 0;
    for (;;) {
        const std::size_t amp = text.find('&', from);
        // When no '&' is left, amp is npos and the oversized length is clamped by substr to the
        // rest of the text.
        out.append(text.substr(from, amp - from));
        if (amp == std::string_view::npos)
            return out;
        const std::size_t took = DecodeOne(text, amp, out);
        if (took == 0)
            out += '&';
        // Decoding resumes after the bytes taken and never rereads the output, so "&amp;lt;"
        // becomes "&lt;" and not "<". After a '&' kept as text it moves on one byte, so "&&lt;"
        // gives "&<".
        from = amp + (took == 0 ? 1 : took);
    }
}
