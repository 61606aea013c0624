// Linux only: a real browser opens a log file. Headless Chromium dumps the
// page's DOM as it parsed it; the link at the top must lead to the newest
// event, the one anchor it names, and the table must hold the ring's rows.
// Without Chromium the test reports itself skipped.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "qv/zel/osdep/AbsTime.h"
#include "qv/zel/osdep/InternalEventLog.h"
#include "support/EventLogFiles.h"
#include "support/ScratchFolder.h"

namespace {

namespace fs = std::filesystem;
using qv::test::eventlog::CountOf;
using qv::zel::DllWString;
using qv::zel::osdep::AbsTime;
using qv::zel::osdep::InternalEventLog;

std::string FindChromium() {
    const char* path = std::getenv("PATH");
    std::string folders = path != nullptr ? path : "/usr/bin:/bin";
    folders += ":/usr/lib/chromium";
    std::size_t start = 0;
    while (start <= folders.size()) {
        const std::size_t end = std::min(folders.find(':', start), folders.size());
        const std::string folder = folders.substr(start, end - start);
        for (const char* name : {"chromium", "chromium-browser"}) {
            const fs::path candidate = fs::path(folder.empty() ? "." : folder) / name;
            if (::access(candidate.c_str(), X_OK) == 0 && !fs::is_directory(candidate)) {
                return candidate.string();
            }
        }
        start = end + 1;
    }
    return {};
}

std::string Slurp(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The DOM that the browser builds from the file, as it serialises it.
std::string DumpDom(const std::string& chromium, const fs::path& page, const fs::path& work) {
    const fs::path profile = work / "profile";
    fs::create_directories(profile);
    std::string command = "timeout 120 '" + chromium + "'";
    // The sandbox needs an unprivileged user; root must go without it.
    if (::geteuid() == 0) {
        command += " --no-sandbox";
    }
    command +=
        " --headless --disable-gpu --disable-quic --no-first-run --disable-background-networking"
        " --disable-component-update --disable-sync --user-data-dir='" +
        profile.string() + "' --dump-dom 'file://" + page.string() + "' >'" +
        (work / "dom.html").string() + "' 2>'" + (work / "browser.log").string() + "'";
    const int status = std::system(command.c_str());
    EXPECT_EQ(status, 0) << command << "\n" << Slurp(work / "browser.log");
    return Slurp(work / "dom.html");
}

TEST(EventLogBrowserTest, TheTopLinkLeadsToTheNewestRowOfTheRing) {
    const std::string chromium = FindChromium();
    if (chromium.empty()) {
        GTEST_SKIP() << "no chromium on this machine";
    }
    const qv::test::ScratchFolder folder;
    const std::u16string logPath = folder / u"browser.html";
    constexpr std::uint32_t kRows = 5;
    {
        InternalEventLog log(DllWString(logPath.c_str()), kRows, 0);
        ASSERT_TRUE(log.IsOpen());
        // Eight events in five rows: the newest is in row 3.
        for (int i = 1; i <= 7; ++i) {
            const std::string text = "event " + std::to_string(i);
            ASSERT_TRUE(
                log.LogEvent(AbsTime::Now(), 1000, "qv/zel/osdep/Browser", i, text.c_str()));
        }
        ASSERT_TRUE(log.LogEvent(AbsTime::Now(), 1000, "qv/zel/osdep/Browser", 8,
                                 "<script>document.title='x'</script> & <b>not bold</b>"));
    }
    const fs::path page = fs::absolute(qv::test::HostPathOf(logPath));
    const std::string dom = DumpDom(chromium, page, qv::test::HostPathOf(folder.Path()));
    ASSERT_NE(dom.find("</table>"), std::string::npos) << dom;

    // The first link of the page, and what it names.
    std::smatch link;
    ASSERT_TRUE(std::regex_search(dom, link, std::regex("<a href=\"#([^\"]*)\"")));
    const std::string target = link[1];
    EXPECT_EQ(target, "X");
    EXPECT_EQ(CountOf(dom, "name=\"" + target + "\""), 1U);

    // The anchor's row is the newest event, highlighted.
    const std::regex tableRow("<tr[^>]*>[\\s\\S]*?</tr>");
    std::vector<std::string> tableRows;
    for (auto it = std::sregex_iterator(dom.begin(), dom.end(), tableRow);
         it != std::sregex_iterator(); ++it) {
        tableRows.push_back(it->str());
    }
    ASSERT_EQ(tableRows.size(), 1U + kRows);  // the heading and the ring
    int anchored = 0;
    for (std::size_t r = 1; r < tableRows.size(); ++r) {
        if (tableRows[r].find("name=\"" + target + "\"") != std::string::npos) {
            ++anchored;
            EXPECT_EQ(r, 3U) << "the eighth event is in row 3";
            EXPECT_NE(tableRows[r].find("bgcolor=\"#FFD700\""), std::string::npos);
            EXPECT_NE(tableRows[r].find("not bold"), std::string::npos);
        } else {
            EXPECT_NE(tableRows[r].find("bgcolor=\"#FFFFFF\""), std::string::npos);
        }
    }
    EXPECT_EQ(anchored, 1);
    // The message stayed text: no element came of it.
    EXPECT_EQ(dom.find("<script"), std::string::npos);
    EXPECT_EQ(dom.find("<b>not bold"), std::string::npos);
    EXPECT_NE(dom.find("&lt;b&gt;not bold&lt;/b&gt;"), std::string::npos);
}

}  // namespace
