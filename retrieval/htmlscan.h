#pragma once

#include <string>
#include <string_view>
#include <vector>

// The tags of an HTML page as browsers cut them out, read in one pass without building a tree:
// enough for the page reader to find the few tags that name a video. Pure, no I/O; every view
// points into the page text.

struct HtmlAttribute {
    std::string_view Name;   // as written
    std::string_view Value;  // as written, quotes taken off, character references left in
};

struct HtmlTag {
    std::string_view Name;  // as written; compare with IsNamed
    bool Closing = false;   // "</name ...>"
    std::vector<HtmlAttribute> Attributes;
    // The content of an element whose content is text and never tags (script, style, title,
    // textarea): everything up to its end tag, or to the end of the page.
    std::string_view Text;

    bool IsNamed(std::string_view lowerName) const;
    // The first attribute of that name (any case), or nullptr.
    const HtmlAttribute* Find(std::string_view lowerName) const;
};

class HtmlTags {
  public:
    explicit HtmlTags(std::string_view page) : page_(page) {}
    // The next start or end tag; comments, doctypes and processing instructions are passed over.
    // The tag's attribute list is reused from call to call.
    bool Next(HtmlTag& tag);

  private:
    std::string_view page_;
    std::size_t at_ = 0;
};

// Whether the text equals the lower-case word in any ASCII case.
bool EqualsNoCase(std::string_view text, std::string_view lowerWord);

// The text with its character references (named ones such as "&amp;", decimal "&#38;" and
// hexadecimal "&#x26;") decoded. A numeric reference past ASCII is written in UTF-8, one that
// names no character as U+FFFD; an unknown name stays as written.
std::string DecodeCharacterReferences(std::string_view text);

// The code point in UTF-8; zero, a surrogate or a value past U+10FFFF as U+FFFD.
void AppendUtf8(std::string& out, unsigned long code);
