// The host's widget that holds a page and gives it the dialog context.
#pragma once

#include <QWidget>

#include "dialog/plugins/initialvalue/HostInterfaces.h"
#include "host/HostObjects.h"

namespace qv::host {

class HostPageContainer final : public contract::PageContainer {
    Q_OBJECT

  public:
    explicit HostPageContainer(contract::DialogContext& context, QWidget* parent = nullptr);
    ~HostPageContainer() override;

    contract::DialogContext* GetDialogContext() override;
    void ReservedFirstAdded() override { log.Record("ReservedFirstAdded"); }

    CallLog log;

  private:
    contract::DialogContext& context;
};

}  // namespace qv::host
