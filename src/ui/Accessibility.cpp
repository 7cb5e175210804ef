#include "Accessibility.h"

#include "CountBadge.h"
#include "ElidedLabel.h"
#include "KindChip.h"
#include "PortRowView.h"
#include "RowTexts.h"

#include <QAccessibleWidget>
#include <QLabel>
#include <QMenu>
#include <algorithm>

namespace {
class RowAccessible : public QAccessibleWidget {
public:
    explicit RowAccessible(PortRowView* row) : QAccessibleWidget(row, QAccessible::ListItem) {}
    QString text(QAccessible::Text t) const override {
        const auto* row = static_cast<PortRowView*>(widget());
        if (t == QAccessible::Name) return row->accessibleRowName();
        if (t == QAccessible::Description) return row->accessibleRowDescription();
        return QAccessibleWidget::text(t);
    }
    // The selected row is where the keyboard acts, while the search field keeps the typing: it is
    // reported selected and focused, as the current item of a list view is.
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        const bool selected = static_cast<PortRowView*>(widget())->data().isSelected;
        s.selectable = true;
        s.focusable = true;
        s.selected = selected;
        s.focused = selected;
        return s;
    }
};

QAccessibleInterface* factory(const QString&, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget) return nullptr;
    if (auto* row = qobject_cast<PortRowView*>(widget)) return new RowAccessible(row);
    // The painted labels name themselves with what they draw; they only need a label's role.
    if (qobject_cast<CountBadge*>(widget) || qobject_cast<ElidedLabel*>(widget) ||
        qobject_cast<KindChip*>(widget))
        return new QAccessibleWidget(widget, QAccessible::StaticText);
    if (widget->objectName() == u"portList") return new QAccessibleWidget(widget, QAccessible::List);
    if (widget->objectName() == u"announcement")
        return new QAccessibleWidget(widget, QAccessible::Notification);
    return nullptr;
}
} // namespace

namespace Accessibility {
namespace {
Listener listener = nullptr;

void tellListener(QAccessibleEvent& event) {
    if (listener) listener(&event);
}
} // namespace

void setListener(Listener l) {
    listener = l;
}

void send(QAccessibleEvent& event) {
    QAccessible::updateAccessibility(&event);
    tellListener(event);
}

void setName(QWidget* widget, const QString& name) {
    if (widget->accessibleName() != name) widget->setAccessibleName(name);
}

void install() {
    static const bool installed = (QAccessible::installFactory(factory), true);
    Q_UNUSED(installed);
}

void setHelp(QWidget* widget, const QString& text) {
    if (widget->accessibleDescription() == text) return;
    widget->setToolTip(plainTooltip(text));
    widget->setAccessibleDescription(text);
}

void activateFirstItem(QMenu* menu) {
    const QList<QAction*> actions = menu->actions();
    const auto first = std::find_if(actions.cbegin(), actions.cend(), [](const QAction* action) {
        return action->isVisible() && action->isEnabled() && !action->isSeparator();
    });
    if (first != actions.cend()) menu->setActiveAction(*first);
}

void announce(QLabel* line, const QString& text) {
    // Qt 6.4's AT-SPI bridge drops alerts and a changed name of a line nobody looks at goes unheard; a
    // notification that appears is spoken. So the line appears afresh, once for each message (Qt tells
    // screen readers itself that it is shown; the listener hears it here).
    line->hide();
    line->setText(text);
    setName(line, text);
    line->show();
    QAccessibleEvent shown(line, QAccessible::ObjectShow);
    tellListener(shown);
}

} // namespace Accessibility
