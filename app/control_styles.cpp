// Styles for single controls whose toolkit look or feel differs from the window's own.
#include "control_styles.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QProxyStyle>
#include <QStyleOption>

namespace {

constexpr int item_height = 13;

// Each wraps a style of the application's kind, owned by owner.
template <class Style, class Control>
void apply(QObject* owner, std::initializer_list<Control*> controls)
{
    auto* style = new Style(QApplication::style()->name());
    style->setParent(owner);
    for (Control* control : controls)
        control->setStyle(style);
}

// The toolkit's check box takes clicks on its box and caption only.
class whole_click_area : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    QRect subElementRect(SubElement element, const QStyleOption* option, const QWidget* widget) const override
    {
        if (element == SE_CheckBoxClickRect)
            return option->rect;
        return QProxyStyle::subElementRect(element, option, widget);
    }
};

// A drop-down list's popup draws its entries as menu items.
class short_items : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override
    {
        QSize result = QProxyStyle::sizeFromContents(type, option, size, widget);
        if (type == CT_MenuItem)
            result.setHeight(item_height);
        return result;
    }
};

// A control in a disabled box is disabled itself, and its text greyed.
class enabled_text : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    void drawItemText(QPainter* painter, const QRect& rect, int flags, const QPalette& palette, bool,
                      const QString& text, QPalette::ColorRole role) const override
    {
        QPalette as_enabled = palette;
        as_enabled.setCurrentColorGroup(QPalette::Active);
        QProxyStyle::drawItemText(painter, rect, flags, as_enabled, true, text, role);
    }
};

} // namespace

void take_clicks_anywhere(QObject* owner, std::initializer_list<QCheckBox*> boxes)
{
    apply<whole_click_area>(owner, boxes);
}

void use_short_items(QObject* owner, std::initializer_list<QComboBox*> lists)
{
    apply<short_items>(owner, lists);
}

void draw_as_enabled(QObject* owner, std::initializer_list<QLabel*> labels)
{
    apply<enabled_text>(owner, labels);
}
