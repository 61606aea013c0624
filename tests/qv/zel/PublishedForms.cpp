// Every public interface of the utility layer called in its published form:
// the parameter lists, their types, the defaults and the short forms that
// callers rely on. It is compiled in every build and never run, so a change of
// a published form breaks the build here before it breaks a caller.
//
// Arguments come in as parameters of the published types, never as literals
// that would convert to anything, and results go into variables of the
// published types. The enums and other forms kept for our own call sites are
// not used here.
#include <cstddef>
#include <cstdint>
#include <exception>

#include "dialog/plugins/initialvalue/ValueCodec.h"
#include "platform/Library.h"
#include "platform/Types.h"
#include "qv/zel/AccessDenied.h"
#include "qv/zel/DllString.h"
#include "qv/zel/Exceptions.h"
#include "qv/zel/NumericCast.h"
#include "qv/zel/SafeInteger.h"
#include "qv/zel/osdep/AbsTime.h"
#include "qv/zel/osdep/AbsTimeToString.h"
#include "qv/zel/osdep/AnsiToWide.h"
#include "qv/zel/osdep/AppendInternalEvent.h"
#include "qv/zel/osdep/BinaryFile.h"
#include "qv/zel/osdep/BooleanToString.h"
#include "qv/zel/osdep/CriticalSection.h"
#include "qv/zel/osdep/FloatToString.h"
#include "qv/zel/osdep/GetCommonAppDataDirectory.h"
#include "qv/zel/osdep/GetSystemDateFormat.h"
#include "qv/zel/osdep/GetSystemTimeFormat.h"
#include "qv/zel/osdep/IntegerToString.h"
#include "qv/zel/osdep/InternalEventLog.h"
#include "qv/zel/osdep/LocalePictureToFormat.h"
#include "qv/zel/osdep/MessageBoxOnThread.h"
#include "qv/zel/osdep/OSException.h"
#include "qv/zel/osdep/RegKey.h"
#include "qv/zel/osdep/ReleaseAssert.h"
#include "qv/zel/osdep/SharedLibrary.h"
#include "qv/zel/osdep/StringToBoolean.h"
#include "qv/zel/osdep/StringToFloat.h"
#include "qv/zel/osdep/WideToAnsi.h"
#include "qv/zel/osdep/_GetCodePageID.h"
#include "qv/zel/osdep/path.h"

namespace qv::test::published {
namespace {

using qv::zel::DllString;
using qv::zel::DllWString;
namespace ex = qv::zel::exception;
namespace osdep = qv::zel::osdep;

// Takes a result, so that none is unused.
template <class T>
void Keep(const T&) {}

// Initial-value text codec.
void CodecForms(const DllString& text, const char* trueText, const char* falseText, bool value,
                std::uint32_t number) {
    const bool read = osdep::StringToBoolean(text, trueText, falseText);
    // Reading takes both words as C strings, writing is called with module strings; text merely
    // fills the place of the second word.
    const DllString written = osdep::BooleanToString(value, DllString(trueText), text);
    const std::uint32_t bits = qv::variable::dialog::plugins::StringToUnsigned(text);
    const DllString digits = qv::variable::dialog::plugins::UnsignedToString(number);
    Keep(read);
    Keep(written);
    Keep(bits);
    Keep(digits);
}

// Text to floating point and back, and integers to text.
void NumberTextForms(const DllString& text, const char* localeName, double value, bool scientific,
                     std::int64_t precision, std::uint32_t number, std::uint32_t base) {
    const double read = osdep::StringToFloat(text, localeName);
    // The null literal fits a pointer of any type, so an overload taking another kind of pointer
    // in this place would make the call ambiguous and stop the build.
    const double byDefault = osdep::StringToFloat(text, nullptr);
    const DllString written = osdep::FloatToString(value, localeName, scientific, precision);
    const DllString withDefault = osdep::FloatToString(value, nullptr, scientific, precision);
    // Integers come back as wide text, unlike the floating-point numbers above, which come back
    // narrow.
    const DllWString digits = osdep::IntegerToString(number, base);
    Keep(read);
    Keep(byDefault);
    Keep(written);
    Keep(withDefault);
    Keep(digits);
}

// Module strings, with the conversion constructors between the two kinds.
void ModuleStringForms(const char* narrow, const char16_t* wide, std::uint32_t count,
                       std::uint32_t position, char16_t ch) {
    DllString empty;
    DllString fromText(narrow);
    // Compiles only while one constructor fits a null literal best. A second pointer constructor
    // in the narrow class, say for wide text, would make this line ambiguous.
    DllString fromNull(nullptr);
    DllString fromCount(narrow, count);
    DllString copy(fromText);
    DllWString wideEmpty;
    DllWString wideText(wide);
    DllWString wideCount(wide, count);
    // The type of the second argument picks the constructor: a pointer means the end of the range,
    // an integer, as in the line before, means a count. Both lines describe the same characters.
    DllWString range(wide, wide + count);
    DllWString wideCopy(wideText);
    // The count comes first here, but last after a pointer. Both arguments are integers that
    // convert to each other, so a swap would still compile: 3 times 'a' (97) would turn into 97
    // characters of code 3.
    DllWString repeated(count, ch);
    DllWString joined(wideText, wideCopy);
    DllWString part(wideText, position, count);
    // With npos as the count, the part runs from position to the end of the text.
    DllWString toEnd(wideText, position, DllWString::npos);
    // The two conversions run in opposite directions: narrow C text into a wide string, then that
    // wide string into a narrow one.
    DllWString converted(narrow);
    DllString back(converted);

    fromText.Assign(narrow, count);
    fromText.Assign(narrow);
    wideText.Assign(wide, count);
    fromText.Append(copy);
    wideText.Append(wideCopy);
    wideText.Append(wide);
    // Third form of Append, after a module string and a C text; like the repeating constructor, it
    // takes the count before the character.
    wideText.Append(count, ch);

    const char* text = fromText.Text();
    const char16_t* wideStart = wideText.Text();
    const char16_t* wideEnd = wideText.End();
    // At gives a pointer into the text, as Text and End do, not the character itself.
    const char16_t* at = wideText.At(position);
    const std::uint32_t size = fromText.Size() + wideText.Size();
    const std::uint32_t capacity = fromText.Capacity() + wideText.Capacity();
    // At run time && could skip the second call, but both are compiled, and that is what counts
    // here.
    const bool isEmpty = empty.IsEmpty() && wideEmpty.IsEmpty();
    const bool same = fromText.EqualsIgnoreCase(narrow);
    // Find looks for a single character, FindLast for a whole string; each takes the position as
    // its second argument.
    const std::uint32_t found = wideText.Find(ch, position);
    const std::uint32_t last = wideText.FindLast(part, position);
    Keep(text);
    Keep(wideStart);
    Keep(wideEnd);
    Keep(at);
    Keep(size);
    Keep(capacity);
    Keep(isEmpty);
    Keep(same);
    Keep(found);
    Keep(last);
    Keep(fromNull);
    Keep(fromCount);
    Keep(range);
    Keep(repeated);
    Keep(joined);
    Keep(toEnd);
    Keep(back);

    // Destroy comes after the last use of text, wideStart, wideEnd and at, which point into these
    // two strings.
    fromText.Destroy();
    wideText.Destroy();
}

// Narrow and wide text.
void ConversionForms(const char* first, const char* last, const char16_t* wideFirst,
                     const char16_t* wideLast, const char* encoding, char16_t* out,
                     char* narrowOut) {
    // Without an output range the call only counts. The count then sets the end of the buffer for
    // the second call: if it is 3, wideEnd is out + 3 and out[0] to out[2] may be written.
    const std::size_t wideCount = osdep::AnsiToWide(first, last, encoding);
    char16_t* wideEnd = out + wideCount;
    const std::size_t wideWritten = osdep::AnsiToWide(first, last, encoding, out, wideEnd);
    // The same two steps in the other direction, with the count now in narrow characters.
    const std::size_t narrowCount = osdep::WideToAnsi(wideFirst, wideLast, encoding);
    char* narrowEnd = narrowOut + narrowCount;
    const std::size_t narrowWritten =
        osdep::WideToAnsi(wideFirst, wideLast, encoding, narrowOut, narrowEnd);
    const platform::UINT codePage = osdep::_GetCodePageID(encoding);
    Keep(wideWritten);
    Keep(narrowWritten);
    Keep(codePage);
}

// Checked integer arithmetic.
void ArithmeticForms(std::uint32_t value, std::uint32_t operand, std::uint64_t size,
                     std::int64_t signedValue, const char* first, const char* last) {
    // The wrapper has to be on an operand for the checked operator to be chosen. Plain 32-bit
    // unsigned arithmetic would wrap instead: 4294967295 + 1 gives 0.
    const std::uint32_t sum = qv::zel::SafeInteger(value) + operand;
    const std::uint32_t product = qv::zel::SafeInteger(value) * operand;
    // Doubling has a limit of its own: 2147483647 gives 4294967294, which still fits 32 bits,
    // while 2147483648 would need 4294967296, one more than the largest value.
    const std::uint32_t doubled = qv::zel::SafeInteger(value).Doubled();
    const std::uint32_t next = qv::zel::ListGrowthCount(value);
    const std::uint32_t count = qv::zel::NumericCast<std::uint32_t>(size);
    // The difference of two pointers is signed, so this source type differs from the unsigned one
    // in the line before. With last ahead of first it would be negative, which no unsigned value
    // can represent.
    const std::uint32_t length = qv::zel::NumericCast<std::uint32_t>(last - first);
    // Signed to signed: the result can hold -2147483648 to 2147483647, so both ends of the range
    // matter.
    const std::int32_t narrowed = qv::zel::NumericCast<std::int32_t>(signedValue);
    Keep(sum);
    Keep(product);
    Keep(doubled);
    Keep(next);
    Keep(count);
    Keep(length);
    Keep(narrowed);
}

// The error types, their stamp and what a handler reads of them.
void ReadError(const ex::Exception& error) {
    // These members are called through a const reference, so each must stay a const member for
    // this to compile.
    const char* text = error.what();
    const std::int32_t code = error.GetErrorCode();
    const std::int32_t line = error.GetLine();
    const char* file = error.GetFile();
    // Binds only while Exception derives publicly from std::exception, which is also what lets a
    // handler for the standard type catch it.
    const std::exception& standard = error;
    Keep(text);
    Keep(code);
    Keep(line);
    Keep(file);
    Keep(standard);
}

// Most objects below end up in ReadError, which takes the base class by reference, so the function
// also checks that each type passed still derives from Exception.
void ErrorForms(const char* file, std::int32_t line, const DllString& message,
                const DllWString& path, std::int32_t osErrorCode) {
    ex::Exception root;
    // An object that is thrown has to be copyable or movable, so the copy is made explicitly and
    // it is the copy that is read.
    ex::Exception rootCopy(root);
    ReadError(rootCopy);
    // The temporary lives until the end of the full expression, so ReadError can use the stamped
    // error whether WithLocation returns a reference to it or a new object.
    ReadError(ex::WithLocation(ex::OutOfRange(), file, line));
    ReadError(ex::WithLocation(ex::UnableToConvert(), file, line));
    ReadError(ex::WithLocation(ex::InvalidArgument(), file, line));
    ReadError(ex::WithLocation(ex::ObjectAlreadyExists(), file, line));
    ReadError(ex::WithLocation(ex::InvalidOperation(), file, line));
    // A const object without an initializer compiles only if its class can give itself a value, as
    // by a default constructor of its own. The same holds for unknown, posix and last below.
    const ex::InvalidLocale locale;
    const ex::InvalidLocale localeCopy(locale);
    ReadError(localeCopy);

    const ex::AccessDenied denied(path);
    // WithLocation has to return the type it was given: if it returned the base class, an
    // AccessDenied could not be built from the result. WinError is checked in the same way by
    // stamped.
    const ex::AccessDenied deniedCopy(ex::WithLocation(denied, file, line));
    ReadError(deniedCopy);

    const osdep::OSException unknown;
    const osdep::OSException given(message, osErrorCode);
    const osdep::PosixError posix;
    const osdep::WinError last;
    const osdep::WinError fromCode(osErrorCode);
    const osdep::WinError fromText(message, osErrorCode);
    // The message is a plain literal here, so the constructor must go on accepting narrow C text
    // as well as a DllString.
    const osdep::WinError notLoaded("library not loaded", 9999);
    const osdep::WinError stamped(ex::WithLocation(fromCode, file, line));
    // The array accepts these addresses only while PosixError and WinError derive publicly from
    // OSException. fromCode is left out because stamped is built from it.
    const osdep::OSException* errors[] = {&unknown,  &given,     &posix,  &last,
                                          &fromText, &notLoaded, &stamped};
    for (const osdep::OSException* error : errors) {
        const std::int32_t native = error->GetOSErrorCode();
        Keep(native);
        ReadError(*error);
    }
}

// Release assertions and the internal event log.
void ReportForms(const char* condition, const char* message, const char* file, std::int32_t line,
                 const char* executable, std::uint32_t rows, platform::HWND owner,
                 std::uint32_t style) {
    // The condition arrives as text, which the function can show but not evaluate.
    osdep::ReleaseAssert(condition, message, file, line);
    // The order is that of the Windows MessageBox call: owner, text, caption, style. Here
    // condition only fills the place of the caption.
    const int answer = osdep::MessageBoxOnThread(owner, message, condition, style);
    osdep::AppendInternalEvent(message, executable, file, line, rows);
    Keep(answer);
}

void EventLogForms(const DllWString& path, std::uint32_t rows, std::uint32_t minimumPriority,
                   const osdep::AbsTime& time, std::uint32_t priority, const char* module,
                   std::uint32_t line, const char* description, void* buffer, std::size_t count,
                   std::int32_t offset, int origin) {
    osdep::InternalEventLog log(path, rows, minimumPriority);
    const bool logged = log.LogEvent(time, priority, module, line, description);

    // Joining the names with | checks all four at once, and that the result still converts to a
    // 32-bit unsigned value. The line never runs, so ReadWrite beside WriteOnly opens nothing.
    const std::uint32_t flags = osdep::BinaryFile::ReadWrite | osdep::BinaryFile::Truncate |
                                osdep::BinaryFile::Create | osdep::BinaryFile::WriteOnly;
    osdep::BinaryFile file;
    // TryOpen hands back an int, while Open is called as a statement with the same arguments.
    const int opened = file.TryOpen(path, flags);
    file.Open(path, flags);
    const std::int32_t sought = file.Seek(offset, origin);
    // The count goes in as a size_t, but the result comes back as a signed 32-bit value; Write has
    // the same shape.
    const std::int32_t read = file.Read(buffer, count);
    const std::int32_t written = file.Write(buffer, count);
    file.Close();
    Keep(logged);
    Keep(opened);
    Keep(sought);
    Keep(read);
    Keep(written);
}

// Registry keys: the selectors, the flags, both root and machine left out or
// given, and the short forms of the reads.
void RegistryForms(std::int32_t hive, const DllWString& subkey, bool readOnly, bool create,
                   const char16_t* rootPath, const char16_t* machine, const DllWString& name,
                   std::uint32_t defaultNumber, const DllWString& defaultText, bool throwOnError) {
    // A braced list refuses narrowing, so each selector must convert to a signed 32-bit integer
    // and fit it. Turning them into a scoped enum would stop the build here.
    const std::int32_t selectors[] = {osdep::RegKey::CurrentUser,    osdep::RegKey::LocalMachine,
                                      osdep::RegKey::ClassesRoot,    osdep::RegKey::Users,
                                      osdep::RegKey::LocalMachine32, osdep::RegKey::LocalMachine64};
    Keep(selectors);
    // Four, six and five arguments: rootPath and machine must keep their defaults, in this order,
    // for the short forms to compile. The keys are const, so the reads below must be const
    // members.
    const osdep::RegKey local(hive, subkey, readOnly, create);
    const osdep::RegKey remote(hive, subkey, readOnly, create, rootPath, machine);
    const osdep::RegKey withRoot(osdep::RegKey::LocalMachine, subkey, readOnly, create, rootPath);
    const std::uint32_t number = local.ReadDword(name, defaultNumber, throwOnError);
    // Leaves out both the default value and throwOnError, so both parameters need defaults in the
    // header.
    const std::uint32_t shortNumber = remote.ReadDword(name);
    const DllWString text = local.ReadString(name, defaultText, throwOnError);
    const DllWString shortText = withRoot.ReadString(name);
    Keep(number);
    Keep(shortNumber);
    Keep(text);
    Keep(shortText);
}

// Paths and the common application-data directory.
void PathForms(const char16_t* path, const DllWString& base, const DllWString& relative) {
    const bool absolute = osdep::IsAbsolutePath(path);
    const DllWString joined = osdep::JoinPath(base, relative);
    const DllWString name = osdep::GetFileName(joined);
    const DllWString temporary = osdep::GetTempDirectory();
    // Both functions take the path as a C string, while JoinPath and GetFileName are called with
    // module strings.
    osdep::CreateDirectories(path);
    osdep::MakeDirectory(path);
    const DllWString common = osdep::GetCommonAppDataDirectory();
    Keep(absolute);
    Keep(name);
    Keep(temporary);
    Keep(common);
}

// Absolute time: a plain value of two fields in this order.
static_assert(sizeof(osdep::AbsTime) == 16);
// The size alone would not notice the fields changing places, since each takes 8 bytes: fraction
// has bytes 0 to 7 and seconds bytes 8 to 15.
static_assert(offsetof(osdep::AbsTime, fraction) == 0 && offsetof(osdep::AbsTime, seconds) == 8);

void TimeForms(std::uint64_t fraction, std::int64_t seconds, std::int64_t ticks, double whole,
               double part, bool roundToNearest) {
    // Braces refuse narrowing, so with the fields swapped this line would fail too: an unsigned
    // 64-bit variable does not go into a signed field, nor the reverse.
    osdep::AbsTime time{fraction, seconds};
    const osdep::AbsTime now = osdep::AbsTime::Now();
    // File times travel as plain signed 64-bit tick counts in both directions, here and in
    // ToFileTime, not as a FILETIME structure.
    const osdep::AbsTime fromTicks = osdep::AbsTime::FromFileTime(ticks);
    const osdep::AbsTime fromSeconds = osdep::AbsTime::FromSeconds(whole, part);
    const double asDouble = time.AsDouble();
    const double fractional = time.FractionalSeconds();
    // Changes the value in place, which is why time is the one AbsTime here that is not const.
    time.AddSecond();
    const std::int64_t fileTime = time.ToFileTime(roundToNearest);
    const std::int64_t posix = time.ToPosixSeconds(roundToNearest);
    const bool same =
        now == fromTicks || fromSeconds == osdep::AbsTimeMin || fromSeconds == osdep::AbsTimeMax;
    // Callers read the fields directly, so their names, their access and their types belong to the
    // published form.
    const std::uint64_t fractionField = time.fraction;
    const std::int64_t secondsField = time.seconds;
    Keep(asDouble);
    Keep(fractional);
    Keep(fileTime);
    Keep(posix);
    Keep(same);
    Keep(fractionField);
    Keep(secondsField);
}

// Shared libraries and the critical section.
void LibraryForms(const DllWString& name, bool unloadOnDestroy, bool alteredSearchPath,
                  const DllString& procedure, const DllWString& wideProcedure, bool noThrow) {
    osdep::SharedLibrary library(name, unloadOnDestroy, alteredSearchPath);
    library.Load();
    // Two overloads, one for each kind of module string, with the same result type. The lookups
    // stand between Load and Unload because an address is of use only while its library is loaded.
    const platform::FARPROC narrow = library.GetProcedure(procedure, noThrow);
    const platform::FARPROC wide = library.GetProcedure(wideProcedure, noThrow);
    library.Unload();
    Keep(narrow);
    Keep(wide);

    osdep::CriticalSection section;
    // As with a Windows critical section, the thread that owns it may enter again, and each Enter
    // needs its own Leave before another thread can get in.
    section.Enter();
    section.Enter();
    section.Leave();
    section.Leave();
}

// Time and date text: the zone and the separator are signed 32-bit values,
// the named constants usable as they are written, unqualified or qualified.
void TimeTextForms(const osdep::AbsTime& time, const char16_t* dateFormat,
                   const char16_t* timeFormat, std::uint32_t fractionDigits, std::int32_t zone,
                   bool timeFirst, const char16_t* timeSuffix, std::int32_t separator,
                   const char* picture, int length) {
    using namespace qv::zel::osdep;  // the constants as callers write them
    const DllWString given = AbsTimeToString(time, dateFormat, timeFormat, fractionDigits, zone,
                                             timeFirst, timeSuffix, separator);
    // Local and FromLocale are written without their enum's name and handed to 32-bit integer
    // parameters. Both work only for unscoped enums; a scoped enum would break this call.
    const DllWString eventText =
        AbsTimeToString(time, nullptr, nullptr, 3, Local, false, nullptr, FromLocale);
    const TimeZoneMode zones[] = {Universal, Local, SystemLocal, TimeZoneMode::Local};
    const DecimalSeparatorMode separators[] = {FromLocale, Point, Comma,
                                               DecimalSeparatorMode::Point};
    // Inside the loops the arguments are variables of the enum types rather than named constants,
    // so their conversion to the integer parameters is checked as well.
    for (const TimeZoneMode z : zones) {
        for (const DecimalSeparatorMode s : separators) {
            Keep(AbsTimeToString(time, dateFormat, timeFormat, fractionDigits, z, timeFirst,
                                 timeSuffix, s));
        }
    }
    const DllWString date = GetSystemDateFormat();
    const DllWString clock = GetSystemTimeFormat();
    // The picture is narrow text with an explicit length, and the format made from it is wide.
    const DllWString format = LocalePictureToFormat(picture, length);
    Keep(given);
    Keep(eventText);
    Keep(date);
    Keep(clock);
    Keep(format);
}

}  // namespace

// Named from outside, so that the compiler takes every form above as used.
void (*publishedForms[])() = {
    [] { CodecForms(DllString(), nullptr, nullptr, false, 0); },
    [] { NumberTextForms(DllString(), nullptr, 0, false, 0, 0, 0); },
    [] { ModuleStringForms(nullptr, nullptr, 0, 0, 0); },
    [] { ConversionForms(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr); },
    [] { ArithmeticForms(0, 0, 0, 0, nullptr, nullptr); },
    [] { ErrorForms(nullptr, 0, DllString(), DllWString(), 0); },
    [] { ReportForms(nullptr, nullptr, nullptr, 0, nullptr, 0, nullptr, 0); },
    [] {
        // These values only fill the parameters of EventLogForms; the types under test are the
        // ones declared there. A parameter added to a form needs a value in its entry here, and a
        // new form needs an entry of its own to count as used.
        EventLogForms(DllWString(), 0, 0, osdep::AbsTimeMin, 0, nullptr, 0, nullptr, nullptr, 0, 0,
                      0);
    },
    [] {
        RegistryForms(0, DllWString(), false, false, nullptr, nullptr, DllWString(), 0,
                      DllWString(), false);
    },
    [] { PathForms(nullptr, DllWString(), DllWString()); },
    [] { TimeForms(0, 0, 0, 0, 0, false); },
    [] { LibraryForms(DllWString(), false, false, DllString(), DllWString(), false); },
    [] { TimeTextForms(osdep::AbsTimeMin, nullptr, nullptr, 0, 0, false, nullptr, 0, nullptr, 0); },
};

}  // namespace qv::test::published
