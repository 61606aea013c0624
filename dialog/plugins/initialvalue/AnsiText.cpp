#include "dialog/plugins/initialvalue/AnsiText.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/CodePage.h"
#include "qv/zel/NumericCast.h"
#include "qv/zel/osdep/AnsiToWide.h"

namespace qv::variable::dialog::plugins {

using zel::DllString;

namespace {

// Every ANSI code page holds the ASCII characters as their own bytes, and
// zero is no character of a terminated text. Looked at four units at a time.
bool IsPlainAscii(QStringView text) noexcept {
    constexpr std::uint64_t kOnes = 0x0001000100010001U;
    constexpr std::uint64_t kHigh = 0x8000800080008000U;
    constexpr std::uint64_t kAbove = 0xFF80FF80FF80FF80U;
    const QChar* p = text.data();
    const qsizetype n = text.size();
    qsizetype i = 0;
    std::uint64_t other = 0;
    for (; i + 4 <= n; i += 4) {
        std::uint64_t units = 0;
        std::memcpy(&units, p + i, sizeof units);
        // A unit of 0x80 or more, or a zero unit.
        other |= (units & kAbove) | ((units - kOnes) & ~units & kHigh);
    }
    for (; i < n; ++i) {
        other |= p[i].unicode() == 0 || p[i].unicode() >= 0x80 ? 1U : 0U;
    }
    return other == 0;
}

// The length of the longest common start of a and b, compared a block at a
// time, the way memcmp is fastest.
qsizetype CommonStart(const QChar* a, const QChar* b, qsizetype most) noexcept {
    constexpr qsizetype kBlock = 256;
    qsizetype n = 0;
    while (most - n >= kBlock && std::memcmp(a + n, b + n, kBlock * sizeof(QChar)) == 0) {
        n += kBlock;
    }
    while (n < most && a[n] == b[n]) {
        ++n;
    }
    return n;
}

// The length of the longest common end of [a - most, a) and [b - most, b).
qsizetype CommonEnd(const QChar* a, const QChar* b, qsizetype most) noexcept {
    constexpr qsizetype kBlock = 256;
    qsizetype n = 0;
    while (most - n >= kBlock &&
           std::memcmp(a - n - kBlock, b - n - kBlock, kBlock * sizeof(QChar)) == 0) {
        n += kBlock;
    }
    while (n < most && a[-n - 1] == b[-n - 1]) {
        ++n;
    }
    return n;
}

}  // namespace

QString AnsiToText(const DllString& text) {
    const std::size_t size = std::strlen(text.Text());
    if (size == 0) {
        return QString();
    }
    // No code page reads a byte as more than one UTF-16 unit, so the byte
    // count is room enough: one conversion, straight into the string.
    QString result(zel::NumericCast<int>(static_cast<std::int64_t>(size)), Qt::Uninitialized);
    // QChar is a UTF-16 unit, as QString's own fromUtf16 takes it.
    auto* first = reinterpret_cast<char16_t*>(result.data());
    char16_t* last = first + result.size();
    zel::osdep::AnsiToWide(text.Text(), text.Text() + size, "", first, last);
    result.truncate(static_cast<int>(last - first));
    return result;
}

DllString TextToAnsi(QStringView text) {
    const auto zero = text.indexOf(QChar(0));
    if (zero >= 0) {
        text = text.left(zero);
    }
    const auto* first = reinterpret_cast<const char16_t*>(text.data());
    return DllString(first, first + text.size());
}

std::string BytesChangedByShowing(const DllString& text, const QString& /*shown*/) {
    // Kept whether or not showing changed them: kept bytes go back as they
    // came, which for a text that reads back as itself is what converting it
    // again would give, so telling the two apart would cost a second
    // conversion of the whole text for nothing.
    return std::string(text.Text(), std::strlen(text.Text()));
}

std::uint32_t AnsiCodePage() {
    return platform::GetACP();
}

bool HoldsInAnsi(QStringView text) {
    return IsPlainAscii(text) || AnsiToText(TextToAnsi(text)) == text;
}

QStringView ChangedPart(QStringView before, QStringView text) noexcept {
    const qsizetype most = std::min(before.size(), text.size());
    qsizetype head = CommonStart(before.data(), text.data(), most);
    qsizetype tail =
        CommonEnd(before.data() + before.size(), text.data() + text.size(), most - head);
    // A character of two units is checked whole.
    if (head > 0 && text[head - 1].isHighSurrogate()) {
        --head;
    }
    if (tail > 0 && text[text.size() - tail].isLowSurrogate()) {
        --tail;
    }
    return text.mid(head, text.size() - head - tail);
}

}  // namespace qv::variable::dialog::plugins
