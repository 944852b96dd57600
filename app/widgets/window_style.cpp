// SPDX-License-Identifier: GPL-3.0-or-later
// The window's style and the labels that keep their look inside a disabled box.
#include "window_style.h"

#include "desktop_platform.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPalette>
#include <QProxyStyle>
#include <QStyleOption>

namespace {

constexpr int list_entry_height = 13;

class window_style : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    // Qt's check box takes clicks on its box and caption only.
    QRect subElementRect(SubElement element, const QStyleOption* option, const QWidget* widget) const override
    {
        if (element == SE_CheckBoxClickRect)
            return option->rect;
        return QProxyStyle::subElementRect(element, option, widget);
    }

    // A drop-down list draws its entries as menu items; menus keep theirs.
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override
    {
        QSize result = QProxyStyle::sizeFromContents(type, option, size, widget);
        if (type == CT_MenuItem && qobject_cast<const QComboBox*>(widget))
            result.setHeight(list_entry_height);
        return result;
    }
};

} // namespace

// Set before the controls exist, so none has to be polished again.
void use_window_style()
{
    if (dynamic_cast<window_style*>(QApplication::style()))
        return;
    QApplication::setStyle(new window_style(base_style_name()));
}

// A disabled control's text takes the disabled colour and, in some styles, an
// etched shadow in the light colour; the labels show neither.
void draw_as_enabled(std::initializer_list<QLabel*> labels)
{
    for (QLabel* label : labels) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::Disabled, QPalette::WindowText,
                         palette.color(QPalette::Active, QPalette::WindowText));
        palette.setColor(QPalette::Disabled, QPalette::Light, Qt::transparent);
        label->setPalette(palette);
    }
}
