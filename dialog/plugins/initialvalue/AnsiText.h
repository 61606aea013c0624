// The string pane's text in the system's ANSI code page, converted by the OS
// layer, so that the page shows and stores each character of that code page
// as itself.
#pragma once

#include <QString>
#include <QStringView>

#include <string>
#include <cstdint>

#include "qv/zel/DllString.h"

namespace qv::variable::dialog::plugins {

// The stored characters up to the terminator.
QString AnsiToText(const zel::DllString& text);

// The text up to its first zero character (the host keeps terminated text); a
// character the code page cannot hold gets the system's replacement.
zel::DllString TextToAnsi(QStringView text);

// The stored characters up to the terminator, to store in place of `shown`,
// the text they were shown as, while it stays unedited, so that loading and
// storing alone never change them: a multi-byte code page reads a byte it
// does not define as its replacement character, and two codes of one
// character as the same character. Kept whole, whether showing changed them
// or not, as telling would cost a second conversion.
std::string BytesChangedByShowing(const zel::DllString& text, const QString& shown);

// The number of the system's ANSI code page, which the stored text is in.
std::uint32_t AnsiCodePage();

// True when the text is stored as it stands: every character is one of the
// code page's and there is no zero character. A text holds when each of its
// characters does, so a changed text need be checked only where it changed.
bool HoldsInAnsi(QStringView text);

// The part of `text` that differs from `before`: what lies between their
// longest common start and end, widened so that no character of two UTF-16
// units is cut.
QStringView ChangedPart(QStringView before, QStringView text) noexcept;

}  // namespace qv::variable::dialog::plugins
