#include "host/HostDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QTabWidget>
#include <QVBoxLayout>

#include "host/HostPageContainer.h"

namespace qv::host {

namespace {

constexpr std::int32_t kDataTypeChanged = 1;

QString ToQString(const zel::DllWString& text) {
    return QString::fromUtf16(text.Text(), static_cast<int>(text.Size()));
}

}  // namespace

QString DataTypeName(std::int32_t code) {
    static const char* const names[] = {"32-bit floating point",
                                        "64-bit floating point",
                                        "8-bit signed integer",
                                        "8-bit unsigned integer",
                                        "16-bit signed integer",
                                        "16-bit unsigned integer",
                                        "32-bit signed integer",
                                        "32-bit unsigned integer",
                                        "32-bit signed integer (long)",
                                        "32-bit unsigned integer (long)",
                                        "Boolean",
                                        "String",
                                        "Unsupported type",
                                        "32-bit bit array",
                                        "Unsupported type"};
    if (code < 0 || code >= static_cast<std::int32_t>(sizeof names / sizeof names[0])) {
        return QString();
    }
    return QString::fromLatin1(names[code]);
}

HostDialog::HostDialog(variable::dialog::QtPage& shownPage, HostVariable& shownVariable,
                       HostDialogContext& dialogContext, QWidget* parent)
    : QDialog(parent), page(shownPage), variable(shownVariable), context(dialogContext) {
    setWindowTitle(tr("Variable Properties"));

    typeSelector = new QComboBox;
    for (std::int32_t code = 0; !DataTypeName(code).isEmpty(); ++code) {
        typeSelector->addItem(QString::fromLatin1("%1 - %2").arg(code).arg(DataTypeName(code)),
                              code);
    }
    SelectCode(variable.TypeCode());
    enabledSwitch = new QCheckBox(tr("Has an initial value"));
    enabledSwitch->setChecked(variable.HasGroup("Initial Value"));

    auto* typeRow = new QHBoxLayout;
    typeRow->addWidget(new QLabel(tr("Data type:")));
    typeRow->addWidget(typeSelector, 1);
    typeRow->addSpacing(12);
    typeRow->addWidget(enabledSwitch);

    tabs = new QTabWidget;
    if (page.FirstQuery(variable)) {
        container = new HostPageContainer(context);
        page.SetupWidget(*container);
        tabs->addTab(container, ToQString(page.GetName()));
        page.LoadVariable(variable);
    }

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel |
                                         QDialogButtonBox::Apply | QDialogButtonBox::Help);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        Apply();
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttons->button(QDialogButtonBox::Apply), &QPushButton::clicked, this,
            [this] { Apply(); });
    connect(buttons, &QDialogButtonBox::helpRequested, this, [this] {
        if (container != nullptr) {
            this->page.ShowHelp();
        }
    });

    auto* layout = new QVBoxLayout;
    layout->addLayout(typeRow);
    layout->addWidget(tabs, 1);
    layout->addWidget(buttons);
    setLayout(layout);

    connect(typeSelector, QOverload<int>::of(&QComboBox::activated), this,
            [this](int index) { ChangeDataType(typeSelector->itemData(index).toInt()); });
}

HostDialog::~HostDialog() = default;

void HostDialog::SelectCode(std::int32_t code) {
    int index = typeSelector->findData(code);
    if (index < 0) {
        typeSelector->addItem(QString::fromLatin1("%1 - (unknown)").arg(code), code);
        index = typeSelector->count() - 1;
    }
    typeSelector->setCurrentIndex(index);
}

void HostDialog::ChangeDataType(std::int32_t code) {
    variable.SetTypeCode(code);
    SelectCode(code);
    HostDialogEvent event(kDataTypeChanged, variable);
    context.events.Deliver(event);
}

void HostDialog::Store(bool enabled) {
    if (container == nullptr || !page.SecondQuery(variable)) {
        return;
    }
    page.StoreVariable(variable, enabled);
}

void HostDialog::Apply() {
    Store(enabledSwitch->isChecked());
}

}  // namespace qv::host
