// UTF-8 to and from wide text, bad sequences replaced by U+FFFD, and wide paths to and from file-system paths.
#include "foundation/Utf8.h"

namespace {

// Stands in for each malformed or unencodable sequence in both directions, so one bad byte never
// loses the text after it.
constexpr wchar_t kReplacement = 0xFFFD;

}

// Decodes one sequence per pass. The lead byte fixes how many continuation bytes follow and the
// smallest code that length may carry. A stray continuation byte, or a lead of 0xF8 and above,
// becomes one U+FFFD and skips one byte.
std::wstring Utf8ToWide(std::string_view text)
{
    std::wstring out;
    // Each output unit consumes at least one input byte, so the byte count is an upper bound on
    // the units.
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        int extra = 0;
        char32_t code = 0;
        char32_t minimum = 0;
        if (lead < 0x80) {
            code = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            extra = 1; code = lead & 0x1F; minimum = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2; code = lead & 0x0F; minimum = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3; code = lead & 0x07; minimum = 0x10000;
        } else {
            out.push_back(kReplacement);
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        bool valid = true;
        for (int k = 0; k < extra; ++k, ++j) {
            if (j >= text.size() || (static_cast<unsigned char>(text[j]) & 0xC0) != 0x80) {
                valid = false;
                break;
            }
            code = (code << 6) | (static_cast<unsigned char>(text[j]) & 0x3F);
        }
        // Refuses overlong forms (C0 80 decodes to 0, below the minimum 0x80), codes past 0x10FFFF
        // (leads F5 to F7 give them) and surrogates.
        if (!valid || code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            out.push_back(kReplacement);
            // A cut sequence leaves j on the byte that broke it, so that byte is decoded again as
            // a lead: C3 41 gives U+FFFD then 'A'.
            i = j;
            continue;
        }
        out.push_back(static_cast<wchar_t>(code));
        i = j;
    }
    return out;
}

std::string WideToUtf8(std::wstring_view text)
{
    std::string out;
    out.reserve(text.size());
    for (wchar_t ch : text) {
        auto code = static_cast<char32_t>(ch);
        if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            code = kReplacement;
        if (code < 0x80) {
            out.push_back(static_cast<char>(code));
        } else if (code < 0x800) {
            // Two bytes cover codes up to 0x7FF. For example, U+043C gives 0xC0 | 0x10 = 0xD0 and
            // 0x80 | 0x3C = 0xBC.
            out.push_back(static_cast<char>(0xC0 | (code >> 6)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else if (code < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (code >> 12)));
            out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (code >> 18)));
            out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        }
    }
    return out;
}

std::filesystem::path ToFileSystemPath(std::wstring_view path)
{
    return std::filesystem::path(WideToUtf8(path));
}

std::wstring FromFileSystemPath(const std::filesystem::path& path)
{
    // The native bytes are taken as UTF-8. A name in another encoding comes back with U+FFFD in
    // place of its bad bytes, so it does not convert back to the same path.
    return Utf8ToWide(path.native());
}
