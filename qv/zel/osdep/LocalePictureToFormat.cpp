#include "qv/zel/osdep/LocalePictureToFormat.h"

#include <string>

namespace qv::zel::osdep {

namespace {

// Conversions for runs of 1 to 4 of a picture letter; null adds nothing.
struct PictureLetter {
    char letter;
    const char16_t* run[4];
};

const PictureLetter kLetters[] = {
    {'d', {u"%#d", u"%d", u"%a", u"%A"}},     {'M', {u"%#m", u"%m", u"%b", u"%B"}},
    {'y', {u"%#y", u"%y", nullptr, u"%Y"}},   {'h', {u"%#I", u"%I", nullptr, nullptr}},
    {'H', {u"%#H", u"%H", nullptr, nullptr}}, {'m', {u"%#M", u"%M", nullptr, nullptr}},
    {'s', {u"%#S", u"%S", nullptr, nullptr}}, {'t', {u"%p", u"%p", nullptr, nullptr}},
};

const PictureLetter* FindLetter(char c) {
    for (const PictureLetter& letter : kLetters) {
        if (letter.letter == c) {
            return &letter;
        }
    }
    return nullptr;
}

// Literal bytes wait here so that a multibyte character reaches the code-page
// conversion whole.
void FlushLiteral(DllWString& format, std::string& literal) {
    if (literal.empty()) {
        return;
    }
    const DllWString wide(literal.c_str());
    for (std::uint32_t i = 0; i < wide.Size(); ++i) {
        const char16_t c = *wide.At(i);
        format.Append(c == u'%' ? 2 : 1, c);
    }
    literal.clear();
}

}  // namespace

DllWString LocalePictureToFormat(const char* picture, int length) {
    DllWString format;
    std::string literal;
    const int end = length - 1;  // the terminator is not read
    int i = 0;
    while (i < end && picture[i] != 0) {
        const char c = picture[i];
        if (c == '\'') {
            // Quoted text up to the closing quote, which is skipped; an
            // unclosed quote runs to the end of the picture.
            ++i;
            while (i < end && picture[i] != 0 && picture[i] != '\'') {
                literal.push_back(picture[i++]);
            }
            if (i < end && picture[i] == '\'') {
                ++i;
            }
            continue;
        }
        if (c == 'g') {  // era
            ++i;
            continue;
        }
        if (const PictureLetter* letter = FindLetter(c)) {
            int run = 0;
            while (i < end && picture[i] == c) {
                ++run;
                ++i;
            }
            if (run <= 4 && letter->run[run - 1] != nullptr) {
                FlushLiteral(format, literal);
                format.Append(letter->run[run - 1]);
            }
            continue;
        }
        literal.push_back(c);
        ++i;
    }
    FlushLiteral(format, literal);
    return format;
}

}  // namespace qv::zel::osdep
