#include "linkeddata.h"

#include "htmlscan.h"
#include "pageaddress.h"

namespace {

// What an object's reader needs to know of a member's value.
struct ValueSeen {
    bool IsString = false;
    std::string_view Written;  // a string's (or an array's first string's) text as written
    std::string Decoded;
    bool NamesVideoType = false;  // "VideoObject", or an array holding it
};

bool NamesVideoObject(std::string_view type) {
    // "VideoObject", "schema:VideoObject", "https://schema.org/VideoObject".
    return type.ends_with("VideoObject") &&
           (type.size() == 11 || type[type.size() - 12] == ':' || type[type.size() - 12] == '/');
}

class Reader {
  public:
    Reader(std::string_view text, std::vector<LinkedDataVideo>& found)
        : text_(text), found_(found) {}

    void ReadAll() {
        for (;;) {
            SkipSpace();
            // Scripts wrap their data in comments or semicolons now and then.
            while (at_ < text_.size() && text_[at_] != '{' && text_[at_] != '[')
                ++at_;
            if (at_ >= text_.size())
                return;
            ValueSeen ignored;
            if (!Value(ignored))
                return;
        }
    }

  private:
    static constexpr int DeepestNesting = 64;

    void SkipSpace() {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' ||
                                      text_[at_] == '\n' || text_[at_] == '\r'))
            ++at_;
    }

    bool Take(char c) {
        SkipSpace();
        if (at_ < text_.size() && text_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }

    // Four hex digits at `at`, or -1.
    long Code(std::size_t at) const {
        if (at + 4 > text_.size())
            return -1;
        long code = 0;
        for (std::size_t i = at; i < at + 4; ++i) {
            const int digit = HexDigitValue(text_[i]);
            if (digit < 0)
                return -1;
            code = code * 16 + digit;
        }
        return code;
    }

    // The string at text_[at_] == '"'.
    bool String(ValueSeen& seen) {
        const std::size_t start = ++at_;
        std::string decoded;
        while (at_ < text_.size() && text_[at_] != '"') {
            const char c = text_[at_++];
            if (c != '\\') {
                decoded += c;
                continue;
            }
            if (at_ >= text_.size())
                return false;
            const char escaped = text_[at_++];
            switch (escaped) {
                case 'b':
                    decoded += '\b';
                    break;
                case 'f':
                    decoded += '\f';
                    break;
                case 'n':
                    decoded += '\n';
                    break;
                case 'r':
                    decoded += '\r';
                    break;
                case 't':
                    decoded += '\t';
                    break;
                case 'u': {
                    long code = Code(at_);
                    if (code < 0)
                        return false;
                    at_ += 4;
                    if (code >= 0xD800 && code <= 0xDBFF && text_.substr(at_, 2) == "\\u") {
                        const long low = Code(at_ + 2);
                        if (low >= 0xDC00 && low <= 0xDFFF) {
                            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                            at_ += 6;
                        }
                    }
                    AppendUtf8(decoded, static_cast<unsigned long>(code));
                    break;
                }
                default:
                    decoded += escaped;
                    break;  // '"', '\\', '/' and the lenient rest
            }
        }
        if (at_ >= text_.size())
            return false;
        seen.IsString = true;
        seen.Written = text_.substr(start, at_ - start);
        seen.Decoded = std::move(decoded);
        seen.NamesVideoType = NamesVideoObject(seen.Decoded);
        ++at_;
        return true;
    }

    bool Value(ValueSeen& seen) {
        SkipSpace();
        if (at_ >= text_.size())
            return false;
        const char c = text_[at_];
        if (c == '"')
            return String(seen);
        if (c == '{' || c == '[') {
            if (++depth_ > DeepestNesting)
                return false;
            const bool read = c == '{' ? Object() : Array(seen);
            --depth_;
            return read;
        }
        // A number, true, false or null: nothing here names a video.
        const std::size_t start = at_;
        while (at_ < text_.size() && text_[at_] != ',' && text_[at_] != '}' && text_[at_] != ']' &&
               text_[at_] != '"' && text_[at_] != '{' && text_[at_] != '[')
            ++at_;
        return at_ > start;
    }

    bool Array(ValueSeen& seen) {
        ++at_;
        if (Take(']'))
            return true;
        do {
            ValueSeen item;
            if (!Value(item))
                return false;
            if (item.IsString && !seen.IsString) {
                seen.IsString = true;
                seen.Written = item.Written;
                seen.Decoded = item.Decoded;
            }
            seen.NamesVideoType = seen.NamesVideoType || item.NamesVideoType;
        } while (Take(','));
        return Take(']');
    }

    bool Object() {
        ++at_;
        if (Take('}'))
            return true;
        bool isVideo = false;
        ValueSeen content, format;
        do {
            SkipSpace();
            ValueSeen key;
            if (at_ >= text_.size() || text_[at_] != '"' || !String(key) || !Take(':'))
                return false;
            ValueSeen value;
            if (!Value(value))
                return false;
            if (key.Decoded == "@type")
                isVideo = isVideo || value.NamesVideoType;
            else if (key.Decoded == "contentUrl" && value.IsString && !content.IsString)
                content = std::move(value);
            else if (key.Decoded == "encodingFormat" && value.IsString && !format.IsString)
                format = std::move(value);
        } while (Take(','));
        if (!Take('}'))
            return false;
        if (isVideo && content.IsString)
            found_.push_back({content.Written, content.Decoded, format.Decoded});
        return true;
    }

    std::string_view text_;
    std::vector<LinkedDataVideo>& found_;
    std::size_t at_ = 0;
    int depth_ = 0;
};

}  // namespace

std::vector<LinkedDataVideo> FindLinkedDataVideos(std::string_view script) {
    std::vector<LinkedDataVideo> found;
    Reader(script, found).ReadAll();
    return found;
}
