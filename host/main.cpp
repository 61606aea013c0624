// qv-dialog-host: shows the Initial Value page in a variable-properties
// dialog, with an in-memory variable. Every store is printed on stdout.
#include <QApplication>
#include <QByteArray>
#include <QGuiApplication>
#include <QLocale>
#include <QLoggingCategory>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QtGlobal>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <limits>
#include <optional>
#include <string>

#include "dialog/plugins/initialvalue/Page.h"
#include "host/ConsoleOutput.h"
#include "host/HostDialog.h"
#include "host/HostObjects.h"
#include "host/HostTranslations.h"
#include "host/PageModule.h"
#include "platform/Library.h"
#include "qv/zel/DllString.h"
#include "qv/zel/NumericCast.h"

namespace {

constexpr int kUsageError = 2;
constexpr int kFailure = 1;
constexpr char kProgram[] = "qv-dialog-host";

const char kUsage[] =
    "Usage: qv-dialog-host [options]\n"
    "Shows the Initial Value page for an in-memory variable in a variable-properties dialog.\n"
    "\n"
    "  --module PATH      the page module (default: the one beside this program)\n"
    "  --type CODE        the variable's data-type code (default 1)\n"
    "  --value TEXT       the stored initial value, in the terminal's encoding; without it\n"
    "                     the variable has none\n"
    "  --retype CODE      after loading, change the data type and tell the page\n"
    "  --alt-help         the host asks for the alternative help file\n"
    "  --apply            store at once with the initial value enabled, then exit\n"
    "  --remove           store at once with the initial value removed, then exit\n"
    "  --screenshot FILE  write the dialog as a PNG image, then exit\n"
    "  --help             show this text\n"
    "\n"
    "Data-type codes:\n"
    "  0 to 9   numbers: 0 and 1 floating point of 32 and 64 bits; 2 and 3 signed and\n"
    "           unsigned integers of 8 bits, 4 and 5 of 16 bits, 6 to 9 of 32 bits\n"
    "  10       Boolean\n"
    "  11       string\n"
    "  13       bit array of 32 bits\n"
    "  others   no editor: the page keeps the stored text and reports the type\n"
    "\n"
    "Every store prints the initial value afterwards: 'Initial Value:Value=TEXT' or\n"
    "'Initial Value: removed'. --apply, --remove and --screenshot need no display; without\n"
    "one, or when it cannot be opened, the dialog is not shown.\n"
    "\n"
    "Environment (Linux, where the Windows services are emulated):\n"
    "  QV_PLATFORM_ROOT      the folder that is drive C:\n"
    "                        (default: qv-platform/C in $XDG_DATA_HOME or ~/.local/share)\n"
    "  QV_PLATFORM_REGISTRY  a .reg file that seeds the registry, such as the\n"
    "                        ShowReleaseAsserts setting\n"
    "\n"
    "Exit status:\n"
    "  0  done\n"
    "  1  no display to show the dialog on, or another failure\n"
    "  2  a wrong command line, a value the ANSI code page cannot hold, a screenshot\n"
    "     file that cannot be written, or a module that cannot be loaded or has no\n"
    "     GetInterface\n";

struct Options {
    std::optional<std::string> module;
    std::int32_t type = qv::variable::dialog::kTypeFloat64;
    std::optional<std::string> value;
    // Where the value is among the arguments, and how many there are.
    int valueIndex = 0;
    int argumentCount = 0;
    std::optional<std::int32_t> retype;
    bool alternativeHelp = false;
    bool apply = false;
    bool remove = false;
    std::optional<std::string> screenshot;
    bool help = false;
};

// Messages are UTF-8.
struct UsageError {
    std::string message;
};

// An argument as a message quotes it: the program's arguments and the
// environment are in the local 8-bit encoding (the ANSI code page on Windows).
std::string Utf8(const std::string& local) {
    return QString::fromLocal8Bit(local.c_str()).toStdString();
}

std::int32_t ParseCode(const std::string& option, const std::string& text) {
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    if (text.empty() || end != text.c_str() + text.size() || errno == ERANGE ||
        value < std::numeric_limits<std::int32_t>::min() ||
        value > std::numeric_limits<std::int32_t>::max()) {
        throw UsageError{Utf8(option) + " needs a 32-bit integer, not '" + Utf8(text) + "'"};
    }
    return static_cast<std::int32_t>(value);
}

Options Parse(int argc, char** argv) {
    Options options;
    options.argumentCount = argc;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        const auto argument = [&]() -> std::string {
            if (i + 1 >= argc) {
                throw UsageError{Utf8(option) + " needs a value"};
            }
            return argv[++i];
        };
        if (option == "--module") {
            options.module = argument();
        } else if (option == "--type") {
            options.type = ParseCode(option, argument());
        } else if (option == "--value") {
            options.value = argument();
            options.valueIndex = i;
        } else if (option == "--retype") {
            options.retype = ParseCode(option, argument());
        } else if (option == "--alt-help") {
            options.alternativeHelp = true;
        } else if (option == "--apply") {
            options.apply = true;
        } else if (option == "--remove") {
            options.remove = true;
        } else if (option == "--screenshot") {
            options.screenshot = argument();
        } else if (option == "--help") {
            options.help = true;
        } else {
            throw UsageError{"unknown option '" + Utf8(option) + "'"};
        }
    }
    if (options.apply && options.remove) {
        throw UsageError{"--apply and --remove exclude each other"};
    }
    return options;
}

bool HasDisplay() {
    return !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

// Where X11 or Wayland serve the desktop, a display can be missing or refuse
// the connection; elsewhere the system's own platform is always there.
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
constexpr bool kDisplayMayFail = true;
#else
constexpr bool kDisplayMayFail = false;
#endif

// Set while the application connects to a display that may refuse, with the
// offscreen platform to fall back to.
bool g_tryingDisplay = false;

// Qt's notices that say nothing about the dialog; they would bury the one line
// an error prints. While a display is tried, its failure is ours to report.
QtMessageHandler g_defaultMessageHandler = nullptr;

void QuietMessageHandler(QtMsgType type, const QMessageLogContext& context,
                         const QString& message) {
    if (message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set")) ||
        message.startsWith(QLatin1String("This plugin does not support"))) {
        return;
    }
    if (g_tryingDisplay && context.category != nullptr &&
        QByteArray(context.category).startsWith("qt.qpa.")) {
        return;
    }
    g_defaultMessageHandler(type, context, message);
}

void PrintLine(const QString& line) {
    qv::host::WriteLine(qv::host::Stream::Output, line);
}

void PrintError(const std::string& message) {
    qv::host::WriteLine(qv::host::Stream::Error, std::string(kProgram) + ": " + message);
}

// The variable's narrow text is in the ANSI code page; the OS layer converts.
QString FromAnsi(const std::string& text) {
    const qv::zel::DllWString wide(text.c_str());
    return QString::fromUtf16(wide.Text(),
                              qv::zel::NumericCast<std::int32_t>(std::int64_t{wide.Size()}));
}

// Empty when a character of the text has no place in the code page.
std::optional<std::string> ToAnsi(const QString& text) {
    const QStringView view(text);
    const qv::zel::DllWString wide(
        view.utf16(), qv::zel::NumericCast<std::uint32_t>(static_cast<std::uint64_t>(view.size())));
    const qv::zel::DllString ansi(wide);
    std::string result(ansi.Text(), ansi.Size());
    if (FromAnsi(result) != text) {
        return std::nullopt;
    }
    return result;
}

// The state a store left: the stored text, or that there is no initial value.
void PrintInitialValue(const qv::host::HostVariable& variable) {
    if (!variable.HasGroup("Initial Value")) {
        PrintLine(QStringLiteral("Initial Value: removed"));
        return;
    }
    PrintLine(QStringLiteral("Initial Value:Value=") +
              FromAnsi(variable.Text("Initial Value:Value").value_or(std::string())));
}

std::string DisplayName() {
    const QByteArray display = qgetenv("DISPLAY");
    return (display.isEmpty() ? qgetenv("WAYLAND_DISPLAY") : display).toStdString();
}

// The value as it was typed. Windows hands a program its arguments in the
// ANSI code page with best-fit replacements ('Ω' becomes 'O'), which would
// store a character that was not typed; the toolkit reads them from the wide
// command line there, unless it has taken arguments of its own out of argv.
QString TypedValue(const Options& options) {
#ifdef Q_OS_WIN
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() == options.argumentCount) {
        return arguments.at(options.valueIndex);
    }
#endif
    return QString::fromLocal8Bit(options.value->c_str());
}

int Run(const Options& options, bool triedDisplay) {
    using namespace qv::host;

    // The terminal's text, held by the variable in the ANSI code page.
    std::optional<std::string> value;
    if (options.value) {
        const QString typed = TypedValue(options);
        value = ToAnsi(typed);
        if (!value) {
            // As typed: on Windows the ANSI code page lacks the very
            // character the error is about.
            throw UsageError{"--value '" + typed.toStdString() +
                             "' has a character that the ANSI code page cannot hold"};
        }
    }

    const QString modulePath = options.module
                                   ? QString::fromLocal8Bit(options.module->c_str())
                                   : QCoreApplication::applicationDirPath() + QStringLiteral("/") +
                                         QStringLiteral(QV_PAGE_MODULE_FILE_NAME);
    PageModule module(modulePath);

    HostDialogContext context;
    context.services.alternativeHelp = options.alternativeHelp;
    context.onHelp = [](const HelpRequest& request) {
        PrintLine(QStringLiteral("Help: ") + QString::fromLatin1(request.topicFile.c_str()) +
                  QStringLiteral(" in ") + QString::fromLatin1(request.helpFile.c_str()));
    };
    HostVariable variable(options.type);
    if (value) {
        variable.AddGroup("Initial Value");
        variable.SetText("Initial Value:Value", *value);
    }

    PageReference page(module.GetInterface(qv::variable::dialog::PageInterfaceId));
    if (!page) {
        throw ModuleError("the module " + modulePath.toStdString() +
                          " does not serve the page interface");
    }

    int status = 0;
    {
        HostDialog dialog(*page, variable, context);
        QObject::connect(&dialog, &HostDialog::Stored,
                         [&variable] { PrintInitialValue(variable); });
        if (options.retype) {
            dialog.ChangeDataType(*options.retype);
        }
        const bool interactive = !options.screenshot && !options.apply && !options.remove;
        if (options.screenshot) {
            dialog.show();
            QCoreApplication::processEvents();
            if (!dialog.grab().save(QString::fromLocal8Bit(options.screenshot->c_str()), "PNG")) {
                // Like a wrong command line: the file named cannot be had.
                PrintError("cannot write the screenshot " + Utf8(*options.screenshot));
                status = kUsageError;
            }
        }
        if (options.apply || options.remove) {
            dialog.Store(options.apply);
        }
        if (interactive) {
            if (QGuiApplication::platformName() == QLatin1String("offscreen")) {
                const std::string reason = triedDisplay
                                               ? "cannot open the display " + Utf8(DisplayName())
                                               : std::string("no display to show the dialog on");
                PrintError(reason + "; use --screenshot FILE, --apply or --remove");
                status = kFailure;
            } else {
                dialog.exec();
            }
        }
        // The page gets no events once the dialog is gone.
        context.events.StopDelivering();
    }
    page.Reset();
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    // Libraries loaded by bare name come from the program's folder and the
    // system folder, never from the current folder or the path. Process-wide,
    // so the program sets it, first, and the module never does.
    qv::platform::SetDefaultDllDirectories(qv::platform::LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
    Options options;
    try {
        options = Parse(argc, argv);
    } catch (const UsageError& error) {
        PrintError(error.message + " (see --help)");
        return kUsageError;
    }
    if (options.help) {
        qv::host::WriteText(qv::host::Stream::Output, QString::fromLatin1(kUsage));
        return 0;
    }
    // A platform the user names is used as it is.
    bool tryDisplay = false;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        const bool needsDisplay = !options.screenshot && !options.apply && !options.remove;
        if (!needsDisplay || (kDisplayMayFail && !HasDisplay())) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        } else if (kDisplayMayFail) {
            tryDisplay = true;
            qputenv("QT_QPA_PLATFORM",
                    qEnvironmentVariableIsEmpty("DISPLAY") ? "wayland;offscreen" : "xcb;offscreen");
        }
    }
    g_defaultMessageHandler = qInstallMessageHandler(QuietMessageHandler);
    g_tryingDisplay = tryDisplay;
    QApplication application(argc, argv);
    g_tryingDisplay = false;
    // The user's UI language, as a Qt application follows it; what is printed
    // stays the same in every language.
    const qv::host::HostTranslations translations(QLocale::system(),
                                                  qv::host::TranslationsFolder());
    // Numbers as the words: the page's fields read and write them so.
    QLocale::setDefault(
        qv::host::UiLocale(QLocale::system(), QLocale::system().uiLanguages().value(0)));
    try {
        return Run(options, tryDisplay);
    } catch (const UsageError& error) {
        PrintError(error.message);
        return kUsageError;
    } catch (const qv::host::ModuleError& error) {
        PrintError(error.what());
        return kUsageError;
    } catch (const std::exception& error) {
        PrintError(error.what());
        return kFailure;
    }
}
