#include "Accessibility.h"

#include "CountBadge.h"
#include "ElidedLabel.h"
#include "KindChip.h"
#include "PortRowView.h"
#include "services/ServiceKind.h"

#include <QAccessibleWidget>
#include <QLabel>

namespace {
// A painted label: a label with the text it draws, unless it was given a fuller name.
class LabelAccessible : public QAccessibleWidget {
public:
    LabelAccessible(QWidget* widget, QString (*read)(QWidget*))
        : QAccessibleWidget(widget, QAccessible::StaticText), read_(read) {}
    QString text(QAccessible::Text t) const override {
        if (t != QAccessible::Name) return QAccessibleWidget::text(t);
        const QString name = widget()->accessibleName();
        return name.isEmpty() ? read_(widget()) : name;
    }

private:
    QString (*read_)(QWidget*);
};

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
    if (qobject_cast<CountBadge*>(widget))
        return new LabelAccessible(widget, [](QWidget* w) { return static_cast<CountBadge*>(w)->text(); });
    if (qobject_cast<ElidedLabel*>(widget))
        return new LabelAccessible(widget, [](QWidget* w) { return static_cast<ElidedLabel*>(w)->text(); });
    if (qobject_cast<KindChip*>(widget))
        return new LabelAccessible(
            widget, [](QWidget* w) { return ServiceKinds::label(static_cast<KindChip*>(w)->kind()); });
    if (widget->objectName() == u"portList") return new QAccessibleWidget(widget, QAccessible::List);
    if (widget->objectName() == u"announcement")
        return new LabelAccessible(widget, [](QWidget* w) { return static_cast<QLabel*>(w)->text(); });
    return nullptr;
}
} // namespace

namespace Accessibility {
namespace {
Listener listener = nullptr;
}

void setListener(Listener l) {
    listener = l;
}

void send(QAccessibleEvent& event) {
    QAccessible::updateAccessibility(&event);
    if (listener) listener(&event);
}

void install() {
    static const bool installed = (QAccessible::installFactory(factory), true);
    Q_UNUSED(installed);
}

void announce(QObject* line, const QString& text) {
    if (auto* label = qobject_cast<QLabel*>(line)) label->setText(text);
    QAccessibleEvent changed(line, QAccessible::NameChanged);
    send(changed);
    QAccessibleEvent alert(line, QAccessible::Alert);
    send(alert);
}

} // namespace Accessibility
