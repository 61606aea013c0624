// The page through the built module, as the host drives it: building its
// widgets, one load and store of the initial value per pane, and edits of a
// long text. Each beside its plain-Qt reference: the same widgets, set up
// once, with Qt's own conversions. Counters give the task-allocator requests
// per iteration. The host objects keep no log, as a real host keeps none.
#include <benchmark/benchmark.h>

#include <QAbstractSpinBox>
#include <QApplication>
#include <QByteArray>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QRadioButton>
#include <QStackedWidget>
#include <QString>
#include <QVBoxLayout>
#include <QtGlobal>

#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "dialog/plugins/initialvalue/HexSpinBox.h"
#include "dialog/plugins/initialvalue/Page.h"
#include "host/HostObjects.h"
#include "host/HostPageContainer.h"
#include "host/PageModule.h"
#include "platform/Error.h"
#include "platform/Registry.h"
#include "platform/emulated/Hooks.h"
#include "qv/zel/DllString.h"

namespace {

namespace dialog = qv::variable::dialog;
using qv::host::HostDialogContext;
using qv::host::HostPageContainer;
using qv::host::HostVariable;
using qv::host::PageReference;
using qv::variable::dialog::plugins::HexSpinBox;

// One application and one loaded module for the whole program; both stay
// until the process ends, so the module is never unloaded under live widgets.
qv::host::PageModule& Module() {
    static int argc = 1;
    static char name[] = "qv_page_bench";
    static char* argv[] = {name, nullptr};
    static QApplication* application = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    static auto* module = new qv::host::PageModule(QStringLiteral(QV_PAGE_MODULE_PATH));
    (void)application;
    return *module;
}

PageReference NewPage() {
    return PageReference(Module().GetInterface(dialog::PageInterfaceId));
}

void CountRequests(benchmark::State& state, std::uint64_t requestsBefore) {
    const auto requests = qv::platform::emulated::AllocationRequests() - requestsBefore;
    state.counters["task_allocs"] =
        benchmark::Counter(static_cast<double>(requests), benchmark::Counter::kAvgIterations);
}

// The stored text each type's benchmark loads.
std::string TextFor(std::int32_t type) {
    switch (type) {
        case dialog::kTypeBitArray:
            return "3735928559";
        case dialog::kTypeBoolean:
            return "true";
        case dialog::kTypeString:
            return "a value";
        default:
            return "-2.5";
    }
}

// A set-up page in its container with a variable of the type code given and
// the stored text, the host keeping no log.
struct PageOnHost {
    PageOnHost(std::int32_t type, const std::string& text) : variable(type) {
        Module();
        context.StopRecording();
        variable.log.StopRecording();
        variable.AddGroup("Initial Value");
        variable.SetText("Initial Value:Value", text);
        page->SetupWidget(container);
    }
    ~PageOnHost() { context.events.StopDelivering(); }
    PageOnHost(const PageOnHost&) = delete;
    PageOnHost& operator=(const PageOnHost&) = delete;

    // The string pane's edit: the one line edit that is no spin box's.
    QLineEdit* StringEdit() {
        for (QLineEdit* edit : container.findChildren<QLineEdit*>()) {
            if (qobject_cast<QAbstractSpinBox*>(edit->parentWidget()) == nullptr) {
                return edit;
            }
        }
        return nullptr;
    }

    HostDialogContext context;
    HostVariable variable;
    PageReference page = NewPage();
    HostPageContainer container{context};
};

// A new page in a new container: GetInterface, SetupWidget (its stack, with
// a stand-in for each pane, which is built when its type is first shown), and
// the container's destruction.
void BM_SetupWidget(benchmark::State& state) {
    Module();
    HostDialogContext context;
    context.StopRecording();
    const auto before = qv::platform::emulated::AllocationRequests();
    for (auto _ : state) {
        PageReference page = NewPage();
        auto container = std::make_unique<HostPageContainer>(context);
        page->SetupWidget(*container);
        container.reset();
        context.events.StopDelivering();
    }
    CountRequests(state, before);
}
BENCHMARK(BM_SetupWidget)->Unit(benchmark::kMicrosecond);

// A caption over its editor, held at the top, as the page's panes are laid out.
QWidget* CaptionedEditor(QWidget* editor) {
    auto* pane = new QWidget;
    auto* outer = new QVBoxLayout;
    outer->setContentsMargins(0, 0, 0, 0);
    auto* column = new QVBoxLayout;
    column->setSpacing(0);
    auto* label = new QLabel(QStringLiteral("Initial Value"));
    label->setBuddy(editor);
    column->addWidget(label);
    column->addWidget(editor);
    outer->addLayout(column);
    outer->addStretch(0);
    pane->setLayout(outer);
    return pane;
}

QGroupBox* TwoButtons(QRadioButton*& trueButton, QRadioButton*& falseButton) {
    auto* group = new QGroupBox(QStringLiteral("Initial Value"));
    trueButton = new QRadioButton(QStringLiteral("True"));
    falseButton = new QRadioButton(QStringLiteral("False"));
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(trueButton);
    buttons->addWidget(falseButton);
    group->setLayout(buttons);
    return group;
}

// The four panes built at once in plain Qt, in a plain container, and its
// destruction: what a set-up that built every pane would cost at the least.
void BM_SetupWidgetPlainQt(benchmark::State& state) {
    Module();
    for (auto _ : state) {
        auto container = std::make_unique<QWidget>();
        auto* stack = new QStackedWidget;
        stack->addWidget(CaptionedEditor(new QDoubleSpinBox));
        stack->addWidget(CaptionedEditor(new HexSpinBox));
        QRadioButton* trueButton = nullptr;
        QRadioButton* falseButton = nullptr;
        auto* booleanPane = new QWidget;
        auto* booleanLayout = new QVBoxLayout;
        booleanLayout->setContentsMargins(0, 0, 0, 0);
        booleanLayout->addWidget(TwoButtons(trueButton, falseButton), 0, Qt::AlignTop);
        booleanPane->setLayout(booleanLayout);
        stack->addWidget(booleanPane);
        stack->addWidget(CaptionedEditor(new QLineEdit));
        auto* layout = new QHBoxLayout;
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(stack, 0, Qt::AlignTop);
        layout->addStretch(1);
        container->setLayout(layout);
        container.reset();
    }
}
BENCHMARK(BM_SetupWidgetPlainQt)->Unit(benchmark::kMicrosecond);

// A warm page open, as the host's dialog opens the page: GetInterface,
// SetupWidget, LoadVariable of a variable of the type code given, the
// container's first show, and its destruction.
void BM_PageOpen(benchmark::State& state) {
    Module();
    const auto type = static_cast<std::int32_t>(state.range(0));
    HostDialogContext context;
    context.StopRecording();
    HostVariable variable(type);
    variable.log.StopRecording();
    variable.AddGroup("Initial Value");
    variable.SetText("Initial Value:Value", TextFor(type));
    for (auto _ : state) {
        PageReference page = NewPage();
        auto container = std::make_unique<HostPageContainer>(context);
        page->SetupWidget(*container);
        page->LoadVariable(variable);
        container->show();
        container.reset();
        context.events.StopDelivering();
    }
}

// One bare editor of the type in plain Qt, set up for the type with the
// value, in a plain container, shown and destroyed.
void BM_PageOpenPlainQt(benchmark::State& state) {
    Module();
    const auto type = static_cast<std::int32_t>(state.range(0));
    const dialog::DataType* setUp = dialog::FindDataType(type);
    for (auto _ : state) {
        auto container = std::make_unique<QWidget>();
        auto* layout = new QHBoxLayout;
        switch (setUp->pane) {
            case dialog::kAnalogPane: {
                auto* box = new QDoubleSpinBox;
                box->setDecimals(setUp->decimals);
                box->setSingleStep(setUp->step);
                box->setRange(setUp->minimum, setUp->maximum);
                box->setValue(-2.5);
                layout->addWidget(box);
                break;
            }
            case dialog::kBitArrayPane: {
                auto* box = new HexSpinBox;
                box->setValue(3735928559U);
                layout->addWidget(box);
                break;
            }
            case dialog::kBooleanPane: {
                QRadioButton* trueButton = nullptr;
                QRadioButton* falseButton = nullptr;
                layout->addWidget(TwoButtons(trueButton, falseButton));
                trueButton->setChecked(true);
                break;
            }
            default:
                layout->addWidget(new QLineEdit(QStringLiteral("a value")));
                break;
        }
        container->setLayout(layout);
        container->show();
        container.reset();
    }
}

void PageOpenTypes(benchmark::internal::Benchmark* b) {
    b->Arg(dialog::kTypeFloat64)
        ->Arg(dialog::kTypeInt8)
        ->Arg(dialog::kTypeBitArray)
        ->Arg(dialog::kTypeBoolean)
        ->Arg(dialog::kTypeString)
        ->Unit(benchmark::kMicrosecond);
}
BENCHMARK(BM_PageOpen)->Apply(PageOpenTypes);
BENCHMARK(BM_PageOpenPlainQt)->Apply(PageOpenTypes);

// One page per text for the whole program, its text shown once before it is
// measured: the benchmark library calls a benchmark once per repetition, and
// the first show of a long text (its layout) is a figure of its own,
// BM_FirstShowLongString. Kept until the process ends, as the module is.
PageOnHost& WarmPage(std::int32_t type, const std::string& text) {
    static auto* pages = new std::map<std::pair<std::int32_t, std::string>, PageOnHost*>;
    PageOnHost*& page = (*pages)[{type, text}];
    if (page == nullptr) {
        page = new PageOnHost(type, text);
        page->page->LoadVariable(page->variable);
    }
    return *page;
}

// The same for a plain line edit holding the text.
QLineEdit& WarmEdit(const std::string& text) {
    static auto* edits = new std::map<std::string, QLineEdit*>;
    QLineEdit*& edit = (*edits)[text];
    if (edit == nullptr) {
        edit = new QLineEdit;
        edit->setMaxLength(std::numeric_limits<int>::max());
        edit->setText(QString::fromLatin1(text.data(), static_cast<int>(text.size())));
    }
    return *edit;
}

// LoadVariable then StoreVariable on a set-up page, for a variable of the
// type code given.
void BM_LoadStore(benchmark::State& state) {
    const auto type = static_cast<std::int32_t>(state.range(0));
    PageOnHost& host = WarmPage(type, TextFor(type));
    const auto before = qv::platform::emulated::AllocationRequests();
    for (auto _ : state) {
        host.page->LoadVariable(host.variable);
        host.page->StoreVariable(host.variable, true);
    }
    CountRequests(state, before);
    state.SetLabel(host.variable.Text("Initial Value:Value").value_or(""));
}

// The same with the pane's widget set up once for the type and Qt's own
// conversions from the stored text and back.
void BM_LoadStorePlainQt(benchmark::State& state) {
    Module();
    const auto type = static_cast<std::int32_t>(state.range(0));
    const std::string text = TextFor(type);
    const QByteArray bytes = QByteArray::fromRawData(text.data(), static_cast<int>(text.size()));
    std::string stored;
    const auto store = [&](const QByteArray& result) {
        stored.assign(result.constData(), static_cast<std::size_t>(result.size()));
    };
    switch (dialog::PaneForTypeCode(type)) {
        case dialog::kAnalogPane: {
            QDoubleSpinBox box;
            const dialog::DataType* setUp = dialog::FindDataType(type);
            box.setDecimals(setUp->decimals);
            box.setSingleStep(setUp->step);
            box.setRange(setUp->minimum, setUp->maximum);
            for (auto _ : state) {
                bool ok = false;
                const double value = bytes.toDouble(&ok);
                box.setValue(ok ? value : 0.0);
                store(QByteArray::number(box.value(), 'f', 6));
            }
            break;
        }
        case dialog::kBitArrayPane: {
            HexSpinBox box;
            for (auto _ : state) {
                bool ok = false;
                const uint value = bytes.toUInt(&ok);
                box.setValue(ok ? value : 0U);
                store(QByteArray::number(box.value()));
            }
            break;
        }
        case dialog::kBooleanPane: {
            QRadioButton* trueButton = nullptr;
            QRadioButton* falseButton = nullptr;
            std::unique_ptr<QGroupBox> group(TwoButtons(trueButton, falseButton));
            // The two buttons convert next to nothing, so the reference also
            // makes the host conversions that the page makes: the stored text
            // read from the host's variable into a module string and the
            // answer written back from one, each under its key.
            HostVariable variable(type);
            variable.log.StopRecording();
            variable.AddGroup("Initial Value");
            variable.SetText("Initial Value:Value", text);
            for (auto _ : state) {
                qv::zel::DllString read;
                variable.GetProperty(qv::zel::DllString("Initial Value:Value"), read);
                const bool value =
                    QByteArray::fromRawData(read.Text(), static_cast<int>(read.Size()))
                        .compare("true", Qt::CaseInsensitive) == 0;
                (value ? trueButton : falseButton)->setChecked(true);
                variable.SetProperty(
                    qv::zel::DllString("Initial Value:Value"),
                    qv::zel::DllString(trueButton->isChecked() ? "True" : "False"));
            }
            stored = variable.Text("Initial Value:Value").value_or("");
            break;
        }
        default: {
            QLineEdit edit;
            edit.setMaxLength(std::numeric_limits<int>::max());
            for (auto _ : state) {
                edit.setText(QString::fromLatin1(bytes));
                store(edit.text().toLatin1());
            }
            break;
        }
    }
    state.SetLabel(stored);
}

void LoadStoreTypes(benchmark::internal::Benchmark* b) {
    b->Arg(dialog::kTypeFloat64)
        ->Arg(dialog::kTypeFloat32)
        ->Arg(dialog::kTypeInt8)
        ->Arg(dialog::kTypeBitArray)
        ->Arg(dialog::kTypeBoolean)
        ->Arg(dialog::kTypeString)
        ->Unit(benchmark::kMicrosecond);
}
BENCHMARK(BM_LoadStore)->Apply(LoadStoreTypes);
BENCHMARK(BM_LoadStorePlainQt)->Apply(LoadStoreTypes);
// A type without an editor (12): the load reports it by a release assertion,
// which reads its setting from the registry every time; the store writes
// nothing.
BENCHMARK(BM_LoadStore)->Arg(12)->Unit(benchmark::kMicrosecond);

// The registry calls that one release assertion makes to read its setting:
// the key opened read-only (it is missing here, as on a machine where no one
// asked for reports), its value's size and data read and the key closed when
// it is there.
void BM_AssertSettingCalls(benchmark::State& state) {
    namespace platform = qv::platform;
    for (auto _ : state) {
        platform::HKEY key = nullptr;
        if (platform::RegOpenKeyExW(platform::HKEY_LOCAL_MACHINE,
                                    u"Software\\Quorvane\\Common\\ZEL Shared", 0, 0x20009,
                                    &key) == platform::ERROR_SUCCESS) {
            platform::DWORD size = 0;
            platform::RegQueryValueExW(key, u"ShowReleaseAsserts", nullptr, nullptr, nullptr,
                                       &size);
            platform::DWORD type = 0;
            platform::DWORD value = 0;
            size = sizeof value;
            platform::RegQueryValueExW(key, u"ShowReleaseAsserts", nullptr, &type,
                                       reinterpret_cast<platform::BYTE*>(&value), &size);
            platform::RegCloseKey(key);
        }
        benchmark::DoNotOptimize(key);
    }
}
BENCHMARK(BM_AssertSettingCalls)->Unit(benchmark::kMicrosecond);

// A long text of one character repeated: the second argument chooses it, 0
// an ASCII letter, 1 e with acute (0xE9 in the ANSI code page, as in Latin-1).
std::string LongText(benchmark::State& state) {
    return std::string(static_cast<std::size_t>(state.range(0)),
                       state.range(1) == 0 ? 'x' : '\xE9');
}

// The string pane with a long text, 64 KiB and 1 MiB, shown before: the load
// replaces it with the same text.
void BM_LoadStoreLongString(benchmark::State& state) {
    const std::string text = LongText(state);
    PageOnHost& host = WarmPage(dialog::kTypeString, text);
    for (auto _ : state) {
        host.page->LoadVariable(host.variable);
        host.page->StoreVariable(host.variable, true);
    }
    if (host.variable.Text("Initial Value:Value") != text) {
        state.SkipWithError("the stored text changed");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

// Qt's fromLatin1, setText, text and toLatin1 on one editor that showed the
// text before.
void BM_LoadStoreLongStringPlainQt(benchmark::State& state) {
    Module();
    const std::string text = LongText(state);
    std::string stored;
    QLineEdit& edit = WarmEdit(text);
    for (auto _ : state) {
        edit.setText(QString::fromLatin1(text.data(), static_cast<int>(text.size())));
        const QByteArray result = edit.text().toLatin1();
        stored.assign(result.constData(), static_cast<std::size_t>(result.size()));
    }
    if (stored != text) {
        state.SkipWithError("the stored text changed");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

void LongStrings(benchmark::internal::Benchmark* b) {
    b->Args({64 << 10, 0})->Args({1 << 20, 0})->Args({1 << 20, 1})->Unit(benchmark::kMicrosecond);
}
BENCHMARK(BM_LoadStoreLongString)->Apply(LongStrings);
BENCHMARK(BM_LoadStoreLongStringPlainQt)->Apply(LongStrings);

// The first load of a 1 MiB text on a new page: the page and its container
// are made and destroyed outside the timing.
void BM_FirstShowLongString(benchmark::State& state) {
    const std::string text = LongText(state);
    for (auto _ : state) {
        state.PauseTiming();
        auto host = std::make_unique<PageOnHost>(dialog::kTypeString, text);
        state.ResumeTiming();
        host->page->LoadVariable(host->variable);
        state.PauseTiming();
        host.reset();
        state.ResumeTiming();
    }
}

// The first setText of the same text on a new line edit in a pane, as the
// page's; made and destroyed outside the timing.
void BM_FirstShowLongStringPlainQt(benchmark::State& state) {
    Module();
    const std::string text = LongText(state);
    for (auto _ : state) {
        state.PauseTiming();
        auto container = std::make_unique<QWidget>();
        auto* edit = new QLineEdit;
        edit->setMaxLength(std::numeric_limits<int>::max());
        auto* stack = new QStackedWidget;
        stack->addWidget(CaptionedEditor(edit));
        auto* layout = new QHBoxLayout;
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(stack, 0, Qt::AlignTop);
        container->setLayout(layout);
        state.ResumeTiming();
        edit->setText(QString::fromLatin1(text.data(), static_cast<int>(text.size())));
        state.PauseTiming();
        container.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstShowLongString)
    ->Args({1 << 20, 0})
    ->Args({1 << 20, 1})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstShowLongStringPlainQt)
    ->Args({1 << 20, 0})
    ->Args({1 << 20, 1})
    ->Unit(benchmark::kMillisecond);

// One character typed in the middle of a long text and taken out again with
// Backspace; the second argument chooses it: 0 an ASCII letter, 1 e with
// acute, which the code page holds but the edit's check must convert.
void TypeAndTakeBack(QLineEdit& edit, int middle, const QString& typed) {
    edit.setCursorPosition(middle);
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, typed);
    QCoreApplication::sendEvent(&edit, &press);
    QKeyEvent backspace(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
    QCoreApplication::sendEvent(&edit, &backspace);
}

QString TypedFor(benchmark::State& state) {
    return state.range(1) == 0 ? QStringLiteral("y") : QString(QChar(0x00E9));
}

std::string AsciiText(benchmark::State& state) {
    return std::string(static_cast<std::size_t>(state.range(0)), 'x');
}

void BM_EditLongString(benchmark::State& state) {
    const std::string text = AsciiText(state);
    PageOnHost host(dialog::kTypeString, text);
    host.page->LoadVariable(host.variable);
    QLineEdit* edit = host.StringEdit();
    const QString typed = TypedFor(state);
    const int middle = edit->text().size() / 2;
    for (auto _ : state) {
        TypeAndTakeBack(*edit, middle, typed);
    }
    if (edit->text().size() != static_cast<int>(text.size())) {
        state.SkipWithError("the edit was not taken back");
    }
}

// The same edits in a plain line edit, which checks nothing.
void BM_EditLongStringPlainQt(benchmark::State& state) {
    Module();
    const std::string text = AsciiText(state);
    QLineEdit edit;
    edit.setMaxLength(std::numeric_limits<int>::max());
    edit.setText(QString::fromLatin1(text.data(), static_cast<int>(text.size())));
    const QString typed = TypedFor(state);
    const int middle = edit.text().size() / 2;
    for (auto _ : state) {
        TypeAndTakeBack(edit, middle, typed);
    }
    if (edit.text().size() != static_cast<int>(text.size())) {
        state.SkipWithError("the edit was not taken back");
    }
}
BENCHMARK(BM_EditLongString)->Args({1 << 20, 0})->Args({1 << 20, 1})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EditLongStringPlainQt)
    ->Args({1 << 20, 0})
    ->Args({1 << 20, 1})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
