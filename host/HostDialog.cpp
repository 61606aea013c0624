#include "host/HostDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QList>
#include <QHBoxLayout>
#include <QLabel>
#include <QKeySequence>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QString>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "host/HostPageContainer.h"
#include "host/TabAccessibility.h"

namespace qv::host {

namespace {

QString ToQString(const zel::DllWString& text) {
    return QString::fromUtf16(text.Text(), static_cast<int>(text.Size()));
}

// What the page did to the variable, as a count of the calls that change it.
int Writes(const CallLog& log) {
    return log.Count("SetProperty") + log.Count("AddPropertyGroup") +
           log.Count("RemovePropertyGroup");
}

// The editor a user starts with among the page's visible widgets: the first
// that takes the focus by tab, and of exclusive radio buttons the one that is on.
QWidget* FirstEditor(QWidget* page) {
    QWidget* first = nullptr;
    for (QWidget* widget = page->nextInFocusChain(); widget != page;
         widget = widget->nextInFocusChain()) {
        if (!page->isAncestorOf(widget) || !widget->isVisibleTo(page) || !widget->isEnabled() ||
            (widget->focusPolicy() & Qt::TabFocus) == 0 || widget->focusProxy() != nullptr) {
            continue;
        }
        auto* radio = qobject_cast<QRadioButton*>(widget);
        if (radio != nullptr && radio->autoExclusive() && !radio->isChecked()) {
            if (first == nullptr) {
                first = widget;  // when none of them is on
            }
            continue;
        }
        return widget;
    }
    return first;
}

// Assistive tools list a widget's children in the order they were made, the
// button box's in the order of its flags (OK, Cancel, Help, Apply), while the
// box lays them out, and chains them for Tab, in the style's order. Raising a
// child moves it to the end of that list: raised in Tab order, the buttons are
// listed as they are met.
void ListButtonsInTabOrder(QDialogButtonBox* box) {
    const QList<QAbstractButton*> buttons = box->buttons();
    qsizetype raised = 0;
    for (QWidget* widget = box->nextInFocusChain(); widget != box && raised < buttons.size();
         widget = widget->nextInFocusChain()) {
        auto* button = qobject_cast<QAbstractButton*>(widget);
        if (button != nullptr && buttons.contains(button)) {
            button->raise();
            ++raised;
        }
    }
}

}  // namespace

// The host knows the page's types and the codes between them and just past
// the last, which the page has no editor for: the demo can show such a type.
QString DataTypeName(std::int32_t code) {
    if (const contract::DataType* type = contract::FindDataType(code)) {
        return QCoreApplication::translate("qv::host::DataTypeName", type->name);
    }
    constexpr std::int32_t kLastCode = [] {
        std::int32_t last = 0;
        for (const contract::DataType& type : contract::kDataTypes) {
            last = std::max(last, type.code);
        }
        return last;
    }();
    if (code >= 0 && code <= kLastCode + 1) {
        return HostDialog::tr("Unsupported type");
    }
    return QString();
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
    auto* typeLabel = new QLabel(tr("Data type:"));
    typeLabel->setBuddy(typeSelector);  // names the selector for assistive tools
    typeRow->addWidget(typeLabel);
    typeRow->addWidget(typeSelector, 1);
    typeRow->addSpacing(12);
    typeRow->addWidget(enabledSwitch);

    InstallTabAccessibility();
    tabs = new QTabWidget;
    // One tab offers nothing to choose: the key after the switch goes to the page.
    tabs->tabBar()->setFocusPolicy(Qt::NoFocus);
    if (page.FirstQuery(variable)) {
        container = new HostPageContainer(context);
        page.SetupWidget(*container);
        // The page's name is one of its captions: its catalogue has it in the
        // context of the captions.
        tabs->addTab(container, QCoreApplication::translate(
                                    "QObject", ToQString(page.GetName()).toUtf8().constData()));
        // A tab page's margins, as the style gives a layout inside a widget;
        // the page's own layout has none.
        const QStyle* style = container->style();
        container->setContentsMargins(
            style->pixelMetric(QStyle::PM_LayoutLeftMargin, nullptr, container),
            style->pixelMetric(QStyle::PM_LayoutTopMargin, nullptr, container),
            style->pixelMetric(QStyle::PM_LayoutRightMargin, nullptr, container),
            style->pixelMetric(QStyle::PM_LayoutBottomMargin, nullptr, container));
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
    connect(buttons, &QDialogButtonBox::helpRequested, this, &HostDialog::Help);
    auto* helpKey = new QShortcut(QKeySequence(QKeySequence::HelpContents), this);
    connect(helpKey, &QShortcut::activated, this, &HostDialog::Help);

    auto* layout = new QVBoxLayout;
    layout->addLayout(typeRow);
    layout->addWidget(tabs, 1);
    layout->addWidget(buttons);
    setLayout(layout);
    ListButtonsInTabOrder(buttons);

    connect(typeSelector, QOverload<int>::of(&QComboBox::activated), this,
            [this](int index) { ChangeDataType(typeSelector->itemData(index).toInt()); });
    connect(enabledSwitch, &QCheckBox::toggled, this, &HostDialog::SetHasInitialValue);
    SetHasInitialValue(enabledSwitch->isChecked());
    FocusPage();
}

HostDialog::~HostDialog() = default;

void HostDialog::SelectCode(std::int32_t code) {
    int index = typeSelector->findData(code);
    if (index < 0) {
        typeSelector->addItem(tr("%1 - (unknown)").arg(code), code);
        index = typeSelector->count() - 1;
    }
    typeSelector->setCurrentIndex(index);
}

void HostDialog::ChangeDataType(std::int32_t code) {
    variable.SetTypeCode(code);
    SelectCode(code);
    const int writes = Writes(variable.log);
    HostDialogEvent event(contract::kDataTypeChanged, variable);
    context.events.Deliver(event);
    if (Writes(variable.log) != writes) {
        emit Stored();
    }
}

void HostDialog::Store(bool enabled) {
    if (container == nullptr || !page.SecondQuery(variable)) {
        return;
    }
    page.StoreVariable(variable, enabled);
    emit Stored();
}

void HostDialog::Help() {
    if (container != nullptr) {
        page.ShowHelp();
    }
}

void HostDialog::SetHasInitialValue(bool enabled) {
    if (enabled) {
        variable.AddGroup("Initial Value");
    }
    if (container != nullptr) {
        container->setEnabled(enabled);
    }
}

void HostDialog::FocusPage() {
    QWidget* editor = container != nullptr ? FirstEditor(container) : nullptr;
    // With the editors disabled, the switch that enables them comes first.
    (editor != nullptr ? editor : enabledSwitch)->setFocus(Qt::OtherFocusReason);
}

void HostDialog::Apply() {
    Store(enabledSwitch->isChecked());
}

}  // namespace qv::host
