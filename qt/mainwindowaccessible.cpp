/*
 * Extends the window's accessible children with its visible menus, numbered after the ordinary
 * ones. childCount, child and indexOfChild share that numbering and must change together. The menu
 * list is gathered afresh on each query, so nothing needs updating when a menu opens or closes.
 */
#include "mainwindowaccessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QMenu>

namespace {

class MainWindowAccessible : public QAccessibleWidget {
  public:
    explicit MainWindowAccessible(QWidget* window)
        : QAccessibleWidget(window, QAccessible::Window) {}

    int childCount() const override {
        return QAccessibleWidget::childCount() + static_cast<int>(OpenMenus().size());
    }

    QAccessibleInterface* child(int index) const override {
        const int own = QAccessibleWidget::childCount();
        if (index < own)
            return QAccessibleWidget::child(index);
        const QList<QMenu*> menus = OpenMenus();
        // With three ordinary children and one open menu, index 3 becomes menu 0, and index 4 is
        // past the end and yields null.
        index -= own;
        return index < menus.size() ? QAccessible::queryAccessibleInterface(menus[index]) : nullptr;
    }

    int indexOfChild(const QAccessibleInterface* child) const override {
        const int own = QAccessibleWidget::indexOfChild(child);
        // A null child leaves here too, because the search below dereferences it.
        if (own >= 0 || !child)
            return own;
        const int menu = static_cast<int>(OpenMenus().indexOf(child->object()));
        // The inverse of child(): menu 0 after three ordinary children is reported as 3.
        return menu < 0 ? -1 : QAccessibleWidget::childCount() + menu;
    }

  private:
    // The window's own popups that are showing; they name the window as their parent.
    QList<QMenu*> OpenMenus() const {
        QList<QMenu*> open;
        // Direct children only, so menus belonging to widgets inside the window are left out.
        for (QMenu* menu : widget()->findChildren<QMenu*>(Qt::FindDirectChildrenOnly)) {
            if (menu->isVisible())
                open.append(menu);
        }
        return open;
    }
};

QAccessibleInterface* MainWindowFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("TForm1") && object && object->isWidgetType())
        return new MainWindowAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

}  // namespace

void InstallMainWindowAccessibility() {
    static const bool installed = [] {
        QAccessible::installFactory(MainWindowFactory);
        return true;
    }();
    (void)installed;
}
