// SPDX-License-Identifier: GPL-3.0-or-later
// The window's text boxes: a multi-line memo that can also stand as a
// one-line box 17 pixels high, right-aligned and limited in what is typed.
#include "memo.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QTextOption>

namespace {

// The text a key press would insert: a line break for Enter, printable text
// otherwise, nothing for keys that only move or edit.
QString typed_text(const QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        return QStringLiteral("\n");
    // Shortcuts carry their letter as text in some events, but insert nothing.
    if (event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier))
        return {};
    const QString text = event->text();
    if (text.isEmpty() || !text.at(0).isPrint())
        return {};
    return text;
}

} // namespace

memo::memo(QWidget* parent) : QPlainTextEdit(parent)
{
    // A one-line box is 17 pixels high: a thin frame and no margin leave room for one line.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    document()->setDocumentMargin(0);
    setViewportMargins(2, 0, 2, 0);
    setTabChangesFocus(true);
}

Qt::Alignment memo::alignment() const
{
    return document()->defaultTextOption().alignment();
}

void memo::setAlignment(Qt::Alignment alignment)
{
    QTextOption option = document()->defaultTextOption();
    option.setAlignment(alignment);
    document()->setDefaultTextOption(option);
}

int memo::room() const
{
    return max_length_ - (toPlainText().size() - textCursor().selectedText().size());
}

void memo::keyPressEvent(QKeyEvent* event)
{
    if (max_length_ > 0 && !isReadOnly()) {
        const QString typed = typed_text(event);
        if (!typed.isEmpty() && typed.size() > room()) {
            event->accept();
            return;
        }
    }
    QPlainTextEdit::keyPressEvent(event);
}

void memo::insertFromMimeData(const QMimeData* source)
{
    if (max_length_ <= 0) {
        QPlainTextEdit::insertFromMimeData(source);
        return;
    }
    insertPlainText(source->text().left(qMax(0, room())));
}
