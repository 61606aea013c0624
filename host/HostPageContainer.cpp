#include "host/HostPageContainer.h"

namespace qv::host {

HostPageContainer::HostPageContainer(contract::DialogContext& context, QWidget* parent)
    : contract::PageContainer(parent), context(context) {}

HostPageContainer::~HostPageContainer() = default;

contract::DialogContext* HostPageContainer::GetDialogContext() {
    log.Record("GetDialogContext");
    return &context;
}

}  // namespace qv::host
