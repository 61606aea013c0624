// qv-dialog-host: shows the Initial Value page in a variable-properties
// dialog, with an in-memory variable. Every store is printed on stdout.
#include <QApplication>
#include <QGuiApplication>
#include <QPixmap>
#include <QString>
#include <QtGlobal>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <limits>
#include <optional>
#include <string>

#include "dialog/plugins/initialvalue/Page.h"
#include "host/HostDialog.h"
#include "host/HostObjects.h"
#include "host/PageModule.h"

namespace {

constexpr int kUsageError = 2;
constexpr int kFailure = 1;
constexpr char kProgram[] = "qv-dialog-host";

const char kUsage[] =
    "Usage: qv-dialog-host [options]\n"
    "Shows the Initial Value page for an in-memory variable.\n"
    "\n"
    "  --module PATH      the page module (default: the one beside this program)\n"
    "  --type CODE        the variable's data-type code (default 1)\n"
    "  --value TEXT       the stored initial value; without it the variable has none\n"
    "  --retype CODE      after loading, change the data type and tell the page\n"
    "  --alt-help         the host asks for the alternative help file\n"
    "  --apply            store at once with the initial value enabled, then exit\n"
    "  --remove           store at once with the initial value removed, then exit\n"
    "  --screenshot FILE  write the dialog as a PNG image, then exit\n"
    "  --help             show this text\n"
    "\n"
    "Every store prints one line: 'Initial Value:Value=TEXT' or 'Initial Value: removed'.\n"
    "Exit status 2: a wrong command line or a module that cannot be used.\n";

struct Options {
    std::optional<std::string> module;
    std::int32_t type = 1;
    std::optional<std::string> value;
    std::optional<std::int32_t> retype;
    bool alternativeHelp = false;
    bool apply = false;
    bool remove = false;
    std::optional<std::string> screenshot;
    bool help = false;
};

struct UsageError {
    std::string message;
};

std::int32_t ParseCode(const std::string& option, const std::string& text) {
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    if (text.empty() || end != text.c_str() + text.size() || errno == ERANGE ||
        value < std::numeric_limits<std::int32_t>::min() ||
        value > std::numeric_limits<std::int32_t>::max()) {
        throw UsageError{option + " needs a 32-bit integer, not '" + text + "'"};
    }
    return static_cast<std::int32_t>(value);
}

Options Parse(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        const auto argument = [&]() -> std::string {
            if (i + 1 >= argc) {
                throw UsageError{option + " needs a value"};
            }
            return argv[++i];
        };
        if (option == "--module") {
            options.module = argument();
        } else if (option == "--type") {
            options.type = ParseCode(option, argument());
        } else if (option == "--value") {
            options.value = argument();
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
            throw UsageError{"unknown option '" + option + "'"};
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

// Notices of the offscreen platform that say nothing about the dialog; they
// would bury the one line an error prints.
QtMessageHandler g_defaultMessageHandler = nullptr;

void OffscreenMessageHandler(QtMsgType type, const QMessageLogContext& context,
                             const QString& message) {
    if (message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set")) ||
        message.startsWith(QLatin1String("This plugin does not support"))) {
        return;
    }
    g_defaultMessageHandler(type, context, message);
}

void PrintLine(const std::string& line) {
    std::cout << line << '\n' << std::flush;
}

int Run(const Options& options) {
    using namespace qv::host;

    const QString modulePath = options.module
                                   ? QString::fromLocal8Bit(options.module->c_str())
                                   : QCoreApplication::applicationDirPath() + QStringLiteral("/") +
                                         QStringLiteral(QV_PAGE_MODULE_FILE_NAME);
    PageModule module(modulePath);

    HostDialogContext context;
    context.services.alternativeHelp = options.alternativeHelp;
    context.onHelp = [](const HelpRequest& request) {
        PrintLine("Help: " + request.topicFile + " in " + request.helpFile);
    };
    HostVariable variable(options.type);
    if (options.value) {
        variable.AddGroup("Initial Value");
        variable.SetText("Initial Value:Value", *options.value);
    }
    variable.onSetProperty = [](const std::string& key, const std::string& text) {
        PrintLine(key + "=" + text);
    };
    variable.onRemoveGroup = [](const std::string& group) { PrintLine(group + ": removed"); };

    PageReference page(module.GetInterface(qv::variable::dialog::PageInterfaceId));
    if (!page) {
        throw ModuleError("the module " + modulePath.toStdString() +
                          " does not serve the page interface");
    }

    int status = 0;
    {
        HostDialog dialog(*page, variable, context);
        if (options.retype) {
            dialog.ChangeDataType(*options.retype);
        }
        const bool interactive = !options.screenshot && !options.apply && !options.remove;
        if (options.screenshot) {
            dialog.show();
            QCoreApplication::processEvents();
            if (!dialog.grab().save(QString::fromLocal8Bit(options.screenshot->c_str()), "PNG")) {
                std::cerr << kProgram << ": cannot write the screenshot " << *options.screenshot
                          << '\n';
                status = kFailure;
            }
        }
        if (options.apply || options.remove) {
            dialog.Store(options.apply);
        }
        if (interactive) {
            if (QGuiApplication::platformName() == QLatin1String("offscreen")) {
                std::cerr << kProgram
                          << ": no display to show the dialog on; use --screenshot FILE, "
                             "--apply or --remove\n";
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
    Options options;
    try {
        options = Parse(argc, argv);
    } catch (const UsageError& error) {
        std::cerr << kProgram << ": " << error.message << " (see --help)\n";
        return kUsageError;
    }
    if (options.help) {
        std::cout << kUsage;
        return 0;
    }
    if (!HasDisplay() && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        g_defaultMessageHandler = qInstallMessageHandler(OffscreenMessageHandler);
    }
    QApplication application(argc, argv);
    try {
        return Run(options);
    } catch (const qv::host::ModuleError& error) {
        std::cerr << kProgram << ": " << error.what() << '\n';
        return kUsageError;
    } catch (const std::exception& error) {
        std::cerr << kProgram << ": " << error.what() << '\n';
        return kFailure;
    }
}
