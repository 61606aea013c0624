/*
 * Logs each request for the dialog context and answers with the address of the one passed at
 * construction, which the caller keeps alive.
 */
#include "host/HostPageContainer.h"

namespace qv::host {

HostPageContainer::HostPageContainer(contract::DialogContext& dialogContext, QWidget* parent)
    : contract::PageContainer(parent), context(dialogContext) {}

HostPageContainer::~HostPageContainer() = default;

contract::DialogContext* HostPageContainer::GetDialogContext() {
    log.Record("GetDialogContext");
    return &context;
}

}  // namespace qv::host
