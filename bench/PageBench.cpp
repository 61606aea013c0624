// The page through the built module, as the host drives it: building its
// widgets, and one load and store of the initial value per pane. Counters
// give the task-allocator requests per iteration.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QtGlobal>

#include <cstdint>
#include <memory>
#include <string>

#include "dialog/plugins/initialvalue/Page.h"
#include "host/HostObjects.h"
#include "host/HostPageContainer.h"
#include "host/PageModule.h"
#include "platform/emulated/Hooks.h"

namespace {

namespace dialog = qv::variable::dialog;
using qv::host::HostDialogContext;
using qv::host::HostPageContainer;
using qv::host::HostVariable;
using qv::host::PageReference;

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

// A new page in a new container: GetInterface, SetupWidget with its four
// panes, and the container's destruction.
void BM_SetupWidget(benchmark::State& state) {
    Module();
    HostDialogContext context;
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

// LoadVariable then StoreVariable on a set-up page, for a variable of the
// type code given.
void BM_LoadStore(benchmark::State& state) {
    Module();
    const auto type = static_cast<std::int32_t>(state.range(0));
    const char* text = type == dialog::kTypeBitArray  ? "3735928559"
                       : type == dialog::kTypeBoolean ? "true"
                       : type == dialog::kTypeString  ? "a value"
                                                      : "-2.5";
    HostDialogContext context;
    HostVariable variable(type);
    variable.AddGroup("Initial Value");
    variable.SetText("Initial Value:Value", text);
    PageReference page = NewPage();
    HostPageContainer container(context);
    page->SetupWidget(container);
    const auto before = qv::platform::emulated::AllocationRequests();
    for (auto _ : state) {
        page->LoadVariable(variable);
        page->StoreVariable(variable, true);
        variable.log.Clear();
    }
    CountRequests(state, before);
    state.SetLabel(variable.Text("Initial Value:Value").value_or(""));
    context.events.StopDelivering();
}
BENCHMARK(BM_LoadStore)
    ->Arg(dialog::kTypeFloat64)
    ->Arg(dialog::kTypeInt8)
    ->Arg(dialog::kTypeBitArray)
    ->Arg(dialog::kTypeBoolean)
    ->Arg(dialog::kTypeString)
    ->Unit(benchmark::kMicrosecond);

// The string pane with a long text: 64 KiB and 1 MiB.
void BM_LoadStoreLongString(benchmark::State& state) {
    Module();
    HostDialogContext context;
    HostVariable variable(dialog::kTypeString);
    variable.AddGroup("Initial Value");
    variable.SetText("Initial Value:Value",
                     std::string(static_cast<std::size_t>(state.range(0)), 'x'));
    PageReference page = NewPage();
    HostPageContainer container(context);
    page->SetupWidget(container);
    for (auto _ : state) {
        page->LoadVariable(variable);
        page->StoreVariable(variable, true);
        variable.SetText("Initial Value:Value",
                         std::string(static_cast<std::size_t>(state.range(0)), 'x'));
        variable.log.Clear();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
    context.events.StopDelivering();
}
BENCHMARK(BM_LoadStoreLongString)->Arg(64 << 10)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);

}  // namespace
