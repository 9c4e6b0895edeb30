/*
 * Draws a percentage bar and reports the same number to assistive technology. SetProgress is the
 * one place the value changes: it clamps, stores, schedules a repaint and then announces the
 * change. The accessible object keeps no copy and asks the gauge whenever it is queried.
 */
#include "gauge.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QPainter>

#include <algorithm>

namespace {

class GaugeAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
  public:
    explicit GaugeAccessible(TGauge* gauge) : QAccessibleWidget(gauge, QAccessible::ProgressBar) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        // The value interface is a second base class, so it must be handed out through a cast that
        // adjusts the pointer.
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value)
            return QStringLiteral("%1%").arg(Gauge()->Progress());
        return QAccessibleWidget::text(t);
    }

    QVariant currentValue() const override { return Gauge()->Progress(); }
    void setCurrentValue(const QVariant&) override {}  // shows progress, takes no input
    QVariant maximumValue() const override { return 100; }
    QVariant minimumValue() const override { return 0; }
    QVariant minimumStepSize() const override { return 1; }

  private:
    TGauge* Gauge() const { return static_cast<TGauge*>(widget()); }
};

QAccessibleInterface* GaugeAccessibleFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("TGauge") && object && object->isWidgetType())
        return new GaugeAccessible(static_cast<TGauge*>(object));
    // Null tells Qt that this factory does not handle the class, so others can be asked.
    return nullptr;
}

}  // namespace

TGauge::TGauge(QWidget* parent) : QWidget(parent) {
    // A static local runs once per process, so further gauges do not install the factory again.
    static const bool installed = [] {
        QAccessible::installFactory(GaugeAccessibleFactory);
        return true;
    }();
    (void)installed;
}

void TGauge::SetProgress(int value) {
    value = std::clamp(value, 0, 100);
    // Compared after clamping, so going from 100 to 250 causes neither a repaint nor an
    // announcement.
    if (value == progress_)
        return;
    progress_ = value;
    update();
    // Sent after the value is stored, since a listener may read it back at once.
    QAccessibleValueChangeEvent changed(this, progress_);
    QAccessible::updateAccessibility(&changed);
}

void TGauge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect inner = rect().adjusted(1, 1, -1, -1);
    painter.fillRect(rect(), Qt::white);
    // Multiplying first keeps the integer division useful: 198 pixels at 50 gives 99, whereas 50 /
    // 100 would already be 0.
    const int filled = inner.width() * progress_ / 100;
    painter.fillRect(QRect(inner.left(), inner.top(), filled, inner.height()), QColor(0, 255, 0));
    painter.setPen(Qt::black);
    // A one-pixel outline is drawn one pixel beyond the rectangle's width and height, so both are
    // reduced to stay inside the widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("%1%").arg(progress_));
}
