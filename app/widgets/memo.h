// SPDX-License-Identifier: GPL-3.0-or-later
// The window's text boxes: a multi-line memo that can also stand as a
// one-line box 17 pixels high, right-aligned and limited in what is typed.
#pragma once

#include <QPlainTextEdit>

class memo : public QPlainTextEdit {
    Q_OBJECT
    Q_PROPERTY(Qt::Alignment alignment READ alignment WRITE setAlignment)
    Q_PROPERTY(int maxLength READ maxLength WRITE setMaxLength)

public:
    explicit memo(QWidget* parent = nullptr);

    QString text() const { return toPlainText(); }
    void setText(const QString& text) { setPlainText(text); }

    Qt::Alignment alignment() const;
    void setAlignment(Qt::Alignment alignment);

    // Characters the user may type or paste in all; 0 = no limit.
    int maxLength() const { return max_length_; }
    void setMaxLength(int count) { max_length_ = count; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    // Characters that can still go in when the selection is replaced.
    int room() const;

    int max_length_ = 0;
};
