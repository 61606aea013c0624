/*
 * Replaces the toolkit's accessible interface for tab bars with one that creates an interface for
 * each tab on demand. The factory makes the bar's interface; its child() makes a tab's interface,
 * registers it with Qt and remembers the id by index. Tabs hold no copy of the bar's state: they
 * read it at each query, and take their focus from the parent's state.
 */
#include "host/TabAccessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QLatin1String>
#include <QPointer>
#include <QStringList>
#include <QTabBar>

namespace qv::host {

namespace {

QString WithoutMnemonic(QString text) {
    return text.remove(QLatin1String("&&")).remove(QLatin1Char('&'));
}

class TabAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
  public:
    TabAccessible(QTabBar* tabBar, int tabIndex) : bar(tabBar), index(tabIndex) {}

    // The pointer turns null when the bar is destroyed, and the index falls out of range when the
    // bar has fewer tabs; the other queries test this before they use the bar.
    bool isValid() const override { return bar != nullptr && index < bar->count(); }
    QObject* object() const override { return nullptr; }
    QAccessibleInterface* parent() const override {
        return QAccessible::queryAccessibleInterface(bar.data());
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessible::Role role() const override { return QAccessible::PageTab; }

    QAccessible::State state() const override {
        QAccessible::State state;
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        // Starts from the bar's state and narrows the focus to the current tab. With tab 1 current
        // and the bar focused, tab 1 is focused and tab 0 is not; with the focus in an editor,
        // neither is.
        state = parent()->state();
        const bool current = index == bar->currentIndex();
        state.focused = state.focused && current;
        state.selectable = true;
        state.selected = current;
        return state;
    }

    QString text(QAccessible::Text kind) const override {
        if (!isValid() || kind != QAccessible::Name) {
            return QString();
        }
        const QString name = bar->accessibleTabName(index);
        // A name set for accessibility wins; otherwise the label serves without its shortcut mark,
        // so "&Value" reads "Value".
        return name.isEmpty() ? WithoutMnemonic(bar->tabText(index)) : name;
    }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override {
        if (!isValid()) {
            return QRect();
        }
        const QRect tab = bar->tabRect(index);
        // tabRect is relative to the bar, while assistive tools expect screen coordinates.
        return QRect(bar->mapToGlobal(tab.topLeft()), tab.size());
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        // The cast must come before the conversion to void*: the action base lies at another
        // address than the first base, and the caller converts the pointer straight back to the
        // action interface.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }
    QStringList actionNames() const override { return QStringList(pressAction()); }
    void doAction(const QString& action) override {
        if (isValid() && action == pressAction()) {
            bar->setCurrentIndex(index);
        }
    }
    QStringList keyBindingsForAction(const QString&) const override { return QStringList(); }

    int Index() const { return index; }

  private:
    QPointer<QTabBar> bar;
    int index;
};

class TabBarAccessible : public QAccessibleWidget {
  public:
    explicit TabBarAccessible(QTabBar* bar) : QAccessibleWidget(bar, QAccessible::PageTabList) {}
    ~TabBarAccessible() override {
        // The tabs' interfaces have no QObject whose end would make Qt drop them, so the bar
        // deletes them by id.
        for (const QAccessible::Id id : tabs) {
            QAccessible::deleteAccessibleInterface(id);
        }
    }

    int childCount() const override { return Bar()->count(); }
    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= Bar()->count()) {
            return nullptr;
        }
        // value() gives 0 for an index without an entry. An entry outlives its tab: after three
        // tabs shrink to two, child(2) is null by the check above, and a new third tab gets the
        // old interface again.
        if (const QAccessible::Id id = tabs.value(index)) {
            return QAccessible::accessibleInterface(id);
        }
        auto* tab = new TabAccessible(Bar(), index);
        // Registration hands the interface to Qt, so only the id is kept here.
        tabs.insert(index, QAccessible::registerAccessibleInterface(tab));
        return tab;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        // These checks must precede the cast below, which is valid only for a tab interface of
        // this bar.
        if (child == nullptr || child->role() != QAccessible::PageTab || child->parent() != this) {
            return -1;
        }
        return static_cast<const TabAccessible*>(child)->Index();
    }
    QAccessibleInterface* focusChild() const override {
        const int current = Bar()->currentIndex();
        // The current index is -1 when the bar has no tabs.
        return Bar()->hasFocus() && current >= 0 ? child(current) : nullptr;
    }
    QString text(QAccessible::Text kind) const override {
        const int current = Bar()->currentIndex();
        // The bar takes the current tab's name as its own; other kinds of text, or a bar without a
        // current tab, get the widget's default.
        if (kind != QAccessible::Name || current < 0) {
            return QAccessibleWidget::text(kind);
        }
        const QString name = Bar()->accessibleTabName(current);
        return name.isEmpty() ? WithoutMnemonic(Bar()->tabText(current)) : name;
    }

  private:
    QTabBar* Bar() const { return static_cast<QTabBar*>(widget()); }

    mutable QHash<int, QAccessible::Id> tabs;
};

QAccessibleInterface* TabBarFactory(const QString& className, QObject* object) {
    // Qt asks with the object's class name and then those of its base classes, so the exact match
    // also covers classes derived from QTabBar. Null leaves the object to other factories.
    if (className == QLatin1String("QTabBar") && object->isWidgetType()) {
        return new TabBarAccessible(static_cast<QTabBar*>(object));
    }
    return nullptr;
}

}  // namespace

void InstallTabAccessibility() {
    // The toolkit keeps a factory once however often it is installed.
    QAccessible::installFactory(TabBarFactory);
}

}  // namespace qv::host
