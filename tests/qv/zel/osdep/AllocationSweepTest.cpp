// Linux only: every operation of qv/zel and qv/zel/osdep that takes task-
// allocator storage, run with its first, second, third... request refused
// (support/AllocationSweep.h). Each run ends in success or in the allocator's
// error, leaks nothing, and leaves what the operation promises: a string or a
// list unchanged, no registry key left open, a log file that is still a log,
// the event-log lock free. Operations that must not fail (LogEvent,
// AppendInternalEvent, ReleaseAssert) complete every time.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/CRuntime.h"
#include "platform/emulated/Hooks.h"
#include "qv/zel/AccessDenied.h"
#include "qv/zel/DLLAllocator.h"
#include "qv/zel/DllString.h"
#include "qv/zel/DllWStringList.h"
#include "qv/zel/Exceptions.h"
#include "qv/zel/RefCounted.h"
#include "qv/zel/osdep/AbsTime.h"
#include "qv/zel/osdep/AbsTimeToString.h"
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
#include "qv/zel/osdep/OSException.h"
#include "qv/zel/osdep/RegKey.h"
#include "qv/zel/osdep/ReleaseAssert.h"
#include "qv/zel/osdep/SharedLibrary.h"
#include "qv/zel/osdep/path.h"
#include "support/AllocationGuard.h"
#include "support/AllocationSweep.h"
#include "support/EventLogShape.h"
#include "support/ReleaseAssertFixture.h"
#include "support/StringText.h"

namespace {

namespace emu = qv::platform::emulated;
namespace osdep = qv::zel::osdep;
using qv::test::AllocationTrial;
using qv::test::ResetModuleLog;
using qv::zel::DLLAllocator;
using qv::zel::DllString;
using qv::zel::DllWString;
using qv::zel::DllWStringList;

using qv::test::Text;

// What a case may use: a scratch folder, and the machine's settings keys.
struct SweepContext {
    // Written with backslashes, as the module's calls take it; HostPathOf turns it into a path for
    // std::filesystem.
    std::u16string folder;
    // Not owned: it points at the fixture's key, which outlives the runs.
    const qv::test::RegistryScratchKey* settings;
};

struct SweepCase {
    const char* name;
    // Called once per run, so it builds its objects anew each time. Only what runs inside Attempt
    // is meant to meet the refusal. Attempt gives true when the operation completed and false when
    // it ended in the allocator's error; the checks branch on that.
    std::function<void(const SweepContext&, AllocationTrial&)> trial;
};

// Test names and failure messages show the case by its name.
void PrintTo(const SweepCase& sweepCase, std::ostream* out) {
    *out << sweepCase.name;
}

class Counted : public qv::zel::RefCountedInterface<Counted> {
  protected:
    // Protected, so that code holding a Counted pointer cannot delete it and has to go through
    // Release.
    ~Counted() = default;
};
class CountedImpl
    : public qv::zel::RefCountedImplementation<Counted, qv::zel::RefCountedThreadSafePolicy> {};

// Closing the module's log takes the module's lock: done on another thread, it
// shows that the lock is free.
void ResetModuleLogOnAnotherThread() {
    // A lock that its owner may enter again would hide a forgotten Leave from the same thread.
    // Here a lock still held makes join wait forever, so that failure shows as a hang, not as a
    // failed expectation.
    std::thread(ResetModuleLog).join();
}

// The fraction is exactly half a second, which the AbsTimeToString case expects to see as .500.
const osdep::AbsTime kSomeTime = [] {
    osdep::AbsTime t{};
    t.seconds = 3697977909;  // 2021-03-07 16:05:09 UTC
    t.fraction = 0x8000000000000000ULL;
    return t;
}();

// ---- qv/zel ----

const SweepCase kZelCases[] = {
    {"Allocate",
     [](const SweepContext&, AllocationTrial& trial) {
         void* p = nullptr;
         if (trial.Attempt([&] { p = DLLAllocator::Allocate(64); })) {
             EXPECT_NE(p, nullptr);
         }
         // Runs after both outcomes; after a refusal p is still null, so Free gets a null pointer.
         DLLAllocator::Free(p);
     }},
    {"ReallocateKeepsTheBlockOnFailure",
     [](const SweepContext&, AllocationTrial& trial) {
         char* p = static_cast<char*>(DLLAllocator::Allocate(8));
         // Seven digits and the terminator fill the eight bytes, so the text comparison below
         // stays inside the block even if it never grew.
         std::memcpy(p, "1234567", 8);
         void* q = nullptr;
         // When the call throws, q is not assigned and p still owns the old block. After success
         // the old pointer is dead and must be replaced before p is read or freed.
         if (trial.Attempt([&] { q = DLLAllocator::Reallocate(p, 4096); })) {
             p = static_cast<char*>(q);
         }
         EXPECT_STREQ(p, "1234567");
         DLLAllocator::Free(p);
     }},
    {"TryReallocateGivesNullAndKeepsTheBlock",
     [](const SweepContext&, AllocationTrial& trial) {
         char* p = static_cast<char*>(DLLAllocator::Allocate(8));
         std::memcpy(p, "1234567", 8);
         void* q = nullptr;
         // This variant reports a refusal by null instead of an error, so the attempt has to
         // complete in every run.
         ASSERT_TRUE(trial.Attempt([&] { q = DLLAllocator::TryReallocate(p, 4096); }));
         // Checks both directions: null only after a refusal, and a refusal never hidden behind a
         // block.
         EXPECT_EQ(q == nullptr, trial.Refused());
         if (q != nullptr) {
             p = static_cast<char*>(q);
         }
         EXPECT_STREQ(p, "1234567");
         DLLAllocator::Free(p);
     }},
    {"RefCountedObject",
     [](const SweepContext&, AllocationTrial& trial) {
         Counted* c = nullptr;
         if (trial.Attempt([&] { c = new CountedImpl; })) {
             // This pair is the only clean-up of the object, so the Release has to destroy it for
             // the run to leave nothing behind.
             c->AddRef();
             c->Release();
         }
     }},
    {"DllStringFromText",
     [](const SweepContext&, AllocationTrial& trial) {
         // The optional lets the constructor run inside the attempt while its result stays visible
         // afterwards. If the constructor throws, the optional is empty; otherwise the string is
         // freed when the trial returns.
         std::optional<DllString> s;
         if (trial.Attempt([&] { s.emplace("module text"); })) {
             EXPECT_EQ(Text(*s), "module text");
         }
     }},
    {"DllStringAssignmentKeepsTheTarget",
     [](const SweepContext&, AllocationTrial& trial) {
         DllString target("short");
         const DllString source("a text longer than the target holds");
         // The source does not fit into five characters, so the assignment needs a new block. Text
         // and capacity both unchanged show that the old block was not given up before the new one
         // was there.
         if (!trial.Attempt([&] { target = source; })) {
             EXPECT_EQ(Text(target), "short");
             EXPECT_EQ(target.Capacity(), 5U);
         } else {
             EXPECT_EQ(Text(target), Text(source));
         }
     }},
    {"DllStringAppendKeepsTheString",
     [](const SweepContext&, AllocationTrial& trial) {
         DllString s("abc");
         // The temporary is built inside the attempt, so its own request is refused in one run and
         // the growth from 3 to 11 characters in another. Neither may touch s.
         if (!trial.Attempt([&] { s.Append(DllString("defghijk")); })) {
             EXPECT_EQ(Text(s), "abc");
             EXPECT_EQ(s.Capacity(), 3U);
         } else {
             EXPECT_EQ(Text(s), "abcdefghijk");
         }
     }},
    {"DllStringFromWideText",
     [](const SweepContext&, AllocationTrial& trial) {
         const DllWString wide(u"caf\u00e9");
         std::optional<DllString> s;
         if (trial.Attempt([&] { s.emplace(wide); })) {
             // U+00E9 becomes the single byte E9, not the two bytes C3 A9 of UTF-8.
             EXPECT_EQ(Text(*s), "caf\xE9");
         }
     }},
    {"DllWStringFromNarrowText",
     [](const SweepContext&, AllocationTrial& trial) {
         std::optional<DllWString> s;
         if (trial.Attempt([&] { s.emplace("caf\xE9"); })) {
             EXPECT_EQ(Text(*s), u"caf\u00e9");
         }
     }},
    {"DllWStringJoinAndPart",
     [](const SweepContext&, AllocationTrial& trial) {
         const DllWString a(u"alpha");
         const DllWString b(u"beta");
         std::optional<DllWString> joined;
         std::optional<DllWString> part;
         // Two results in one attempt, the second made from the first: four characters of
         // "alphabeta" from index 3 are "habe". A refusal between them leaves joined set and part
         // empty, so both are read only after completion.
         if (trial.Attempt([&] {
                 joined.emplace(a, b);
                 part.emplace(*joined, 3, 4);
             })) {
             EXPECT_EQ(Text(*joined), u"alphabeta");
             EXPECT_EQ(Text(*part), u"habe");
         }
     }},
    {"DllWStringAppendKeepsTheString",
     [](const SweepContext&, AllocationTrial& trial) {
         DllWString s(u"abc");
         if (!trial.Attempt([&] {
                 s.Append(40, u'!');
                 s.Append(u"end");
             })) {
             // The first append may have gone through before the second failed.
             const std::u16string text = Text(s);
             // Each append is whole or not done at all; a text with only some of the 40 marks
             // would fail here.
             EXPECT_TRUE(text == u"abc" || text == u"abc" + std::u16string(40, u'!')) << "changed";
         } else {
             EXPECT_EQ(Text(s), u"abc" + std::u16string(40, u'!') + u"end");
         }
     }},
    {"DllWStringListAddKeepsTheList",
     [](const SweepContext&, AllocationTrial& trial) {
         // The list already has entries, so a refused addition could lose or reorder them.
         DllWStringList list;
         for (const char16_t* text : {u"one", u"two", u"three"}) {
             list.Add(DllWString(text));
         }
         // Made outside the attempt, so the refusals fall on Add alone.
         const DllWString added(u"four");
         const bool completed = trial.Attempt([&] { list.Add(added); });
         std::vector<std::u16string> texts;
         // Reads back through Size and the index, so an entry that was counted but never stored
         // would show up as well.
         for (std::uint32_t i = 0; i < list.Size(); ++i) {
             texts.push_back(Text(list[i]));
         }
         std::vector<std::u16string> expected{u"one", u"two", u"three"};
         if (completed) {
             expected.push_back(u"four");
         }
         EXPECT_EQ(texts, expected);
     }},
    {"AccessDeniedAndItsStampedCopy",
     [](const SweepContext&, AllocationTrial& trial) {
         std::optional<qv::zel::exception::AccessDenied> error;
         if (trial.Attempt([&] {
                 // The path string, the temporary error and the stamped copy are all made here, so
                 // a refusal can fall on any request among them. The text and the line are then
                 // checked on the copy.
                 error.emplace(qv::zel::exception::WithLocation(
                     qv::zel::exception::AccessDenied(DllWString(u"C:\\denied")),
                     "qv/zel/osdep/path", 617));
             })) {
             EXPECT_STREQ(error->what(), "Access denied: C:\\denied");
             EXPECT_EQ(error->GetLine(), 617);
         }
     }},
};

// ---- qv/zel/osdep ----

const SweepCase kOsdepCases[] = {
    {"OperatingSystemErrors",
     [](const SweepContext&, AllocationTrial& trial) {
         std::optional<osdep::WinError> win;
         std::optional<osdep::PosixError> posix;
         if (trial.Attempt([&] {
                 win.emplace(5);
                 *qv::platform::_errno() = 2;
                 // Built without an argument, the error takes its code from errno. The 2 is stored
                 // after the WinError is made, so that nothing done for that one can overwrite it.
                 posix.emplace();
             })) {
             EXPECT_STRNE(win->what(), "");
             EXPECT_EQ(posix->GetOSErrorCode(), 2);
         }
     }},
    {"CriticalSection",
     [](const SweepContext&, AllocationTrial& trial) {
         std::optional<osdep::CriticalSection> section;
         if (trial.Attempt([&] { section.emplace(); })) {
             // The same thread enters twice without blocking, and each Enter needs its own Leave.
             section->Enter();
             section->Enter();
             section->Leave();
             section->Leave();
         }
     }},
    {"BinaryFileOpen",
     [](const SweepContext& context, AllocationTrial& trial) {
         const std::u16string path = context.folder + u"\\binary.dat";
         // Declared outside the attempt, so that after a refusal the object can still be asked
         // whether it holds an open file.
         osdep::BinaryFile file;
         if (trial.Attempt([&] {
                 file.Open(DllWString(path.c_str()),
                           osdep::BinaryFile::ReadWrite | osdep::BinaryFile::Create);
             })) {
             EXPECT_EQ(file.Write("x", 1), 1);
         } else {
             EXPECT_FALSE(file.IsOpen());
         }
     }},
    {"IntegerToString",
     [](const SweepContext&, AllocationTrial& trial) {
         std::optional<DllWString> s;
         // The largest 32-bit unsigned value; treated as signed it would come out as -1.
         if (trial.Attempt([&] { s.emplace(osdep::IntegerToString(4294967295U, 10)); })) {
             EXPECT_EQ(Text(*s), u"4294967295");
         }
     }},
    {"FloatAndBooleanToString",
     [](const SweepContext&, AllocationTrial& trial) {
         std::optional<DllString> number;
         std::optional<DllString> word;
         if (trial.Attempt([&] {
                 // The C locale fixes the decimal point, and six digits pad -2.5 to -2.500000.
                 number.emplace(osdep::FloatToString(-2.5, "C", osdep::FloatNotation::Fixed, 6));
                 word.emplace(osdep::BooleanToString(false, DllString("True"), DllString("False")));
             })) {
             EXPECT_EQ(Text(*number), "-2.500000");
             EXPECT_EQ(Text(*word), "False");
         }
     }},
    {"LocalePicturesToFormats",
     [](const SweepContext&, AllocationTrial& trial) {
         const char picture[] = "dddd', 'MMMM d yyyy 'at' h:mm:ss tt";
         std::optional<DllWString> format;
         std::optional<DllWString> date;
         std::optional<DllWString> time;
         if (trial.Attempt([&] {
                 // The length passed includes the terminating null. Letter groups become strftime
                 // codes and quoted text loses its quotes: dddd gives %A, 'at' gives at, and the
                 // single letters d and h get the # form, which drops the leading zero.
                 format.emplace(osdep::LocalePictureToFormat(picture, sizeof picture));
                 date.emplace(osdep::GetSystemDateFormat());
                 time.emplace(osdep::GetSystemTimeFormat());
             })) {
             EXPECT_EQ(Text(*format), u"%A, %B %#d %Y at %#I:%M:%S %p");
             EXPECT_EQ(Text(*date), u"%#m/%#d/%Y");
             EXPECT_EQ(Text(*time), u"%#I:%M:%S %p");
         }
     }},
    {"AbsTimeToString",
     [](const SweepContext&, AllocationTrial& trial) {
         std::optional<DllWString> text;
         if (trial.Attempt([&] {
                 // With both formats null the result has the shape of the system's formats checked
                 // above: 16:05:09 becomes 4:05:09 PM. Three digits of the half second give .500,
                 // placed after the seconds and before PM.
                 text.emplace(osdep::AbsTimeToString(
                     kSomeTime, nullptr, nullptr, 3, osdep::TimeZoneMode::Universal,
                     osdep::PartOrder::DateFirst, u"UTC", osdep::DecimalSeparatorMode::FromLocale));
             })) {
             EXPECT_EQ(Text(*text), u"3/7/2021 4:05:09.500 PM UTC");
         }
     }},
    {"PathQueries",
     [](const SweepContext&, AllocationTrial& trial) {
         std::optional<DllWString> joined;
         std::optional<DllWString> name;
         std::optional<DllWString> temp;
         if (trial.Attempt([&] {
                 joined.emplace(
                     osdep::JoinPath(DllWString(u"C:\\base"), DllWString(u"dir\\file.txt")));
                 // Works on the joined path, so it is reached only when the join went through.
                 name.emplace(osdep::GetFileName(*joined));
                 temp.emplace(osdep::GetTempDirectory());
             })) {
             EXPECT_EQ(Text(*joined), u"C:\\base\\dir\\file.txt");
             EXPECT_EQ(Text(*name), u"file.txt");
             // The folder depends on the machine, so no exact text is expected.
             EXPECT_FALSE(temp->IsEmpty());
         }
     }},
    {"CreateDirectoriesCanBeRepeated",
     [](const SweepContext& context, AllocationTrial& trial) {
         const std::u16string path = context.folder + u"\\a\\b\\c\\file.txt";
         // The result is ignored because a refusal may leave the chain of folders partly made, and
         // the point is what the next call does with that.
         trial.Attempt([&] { osdep::CreateDirectories(path.c_str()); });
         // Whatever a refusal left undone, the next call completes.
         osdep::CreateDirectories(path.c_str());
         EXPECT_TRUE(
             std::filesystem::is_directory(qv::test::HostPathOf(context.folder + u"\\a\\b\\c")));
         // Without this the next run would find the folders in place and no longer test making
         // them.
         std::filesystem::remove_all(qv::test::HostPathOf(context.folder + u"\\a"));
     }},
    {"MakeDirectoryReportsTheDeniedPath",
     [](const SweepContext& context, AllocationTrial& trial) {
         const std::u16string path = context.folder + u"\\missing\\parent";
         if (trial.Attempt([&] {
                 try {
                     // Only the last folder of a path is made here, and its parent does not exist,
                     // so the expected end is AccessDenied. The handler sits inside the attempt:
                     // AccessDenied counts as completion, while the allocator's error passes
                     // through it to Attempt.
                     osdep::MakeDirectory(path.c_str());
                     ADD_FAILURE() << "made a directory below a missing one";
                 } catch (const qv::zel::exception::AccessDenied& e) {
                     EXPECT_NE(std::string(e.what()).find("missing"), std::string::npos);
                 }
             })) {
             SUCCEED();
         }
     }},
    {"CommonAppDataDirectoryLeavesNoKeyOpen",
     [](const SweepContext& context, AllocationTrial& trial) {
         // Compared with the count before, not with zero, since keys opened elsewhere may be open
         // during the test.
         const std::size_t open = emu::OpenRegistryHandles();
         std::optional<DllWString> directory;
         if (trial.Attempt([&] { directory.emplace(osdep::GetCommonAppDataDirectory()); })) {
             EXPECT_EQ(Text(*directory), context.folder);
         }
         EXPECT_EQ(emu::OpenRegistryHandles(), open);
     }},
    {"RegKeyOpenAndReadLeaveNoKeyOpen",
     [](const SweepContext& context, AllocationTrial& trial) {
         context.settings->SetDword(u"ShowReleaseAsserts", 2);
         const std::size_t open = emu::OpenRegistryHandles();
         {
             // The inner block closes the key before the handles are counted; after a successful
             // run it would otherwise still be open.
             std::optional<osdep::RegKey> key;
             std::optional<DllWString> missing;
             std::uint32_t mode = 0;
             const DllWString fallback(u"fallback");
             if (trial.Attempt([&] {
                     key.emplace(osdep::RegKey::LocalMachine, DllWString(u"Common\\ZEL Shared"),
                                 osdep::RegKey::Access::ReadOnly, osdep::RegKey::Missing::Fail);
                     mode = key->ReadDword(DllWString(u"ShowReleaseAsserts"));
                     // The value does not exist, so the read has to hand back the text of
                     // fallback.
                     missing.emplace(key->ReadString(DllWString(u"NoSuchValue"), &fallback,
                                                     osdep::RegKey::OnFailure::GiveDefault));
                 })) {
                 EXPECT_EQ(mode, 2U);
                 EXPECT_EQ(Text(*missing), u"fallback");
             }
         }
         EXPECT_EQ(emu::OpenRegistryHandles(), open);
     }},
    {"RegKeyReadString",
     [](const SweepContext& context, AllocationTrial& trial) {
         // Opened outside the attempt, so the refusals fall on reading the value, not on opening
         // the key.
         const osdep::RegKey key(osdep::RegKey::LocalMachine, DllWString(u"Common\\Installer"),
                                 osdep::RegKey::Access::ReadOnly, osdep::RegKey::Missing::Fail);
         std::optional<DllWString> value;
         if (trial.Attempt(
                 [&] { value.emplace(key.ReadString(DllWString(u"QVPUBAPPDATADIR"))); })) {
             EXPECT_EQ(Text(*value), context.folder);
         }
     }},
    {"SharedLibrary",
     [](const SweepContext&, AllocationTrial& trial) {
         std::optional<osdep::SharedLibrary> library;
         qv::platform::FARPROC procedure = nullptr;
         if (trial.Attempt([&] {
                 // If the second step is refused the library is already loaded, and the optional
                 // unloads it when the trial returns. The procedure address is only compared with
                 // null, and that while the library is still loaded.
                 library.emplace(DllWString(u"mpr"), osdep::SharedLibrary::OnDestroy::Unload,
                                 osdep::SharedLibrary::Search::Standard);
                 procedure = library->GetProcedure(DllString("WNetCancelConnection2W"),
                                                   osdep::SharedLibrary::OnFailure::Throw);
             })) {
             EXPECT_EQ(Text(library->GetName()), u"mpr.dll");
             EXPECT_NE(procedure, nullptr);
         }
     }},
    {"InternalEventLogOpening",
     [](const SweepContext& context, AllocationTrial& trial) {
         const std::u16string path = context.folder + u"\\sweep.html";
         // The log is opened and closed within the attempt, so a refusal may leave no file or an
         // unfinished one for the opening below.
         trial.Attempt([&] { osdep::InternalEventLog log(DllWString(path.c_str()), 4, 0); });
         // The next opening finds a log, or rebuilds one.
         {
             // The block closes the log before the check reads the file from disk.
             osdep::InternalEventLog log(DllWString(path.c_str()), 4, 0);
             EXPECT_TRUE(log.IsOpen());
         }
         qv::test::eventlog::ExpectLogThatContinues(path, 4);
         // Removed so that each run starts with the creation of a new log, not with the opening of
         // an old one.
         std::filesystem::remove(qv::test::HostPathOf(path));
     }},
    {"LogEventNeverThrows",
     [](const SweepContext& context, AllocationTrial& trial) {
         const std::u16string path = context.folder + u"\\sweep.html";
         // Removed at the start, so the first event below is number 1 in each run.
         std::filesystem::remove(qv::test::HostPathOf(path));
         bool written = false;
         {
             osdep::InternalEventLog log(DllWString(path.c_str()), 3, 0);
             log.LogEvent(kSomeTime, 1000, "qv/zel/osdep/Sample", 1, "first");
             // The call may not throw, so the attempt must complete; whether the event was kept is
             // told by the returned flag alone.
             ASSERT_TRUE(trial.Attempt([&] {
                 written = log.LogEvent(kSomeTime, 1000, "qv/zel/osdep/Sample", 2, "second");
             }));
         }
         // Read only after the block above has closed the log.
         const qv::test::eventlog::LogFile file{qv::test::eventlog::ReadBytes(path)};
         if (written) {
             EXPECT_EQ(file.Newest(), 2U);
             EXPECT_EQ(file.Description(2), "second");
         } else {
             // Every text, the counters' included, is made before the first
             // write: an event reported as lost is not in the file.
             EXPECT_TRUE(trial.Refused());
             EXPECT_EQ(file.Newest(), 1U);
             EXPECT_EQ(file.Description(1), "first");
         }
         qv::test::eventlog::ExpectLogThatContinues(path, 3);
     }},
    {"AppendInternalEventNeverThrows",
     [](const SweepContext& context, AllocationTrial& trial) {
         // With the module's log closed, the call has to open it again, so the requests of the
         // opening are swept along with those of the event.
         ResetModuleLog();
         ASSERT_TRUE(trial.Attempt([] {
             osdep::AppendInternalEvent("swept", "Z:\\bin\\sweep.exe", "qv/zel/osdep/Sample", 7, 5);
         }));
         // Closes the log before the file is looked at, and would hang if the call had returned
         // with the lock held.
         ResetModuleLogOnAnotherThread();
         const std::u16string path = context.folder + u"\\ZEL\\Error Logs\\sweep.html";
         // A refusal may cost the event and even the file, so a missing log is accepted; one that
         // exists must be well formed. The file name comes from sweep.exe in the call.
         if (qv::test::eventlog::Exists(path)) {
             qv::test::eventlog::ExpectLogThatContinues(path, 5);
         }
     }},
    {"ReleaseAssertIntoTheLogNeverThrows",
     [](const SweepContext& context, AllocationTrial& trial) {
         // The setting chooses where the report goes: 2 writes to the log, 1 in the next case
         // shows a box.
         context.settings->SetDword(u"ShowReleaseAsserts", 2);
         context.settings->SetDword(u"ReleaseAssertLogFileSize", 6);
         // As in the case before, the log is closed first so that the report has to open it under
         // refusals.
         ResetModuleLog();
         ASSERT_TRUE(trial.Attempt(
             [] { osdep::ReleaseAssert("x != 0", "swept", "qv/zel/osdep/Sample", 9); }));
         ResetModuleLogOnAnotherThread();
     }},
    {"ReleaseAssertInABoxNeverThrows",
     [](const SweepContext& context, AllocationTrial& trial) {
         context.settings->SetDword(u"ShowReleaseAsserts", 1);
         // Records message boxes, so the number of calls can be checked after the report.
         emu::ScopedMessageBoxCapture boxes;
         ASSERT_TRUE(trial.Attempt(
             [] { osdep::ReleaseAssert("x != 0", "swept", "qv/zel/osdep/Sample", 9); }));
         // A refusal may cost the box, so none is accepted, but the report must not be shown
         // twice.
         EXPECT_LE(boxes.Calls().size(), 1U);
     }},
};

class AllocationSweepTest : public qv::test::ReleaseAssertFixture<qv::test::AllocationGuardTest>,
                            public ::testing::WithParamInterface<SweepCase> {};

TEST_P(AllocationSweepTest, EndsInSuccessOrTheAllocatorsErrorAndLeavesItsState) {
    // Made once for all runs of a case, so files and settings carry over from run to run. A case
    // that needs a fresh start has to remove or reset them itself.
    const SweepContext context{folder.Path(), &*settings};
    const std::uint64_t runs = qv::test::SweepAllocationFailures(
        [&](AllocationTrial& trial) { GetParam().trial(context, trial); });
    // Stored in the test report as the number of runs the sweep needed for this case;
    // RecordProperty takes an int or a text, hence the cast.
    RecordProperty("runs", static_cast<int>(runs));
}

std::string CaseName(const ::testing::TestParamInfo<SweepCase>& info) {
    // GoogleTest accepts only letters, digits and underscores here and wants each name once per
    // table, so a new case needs a name that fits.
    return info.param.name;
}

// The prefix goes in front of the case name, as in Zel/AllocationSweepTest, so that one group or a
// single case can be selected by a filter.
INSTANTIATE_TEST_SUITE_P(Zel, AllocationSweepTest, ::testing::ValuesIn(kZelCases), CaseName);
INSTANTIATE_TEST_SUITE_P(Osdep, AllocationSweepTest, ::testing::ValuesIn(kOsdepCases), CaseName);

}  // namespace
