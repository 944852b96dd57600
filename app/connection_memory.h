// SPDX-License-Identifier: GPL-3.0-or-later
// The connection remembered between starts: the COM name and the motor, front
// and back ports of the last Connect that succeeded, kept in the user's config
// folder. Only these four: what drives starts as designed every time.
#pragma once

#include <QString>

#include <utility>

class QComboBox;

// The four lists whose choices are remembered.
struct connection_lists {
    QComboBox* com;
    QComboBox* motor;
    QComboBox* front;
    QComboBox* back;
};

class connection_memory {
public:
    // Kept in the file given, by default the user's.
    explicit connection_memory(QString file = user_file()) : file_(std::move(file)) {}
    // Restores nothing and saves nothing (verimo --defaults).
    static connection_memory none() { return connection_memory(QString()); }

    // Selects the saved entries. A list whose saved entry is missing, or not
    // one of its entries, keeps the choice it has. The program setting a list
    // reports no change to its handler.
    void restore(const connection_lists& lists) const;
    // Notes the lists' choices for the next start; false when they could not be written.
    bool save(const connection_lists& lists) const;

    // Where the choices are kept; empty when nothing is.
    const QString& file() const { return file_; }
    // $XDG_CONFIG_HOME/verimo/verimo.conf (by default ~/.config/verimo/verimo.conf);
    // on Windows verimo\verimo.conf in the local application data folder.
    static QString user_file();

private:
    QString file_;
};
